// kilvar-tool trips FILE
// The trips of a data file, one tab-separated line each: id, type, car, start and end as stored
// (logger time, UTC), distance in miles, start and end address, number of points. A file that
// cannot be read to its end prints the trips before the damage, then the reason, and exits 4. It reads
// under the data file's lock, so a sync appending meanwhile is never seen as a torn last line.

#include "common/DateTime.h"
#include "common/NumberText.h"
#include "sync/DataFile.h"
#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/DataFileTrips.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace kilvar::tool {

namespace {

void printTrip(const Trip& trip)
{
    std::printf("%d\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%zu\n", trip.id, tripTypeName(trip.tripType), trip.carId,
                formatStoredDateTime(trip.startTime).c_str(), formatStoredDateTime(trip.endTime).c_str(),
                formatGrouped(trip.distance, 1).c_str(), trip.startAddress.c_str(), trip.endAddress.c_str(),
                trip.coordinates.size());
}

}  // namespace

int tripsCommand(Arguments arguments)
{
    if (arguments.size() != 1 || arguments[0].starts_with("-"))
        return printUsage(*findCommand("trips"));
    const std::filesystem::path path = arguments[0];
    DataFileLock lock;
    if (const int code = lockDataFileArgument("kilvar-tool", path, lock); code != exitSuccess)
        return code;
    TripFileReader reader(path);
    while (const auto trip = reader.readTrip())
        printTrip(*trip);
    std::fflush(stdout);
    for (const std::string& problem : {reader.error(), reader.damage()}) {
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return exitDamagedFile;
        }
    }
    return exitSuccess;
}

}  // namespace kilvar::tool
