/*
 * Shared steps of the logger commands: reading a BLOCK PAGE SECTOR address, opening the logger,
 * reading its settings, and reporting failures on standard error with the tool's exit codes.
 * openLoggerAndReadSettings builds on openLogger and deviceError, so its caller gets back a code
 * whose cause has already been printed. deviceError and tellPendingSaves flush standard output
 * before writing to standard error, so earlier output stays ahead of the error text when both
 * streams go to one place.
 */
#include "tools/LoggerAccess.h"

#include "common/AppDataFolder.h"
#include "common/NumberText.h"
#include "device/BasicSettings.h"
#include "device/PendingSave.h"

#include <cstdio>
#include <string>

namespace kilvar::tool {

namespace {

// Accepts only a whole number from 0 up to limit − 1. With a limit of 4, "3" gives 3, while "4"
// and "-1" give nothing.
std::optional<int> numberBelow(const std::string& text, int limit)
{
    const std::optional<std::int64_t> value = parseWholeNumber(text);
    if (!value || *value < 0 || *value >= limit)
        return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

std::optional<SectorArgument> parseSectorArgument(Arguments arguments)
{
    if (arguments.size() != 3)
        return std::nullopt;
    const std::optional<int> block = numberBelow(arguments[0], blockCount);
    const std::optional<int> page = numberBelow(arguments[1], pagesPerBlock);
    const std::optional<int> sector = numberBelow(arguments[2], sectorsPerPage);
    // One bad part refuses the whole address, so a caller never gets a partly filled
    // SectorArgument.
    if (!block || !page || !sector)
        return std::nullopt;
    return SectorArgument{static_cast<std::uint16_t>(*block), static_cast<std::uint8_t>(*page),
                          static_cast<std::uint8_t>(*sector)};
}

bool openLogger(DeviceConnection& connection)
{
    if (connection.open())
        return true;
    std::fprintf(stderr, "Device not connected.\n");
    return false;
}

int openLoggerAndReadSettings(DeviceConnection& connection, BasicSettings& settings)
{
    if (!openLogger(connection))
        return exitNoLogger;
    // A failed settings read is reported as a records read, the same operation the info command
    // names for failed reads of cars and exception days.
    if (const int code = connection.readSettings(settings); code != result::success)
        return deviceError({code, DeviceOperation::readRecords});
    return exitSuccess;
}

int deviceError(DeviceResult result)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", deviceResultText(result).c_str());
    return exitDeviceError;
}

bool tellPendingSaves(std::optional<std::uint32_t> serialNumber)
{
    bool told = false;
    for (const PendingSaveFile& save : pendingSaves(GetAppDataFolder())) {
        // With a serial number, saves made for other loggers are skipped. Without one, every
        // pending save is told.
        if (serialNumber && save.serialNumber != *serialNumber)
            continue;
        std::fflush(stdout);
        std::fprintf(stderr,
                     "A save of the configuration of Serial No: %u did not finish; what it writes is kept in "
                     "%s. Finish it with: kilvar-tool config import %s\n",
                     save.serialNumber, save.path.c_str(), save.path.c_str());
        told = true;
    }
    return told;
}

}  // namespace kilvar::tool
