// Fuzzes: kilvar_sync kilvar_usbsim
// libFuzzer options: -max_len=32768
// A logger whose log is a run of up to 64 arbitrary sectors (erased behind them), downloaded by the
// download worker through the simulated logger. The walk ends at the end of the log and reads the
// log as one piece from its start: the data file holds exactly the trips of the trip builder fed
// the records of the sectors directly (records without a date or a place left out, as the walk
// leaves them out), from the first sector to an end the walk chose, and that end is no earlier
// than the end-of-log rule allows: an erased stretch followed by a written one at least as long
// (and two sectors at least) is walked through. A second download, resumed after the last stored
// trip, adds none: a trip is never stored twice.
#include "common/Waiter.h"
#include "device/DeviceConnection.h"
#include "fuzz/FuzzSupport.h"
#include "sim/logger/FlashImage.h"
#include "sim/logger/SimLogger.h"
#include "sync/DataFile.h"
#include "sync/DownloadManager.h"
#include "sync/DownloadWorker.h"
#include "sync/GpsData.h"
#include "sync/TripBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace kilvar;
using namespace kilvar::fuzz;

class NoWait final : public Waiter {
public:
    void wait(std::chrono::milliseconds) override {}
};

constexpr std::size_t maxSectors = 64;

// The log starts right after the logger's start position (block 1, page 0, sector 0).
sim::SectorAddress sectorAt(std::size_t index)
{
    const std::size_t inBlock = index + 1;
    return {1, static_cast<std::uint8_t>(inBlock / sectorsPerPage),
            static_cast<std::uint8_t>(inBlock % sectorsPerPage)};
}

using Sectors = std::vector<Sector>;

// The input cut into sectors; a short last piece is erased to its end.
Sectors sectorsOf(const std::uint8_t* data, std::size_t size)
{
    Sectors sectors(maxSectors);
    for (std::size_t i = 0; i < maxSectors; ++i) {
        sectors[i].fill(sim::erasedByte);
        const std::size_t offset = i * sectorSize;
        if (offset < size)
            std::copy_n(data + offset, std::min<std::size_t>(sectorSize, size - offset), sectors[i].begin());
    }
    return sectors;
}

// The lines of the trips the builder makes of the records of the first `count` sectors.
std::string referenceLines(const Sectors& sectors, std::size_t count)
{
    std::string lines;
    TripBuilder builder(1, [&lines](Trip&& trip) { lines += tripLine(trip); });
    std::vector<GpsData> records;
    for (std::size_t i = 0; i < count; ++i) {
        records.clear();
        decodeSector(sectors[i], records);
        const sim::SectorAddress at = sectorAt(i);
        for (const GpsData& record : records)
            if (hasDateAndPlace(record))
                builder.addRecord(record, {at.block, at.page, at.sector, record.recordTag});
    }
    builder.finishTrip();
    return lines;
}

// How far the walk must read at least: up to the first erased stretch that is not followed by a
// written one at least as long as it (and two sectors at least).
std::size_t guaranteedEnd(const Sectors& sectors)
{
    std::size_t at = 0;
    while (at < sectors.size()) {
        if (!isErasedSector(sectors[at])) {
            ++at;
            continue;
        }
        std::size_t gapEnd = at;
        while (gapEnd < sectors.size() && isErasedSector(sectors[gapEnd]))
            ++gapEnd;
        std::size_t runEnd = gapEnd;
        while (runEnd < sectors.size() && !isErasedSector(sectors[runEnd]))
            ++runEnd;
        const std::size_t gap = gapEnd - at;
        const std::size_t run = runEnd - gapEnd;
        if (run < std::max<std::size_t>(gap, 2))
            return at;
        at = runEnd;
    }
    return at;
}

// The image and data file of this run, in a folder of its own, in memory where the system offers it.
struct Logger {
    void writeLog(const Sectors& sectors)
    {
        sim::FlashImage flash;
        check(sim::FlashImage::open(image, flash).ok());
        for (std::size_t i = 0; i < sectors.size(); ++i)
            check(flash.write(sectorAt(i), sectors[i]));
    }

    DownloadOutcome download()
    {
        check(sim::SimLogger::instance().attach(image).ok());
        DeviceConnection connection(0x10B6, 0x0600, noWait);
        check(connection.open());
        auto start = std::make_shared<StartLogData>(connection, dataFile);
        DownloadManager store;
        const DownloadOutcome outcome = downloadWorker(start, store, noWait);
        connection.close();
        sim::SimLogger::instance().detach();
        return outcome;
    }

    Folder folder;
    std::filesystem::path image = folder / "logger.img";
    std::filesystem::path dataFile = folder / "12345.dat";
    NoWait noWait;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Logger logger;
    const Sectors sectors = sectorsOf(data, size);
    logger.writeLog(sectors);
    std::filesystem::remove(logger.dataFile);

    const DownloadOutcome first = logger.download();
    check(first.end == DownloadOutcome::End::EndOfLog && first.loadStatus.ok() && first.writeStatus.ok());
    const LoadedTrips stored = readDataFile(logger.dataFile);
    check(stored.error.empty() && stored.trips.size() == first.tripsAdded);

    // The walk read the log from its start to the end of a written stretch, no earlier than the
    // rule's end.
    const std::string written = readBytes(logger.dataFile);
    bool matched = false;
    for (std::size_t end = guaranteedEnd(sectors); end <= sectors.size() && !matched; ++end)
        matched = referenceLines(sectors, end) == written;
    check(matched);

    // (A walk of the whole memory again takes a second; the tests cover it.)
    const DownloadOutcome again = logger.download();
    check(again.end == DownloadOutcome::End::EndOfLog && again.tripsAdded == 0);
    check(readDataFile(logger.dataFile).trips == stored.trips);
    return 0;
}
