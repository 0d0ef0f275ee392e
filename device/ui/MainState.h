#pragma once

#include "common/DateTime.h"
#include "common/Waiter.h"
#include "device/BasicSettings.h"
#include "device/Car.h"
#include "device/DeviceConnection.h"
#include "device/ExceptionDays.h"
#include "device/ExceptionInterval.h"
#include "device/Schedule.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kilvar {

// One row of the report's car end-mileage table: car ("1. FORD"), end reading, unit ("Mile"/"Km").
struct CarEndMilesRow {
    std::string car;
    std::string endMiles;
    std::string unit;
};

// Index of the time zone lists: entry i is i - 12 hours from UTC; 4 (-8 hours) is the default.
inline constexpr int defaultGmtIndex = 4;
inline constexpr int gmtIndexOffset = 12;
inline constexpr int reportCarRows = 15;

// What the last successful settings read found out about the logger, and on which opening of the
// connection it was read.
struct LoggerRead {
    std::uint32_t serialNumber = 0;
    std::uint32_t startDataBlock = 1;
    std::uint64_t openCount = 0;
};

// The main window's state: the logger connection, what was read from the logger, and the flags
// the flows of the window share. The flows take it by reference; the editors fill themselves from
// it.
struct MainState {
    explicit MainState(Waiter& waiter = realWaiter())
        : connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger, waiter)
    {}

    DeviceConnection connection;

    bool settingsModified = false;
    bool settingsLoaded = false;
    bool exceptionDaysError = false;
    bool carAddMode = false;
    bool tripsLoaded = false;
    std::string buildNumber;
    // Decimal serial number of the current logger, or the base name of the data file opened
    // without one; it names the per-logger files.
    std::string serialText;
    // The data file chosen in the open dialog while no logger is connected.
    std::filesystem::path localDataFileName;
    // Set by every settings read that gave a valid record; a failed read leaves it, while it
    // overwrites `settings`.
    std::optional<LoggerRead> lastLoggerRead;

    // The logger as the last successful settings read found it, as long as the connection has not
    // been opened again since (the logger may have been swapped); none otherwise.
    std::optional<LoggerRead> connectedLogger() const
    {
        if (!lastLoggerRead || !connection.isOpen() || lastLoggerRead->openCount != connection.openCount())
            return std::nullopt;
        return lastLoggerRead;
    }

    BasicSettings settings;
    std::vector<Car> cars;
    int currentCar = -1;  // selection of the current-car list
    std::vector<ExceptionInterval> exceptions;
    // How many exception days the logger held when it was last read or saved: a save that would
    // write fewer asks first.
    std::size_t exceptionDaysOnLogger = 0;
    ExceptionDays exceptionRows;                // the exception days table
    WorkWeek scheduleRows = defaultWorkWeek();  // the work schedule table
    std::vector<CarEndMilesRow> reportCarEndMiles = std::vector<CarEndMilesRow>(reportCarRows);

    int GMTOffsetSchedule = defaultGmtIndex;
    int GMTOffsetGrid = defaultGmtIndex;
    int GMTOffsetReport = defaultGmtIndex;
    bool noPersonal = false;  // "Don't log personal miles"

    bool templateRunning = false;
    bool operationSucceeded = false;
    bool eraseCancelled = false;
};

}  // namespace kilvar
