// Fuzzes: kilvar_sync kilvar_usbsim
// libFuzzer options: -max_len=32768
// A logger whose log is a run of up to 64 arbitrary sectors from block 1 on (erased behind them),
// downloaded by the download worker through the simulated logger: the walk ends at the end of the
// log, the data file reads to its end and holds the trips the walk added, and a second download,
// resumed after the last stored trip, adds none: a trip is never stored twice.
#include "common/Waiter.h"
#include "device/DeviceConnection.h"
#include "sim/logger/FlashImage.h"
#include "sim/logger/SimLogger.h"
#include "sync/DataFile.h"
#include "sync/DownloadManager.h"
#include "sync/DownloadWorker.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace kilvar;

class NoWait final : public Waiter {
public:
    void wait(std::chrono::milliseconds) override {}
};

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr std::size_t maxSectors = 64;

sim::SectorAddress sectorAt(std::size_t index)
{
    return {static_cast<std::uint16_t>(1 + index / 256), static_cast<std::uint8_t>(index / 4 % 64),
            static_cast<std::uint8_t>(index % 4)};
}

// The image and data file of this run, in a folder of its own.
struct Logger {
    Logger()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kilvar-walk-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        image = folder / "logger.img";
        dataFile = folder / "12345.dat";
    }
    ~Logger() { std::filesystem::remove_all(folder); }

    // The sectors of the input from block 1 on, every other sector of the run erased.
    void writeLog(const std::uint8_t* data, std::size_t size)
    {
        sim::FlashImage flash;
        check(sim::FlashImage::open(image, flash).ok());
        for (std::size_t i = 0; i < maxSectors; ++i) {
            std::array<std::uint8_t, sim::flashSectorSize> sector;
            sector.fill(sim::erasedByte);
            const std::size_t offset = i * sector.size();
            if (offset < size)
                std::copy_n(data + offset, std::min(sector.size(), size - offset), sector.begin());
            check(flash.write(sectorAt(i), sector));
        }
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

    std::filesystem::path folder;
    std::filesystem::path image;
    std::filesystem::path dataFile;
    NoWait noWait;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Logger logger;
    logger.writeLog(data, std::min(size, maxSectors * sim::flashSectorSize));
    std::filesystem::remove(logger.dataFile);

    const DownloadOutcome first = logger.download();
    check(first.end == DownloadOutcome::End::EndOfLog && first.loadStatus.ok() && first.writeStatus.ok());
    const LoadedTrips stored = readDataFile(logger.dataFile);
    check(stored.error.empty() && stored.trips.size() == first.tripsAdded);

    // (A walk of the whole memory again takes a second; the tests cover it.)
    const DownloadOutcome again = logger.download();
    check(again.end == DownloadOutcome::End::EndOfLog && again.tripsAdded == 0);
    check(readDataFile(logger.dataFile).trips == stored.trips);
    return 0;
}
