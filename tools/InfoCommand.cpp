// kilvar-tool info
// Prints what block 0 of the connected logger holds: the serial number, every settings field, the
// cars and the exception days; and, on standard error, a save of its configuration that did not
// finish, with how to finish it.

#include "device/BasicSettings.h"
#include "device/Car.h"
#include "device/DeviceConnection.h"
#include "device/ExceptionInterval.h"
#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/LoggerAccess.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace kilvar::tool {

namespace {

void printField(const char* name, long long value)
{
    std::printf("%s=%lld\n", name, value);
}

void printSchedule(const char* name, std::span<const ScheduleEntry> entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ScheduleEntry& e = entries[i];
        std::printf("%s[%zu]=%d,%d,%d,%d,%d\n", name, i, e.use, e.startHour, e.startMin, e.endHour, e.endMin);
    }
}

void printSettings(const BasicSettings& s)
{
    std::printf("Serial No: %u\n", s.serialNumber);
    printField("validityFlag", s.validityFlag);
    printField("serialNumber", s.serialNumber);
    printField("startDataBlock", s.startDataBlock);
    printField("gmtOffset", s.gmtOffset);
    printField("logInterval", s.logInterval);
    printField("degreeDifferenceToLog", s.degreeDifferenceToLog);
    printField("minuteDifferenceToLog", s.minuteDifferenceToLog);
    printField("fractionalDifferenceToLog", s.fractionalDifferenceToLog);
    printField("minSpeedToLog", s.minSpeedToLog);
    printField("noPersonalLogging", s.noPersonalLogging);
    printField("carsPage", s.carsPage);
    printField("exceptionsPage", s.exceptionsPage);
    printField("scheduleOffset", s.scheduleOffset);
    printField("voltageThreshold", s.voltageThreshold);
    printField("modeFlags", s.modeFlags);
    printField("inactivityBeforeHibernate", s.inactivityBeforeHibernate);
    printField("detectingSignalInterval", s.detectingSignalInterval);
    printSchedule("deviceSchedule", s.deviceSchedule);
    std::string reserved;
    for (const std::uint8_t byte : s.reserved)
        reserved.append(reserved.empty() ? "" : ",").append(std::to_string(byte));
    std::printf("reserved=%s\n", reserved.c_str());
    printSchedule("localSchedule", s.localSchedule);
}

// The cars and the exception days; the exit code of a failed read.
int printRecords(DeviceConnection& connection)
{
    std::vector<Car> cars;
    const int carsCode = connection.readCars(cars);
    for (const Car& car : cars)
        std::printf("%s\n", carDebugText(car).c_str());
    if (carsCode != result::success)
        return deviceError({carsCode, DeviceOperation::readRecords});

    std::vector<ExceptionInterval> exceptions;
    const int exceptionsCode = connection.readExceptions(exceptions);
    for (const ExceptionInterval& exception : exceptions)
        std::printf("%s\n", exceptionDebugText(exception).c_str());
    if (exceptionsCode != result::success)
        return deviceError({exceptionsCode, DeviceOperation::readRecords});
    return exitSuccess;
}

}  // namespace

int infoCommand(Arguments arguments)
{
    if (!arguments.empty())
        return printUsage(*findCommand("info"));
    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    BasicSettings settings;
    if (const int code = openLoggerAndReadSettings(connection, settings); code != exitSuccess) {
        if (code != exitNoLogger)
            tellPendingSaves(std::nullopt);
        return code;
    }
    printSettings(settings);
    const int code = printRecords(connection);
    // A logger without settings has no serial number of its own: every pending save may be its own.
    tellPendingSaves(settings.isValid() ? std::optional(settings.serialNumber) : std::nullopt);
    return code;
}

}  // namespace kilvar::tool
