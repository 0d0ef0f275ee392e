/*
 * Moves a logger's configuration between the device and the editors' Configuration: it reads the
 * settings, cars and exception days through a DeviceConnection, checks the values in the save's
 * order, builds the records to write, and writes them as erase, settings, then cars and exception
 * days. Every step reports through its return value.
 */
#include "device/Configuration.h"

#include "device/CarList.h"
#include "device/DeviceConnection.h"
#include "device/DeviceResult.h"

namespace kilvar {

namespace {

std::string unableToRead(const char* what, int code)
{
    return "Unable to read " + std::string(what) + ". " + deviceResultText({code, DeviceOperation::readRecords});
}

}  // namespace

Status readConfiguration(DeviceConnection& connection, int currentYear, BasicSettings& settings,
                         Configuration& configuration)
{
    // A failed settings read adds the request to contact the manufacturing, unless the code says
    // the logger is not connected.
    if (const int code = connection.readSettings(settings); code != result::success)
        return Status::failure(unableToRead("the settings", code) +
                               (code == result::notConnected ? "" : " Please contact the manufacturing."));
    if (!settings.isValid())
        return Status::failure(configurationText::noSettings);

    // Filled in a local so that `configuration` keeps its old value when any later read fails;
    // `settings` is passed straight to readSettings and is not kept back in this way.
    Configuration read;
    read.gmtOffset = settings.gmtOffset;
    read.noPersonalLogging = settings.noPersonalLogging != 0;
    read.workWeek = workWeekFromDevice(settings.localSchedule);
    if (const int code = connection.readCars(read.cars); code != result::success)
        return Status::failure(unableToRead("the cars", code));

    std::vector<ExceptionInterval> exceptions;
    if (const int code = connection.readExceptions(exceptions); code != result::success)
        return Status::failure(unableToRead("the exception days", code));
    // The logger keeps exception days without a year and in GMT; they are placed in currentYear
    // and shifted by the gmtOffset read above, so the offset must be set first.
    std::optional<ExceptionDays> days = exceptionDaysFromDevice(exceptions, currentYear, read.gmtOffset);
    if (!days)
        return Status::failure("An exception day on the logger is not a date of " +
                               std::to_string(currentYear) + ".");
    read.exceptionDays = std::move(*days);
    configuration = std::move(read);
    return Status::success();
}

std::optional<ConfigurationProblem> checkConfiguration(const Configuration& configuration,
                                                       const DateText& dateText)
{
    using Part = ConfigurationProblem::Part;
    if (std::optional<std::string> message = checkCarList(configuration.cars))
        return ConfigurationProblem{Part::Cars, -1, std::move(*message)};
    if (std::optional<ScheduleProblem> problem = checkSchedule(configuration.workWeek))
        return ConfigurationProblem{Part::Schedule, problem->row, std::move(problem->message)};
    if (std::optional<std::string> message = checkExceptionDayCount(configuration.exceptionDays.size()))
        return ConfigurationProblem{Part::ExceptionDays, static_cast<int>(maxExceptions),
                                    std::move(*message)};
    ExceptionDaysCheck days = checkExceptionDays(configuration.exceptionDays, dateText);
    if (!days.passed)
        return ConfigurationProblem{Part::ExceptionDays, days.errorRow, std::move(days.message)};
    if (std::optional<ExceptionDayProblem> problem =
            checkExceptionDaysOnLogger(configuration.exceptionDays, configuration.gmtOffset, dateText))
        return ConfigurationProblem{Part::ExceptionDays, problem->row, std::move(problem->message)};
    return std::nullopt;
}

DeviceConfiguration configurationToDevice(const BasicSettings& readSettings,
                                          const Configuration& configuration)
{
    DeviceConfiguration device;
    // Starts from the settings as read, so the fields the configuration does not hold go back to
    // the logger as they were.
    device.settings = readSettings;
    device.settings.gmtOffset = static_cast<std::int8_t>(configuration.gmtOffset);
    device.settings.noPersonalLogging = configuration.noPersonalLogging ? 1 : 0;
    // Uses the configuration's offset, the same one stored two lines above, so the schedule and
    // the time zone on the logger agree.
    convertScheduleToGmt(configuration.workWeek, configuration.gmtOffset, device.settings);
    device.cars = carsInSaveOrder(configuration.cars, configuration.selectedCar);
    device.exceptions = exceptionDaysToDevice(configuration.exceptionDays, configuration.gmtOffset);
    return device;
}

SaveResults writeConfiguration(DeviceConnection& connection, const DeviceConfiguration& configuration)
{
    SaveResults results;
    results.erase = connection.eraseSettingsBlock();
    if (results.erase != result::success)
        return results;
    results.settings = connection.writeSettings(configuration.settings);
    if (results.settings != result::success)
        return results;
    // Once the settings succeed, the cars and the exception days are both written: a failed car
    // write does not stop the exception days.
    results.cars = connection.writeCars(configuration.cars);
    results.exceptions = connection.writeExceptions(configuration.exceptions);
    return results;
}

std::string carsWriteMessage(int code)
{
    if (code == result::success)
        return {};
    // A not-connected code gets the shared text; any other failure gets the generic save message.
    return code == result::notConnected ? configurationText::notConnected
                                        : "There was an error saving the cars.";
}

std::string exceptionsWriteMessage(int code)
{
    if (code == result::success)
        return {};
    return code == result::notConnected ? configurationText::notConnected
                                        : "There was an error saving the exception days.";
}

}  // namespace kilvar
