// kilvar-tool decode BLOCK PAGE SECTOR
// Reads one log sector of the logger and prints its valid GPS records in slot order.

#include "common/DateTime.h"
#include "device/DeviceConnection.h"
#include "sync/GpsData.h"
#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/LoggerAccess.h"

#include <cstdio>
#include <vector>

namespace kilvar::tool {

namespace {

// Prints one record per line. The tag and car are read straight from the record's fields, while
// the time, latitude, longitude and trip type are derived from it by the GpsData helpers.
void printRecord(const GpsData& record)
{
    std::printf("tag=%u time=%s latitude=%.6f longitude=%.6f type=%u car=%u\n", record.recordTag,
                formatStoredDateTime(dateTimeOf(record)).c_str(), latitudeOf(record), longitudeOf(record),
                tripTypeOf(record), record.carId);
}

}  // namespace

int decodeCommand(Arguments arguments)
{
    const std::optional<SectorArgument> address = parseSectorArgument(arguments);
    // A wrong argument count or an out-of-range number prints the usage text and returns before
    // any device is opened.
    if (!address)
        return printUsage(*findCommand("decode"));

    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    if (!openLogger(connection))
        return exitNoLogger;
    std::vector<GpsData> records;
    const int code = decodePage(connection, address->block, address->page, address->sector, records);
    // Any result but success is reported as a failed sector read, and nothing from records is
    // printed then.
    if (code != result::success)
        return deviceError({code, DeviceOperation::readSector});
    for (const GpsData& record : records)
        printRecord(record);
    // The count is printed last, so an empty sector still prints "records 0".
    std::printf("records %zu\n", records.size());
    return exitSuccess;
}

}  // namespace kilvar::tool
