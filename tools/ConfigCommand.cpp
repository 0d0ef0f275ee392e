// kilvar-tool config export FILE | config import FILE
// Copies a logger's configuration (cars, work schedule, time zone, privacy switch, exception days)
// to an INI file and back, through the checks and the writes of "Save Configuration to Device".
// Given a pending save (<serial>.pending-save) instead, import finishes that interrupted save.

#include "common/AppDataFolder.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/IniFile.h"
#include "device/BasicSettings.h"
#include "device/Configuration.h"
#include "device/ConfigurationIni.h"
#include "device/ConfigurationSave.h"
#include "device/DeviceConnection.h"
#include "device/PendingSave.h"
#include "tools/Commands.h"
#include "tools/LoggerAccess.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace kilvar::tool {

namespace {

void printError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

int exportConfiguration(const std::filesystem::path& file)
{
    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    if (!openLogger(connection))
        return exitNoLogger;
    // Exception days are stored without a year; the file places them in the current one.
    const std::optional<DateTime> now = systemClock().now();
    if (!now) {
        printError("The computer's clock does not give a date.");
        return exitDeviceError;
    }
    BasicSettings settings;
    Configuration configuration;
    const int year = decodeDateTime(*now).year;
    if (const Status read = readConfiguration(connection, year, settings, configuration); !read) {
        printError(read.message());
        if (!settings.isValid())
            tellPendingSaves(std::nullopt);
        return exitDeviceError;
    }
    if (const Status saved = configurationToIni(configuration).save(file); !saved) {
        printError(saved.message());
        return exitWriteFailed;
    }
    std::printf("Serial No: %u\n", settings.serialNumber);
    return exitSuccess;
}

// The file's configuration when it keeps every rule; the faults are reported otherwise.
std::optional<Configuration> configurationOfFile(const std::filesystem::path& file, std::string_view bytes)
{
    ConfigurationFromIni parsed = configurationFromFileText(bytes);
    if (!parsed.notConfiguration.empty()) {
        printError(file.string() + " is not a logger configuration: " + parsed.notConfiguration + ".");
        return std::nullopt;
    }
    for (const std::string& text : parsed.errors)
        printError(text);
    if (!parsed.configuration)
        return std::nullopt;
    for (const std::string& text : parsed.warnings)
        printError("Warning: " + text);
    if (const auto problem = checkConfiguration(*parsed.configuration, formatStoredDateTime)) {
        printError(problem->message);
        return std::nullopt;
    }
    return parsed.configuration;
}

// The outcome of the writes, with the exit code.
int reportSave(const SaveReport& report)
{
    if (report.complete()) {
        std::printf("%s\n", configurationText::saved);
        return exitSuccess;
    }
    const std::string pending = report.pendingFile.string();
    printError(saveFailureText(report, "run kilvar-tool config import " + pending + " to finish the save."));
    return report.journal ? exitDeviceError : exitWriteFailed;
}

// Writes an interrupted save's records: to the logger it was made for, or to one without settings.
int finishPendingSave(const std::filesystem::path& file, std::string_view bytes)
{
    const PendingSaveRead pending = parsePendingSave(bytes);
    if (!pending.configuration) {
        printError(file.string() + " is not a pending save of Kilvar Log: " + pending.error + ".");
        return exitUsage;
    }
    const std::uint32_t serial = pending.configuration->settings.serialNumber;
    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    if (!openLogger(connection))
        return exitNoLogger;
    BasicSettings found;
    if (connection.readSettings(found) == result::success && found.isValid() &&
        found.serialNumber != serial) {
        printError("The logger connected now (Serial No: " + std::to_string(found.serialNumber) +
                   ") is not the one this pending save was made for (Serial No: " + std::to_string(serial) +
                   "). Nothing was written.");
        return exitDeviceError;
    }
    return reportSave(saveConfiguration(connection, *pending.configuration, found, GetAppDataFolder()));
}

int importConfiguration(const std::filesystem::path& file)
{
    std::string bytes;
    if (const Status read = IniFile::readFile(file, bytes); !read) {
        printError(read.message());
        return exitUsage;
    }
    if (isPendingSaveText(bytes))
        return finishPendingSave(file, bytes);
    const std::optional<Configuration> configuration = configurationOfFile(file, bytes);
    if (!configuration)
        return exitUsage;

    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    BasicSettings settings;
    if (const int code = openLoggerAndReadSettings(connection, settings); code != exitSuccess) {
        tellPendingSaves(std::nullopt);
        return code;
    }
    // The settings record carries the serial number, which the import keeps: a logger without one
    // gets its configuration back from the save that erased it.
    if (!settings.isValid()) {
        printError(configurationText::noSettings);
        tellPendingSaves(std::nullopt);
        return exitDeviceError;
    }
    return reportSave(saveConfiguration(connection, configurationToDevice(settings, *configuration), settings,
                                        GetAppDataFolder()));
}

}  // namespace

int configCommand(Arguments arguments)
{
    if (arguments.size() != 2)
        return printUsage(*findCommand("config"));
    if (arguments[0] == "export")
        return exportConfiguration(arguments[1]);
    if (arguments[0] == "import")
        return importConfiguration(arguments[1]);
    return printUsage(*findCommand("config"));
}

}  // namespace kilvar::tool
