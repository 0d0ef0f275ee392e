// kilvar-tool config export FILE | config import FILE
// Copies a logger's configuration (cars, work schedule, time zone, privacy switch, exception days)
// to an INI file and back, through the checks and the writes of "Save Configuration to Device".

#include "common/Clock.h"
#include "common/DateTime.h"
#include "device/BasicSettings.h"
#include "device/Configuration.h"
#include "device/ConfigurationIni.h"
#include "device/DeviceConnection.h"
#include "tools/Commands.h"
#include "tools/LoggerAccess.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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
std::optional<Configuration> configurationOfFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        printError("Cannot read " + file.string());
        return std::nullopt;
    }
    ConfigurationFromIni parsed = configurationFromIni(IniFile::load(file));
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

int importConfiguration(const std::filesystem::path& file)
{
    const std::optional<Configuration> configuration = configurationOfFile(file);
    if (!configuration)
        return exitUsage;

    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    BasicSettings settings;
    if (const int code = openLoggerAndReadSettings(connection, settings); code != exitSuccess)
        return code;
    if (!settings.isValid()) {
        printError(configurationText::noSettings);
        return exitDeviceError;
    }

    const SaveResults results =
        writeConfiguration(connection, configurationToDevice(settings, *configuration));
    if (results.settings != result::success) {
        printError(settingsWriteMessage(results.settings));
        return exitDeviceError;
    }
    for (const std::string& text :
         {carsWriteMessage(*results.cars), exceptionsWriteMessage(*results.exceptions)})
        if (!text.empty())
            printError(text);
    if (!results.allWritten())
        return exitDeviceError;
    std::printf("%s\n", configurationText::saved);
    return exitSuccess;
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
