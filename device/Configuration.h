#pragma once

#include "common/Status.h"
#include "device/BasicSettings.h"
#include "device/Car.h"
#include "device/ExceptionDays.h"
#include "device/ExceptionInterval.h"
#include "device/Schedule.h"

#include <optional>
#include <string>
#include <vector>

namespace kilvar {

class DeviceConnection;

// What a user sets on a logger, as the editors hold it: the cars in list order with the selected
// one, the work schedule and the exception days in local time, the time zone and the privacy
// switch.
struct Configuration {
    std::vector<Car> cars;
    int selectedCar = 0;
    WorkWeek workWeek = defaultWorkWeek();
    ExceptionDays exceptionDays;
    int gmtOffset = -8;  // whole hours, local time = GMT + gmtOffset
    bool noPersonalLogging = false;

    bool operator==(const Configuration&) const = default;
};

// Reads the settings record, the cars, the schedule and the exception days as Read From Device
// loads them; exception days fall in `currentYear`. Fails on the first read that does not succeed,
// and on a logger without settings.
Status readConfiguration(DeviceConnection& connection, int currentYear, BasicSettings& settings,
                         Configuration& configuration);

// The save's checks of the values, in its order: the car list, the schedule, then the exception
// days, also as the logger keeps them (no year, GMT). Empty when the configuration may be written.
struct ConfigurationProblem {
    enum class Part { Cars, Schedule, ExceptionDays } part;
    int row = -1;  // the schedule day or exception row at fault
    std::string message;
};
std::optional<ConfigurationProblem> checkConfiguration(const Configuration& configuration,
                                                       const DateText& dateText);

// The records the logger gets: the settings as read with the time zone, the privacy switch and the
// schedule (local and GMT) of the configuration; the selected car first; the exception days that
// have both dates, in GMT.
struct DeviceConfiguration {
    BasicSettings settings;
    std::vector<Car> cars;
    std::vector<ExceptionInterval> exceptions;
};
DeviceConfiguration configurationToDevice(const BasicSettings& readSettings,
                                          const Configuration& configuration);

// The result codes of the erase and the writes; a write not reached holds nothing. Block 0 is erased
// first: when the erase fails nothing is written, as a sector written over one not erased would
// hold neither the old bytes nor the new. The settings go next; when they fail nothing more is
// written.
struct SaveResults {
    int erase = 0;
    std::optional<int> settings;
    std::optional<int> cars;
    std::optional<int> exceptions;

    bool allWritten() const { return erase == 0 && settings == 0 && cars == 0 && exceptions == 0; }
};
SaveResults writeConfiguration(DeviceConnection& connection, const DeviceConfiguration& configuration);

// The texts of the configuration's read and save, shared by the window and kilvar-tool.
namespace configurationText {
inline constexpr const char* overwriteQuestion =
    "Would you like the current settigns to overite the settings from device? Answering Yes will delete "
    "all device settings.";
inline constexpr const char* noSettings = "The device has no settings. Please contact the manufacturing.";
inline constexpr const char* inconsistentSettings =
    "Error: inconsistent settings data. Please first read the settings from the device !";
inline constexpr const char* carEditMode =
    "Unable to save. You are in car edit mode. Please save or cancel car editing first.";
inline constexpr const char* notConnected = "Error: Device not connected.";
inline constexpr const char* settingsError = "There was an error saving the settings !";
inline constexpr const char* saved = "Settings were saved to device.";
}  // namespace configurationText

// The message for the cars' and the exception days' write results; empty for success.
std::string carsWriteMessage(int code);
std::string exceptionsWriteMessage(int code);

}  // namespace kilvar
