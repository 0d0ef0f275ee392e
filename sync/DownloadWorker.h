#pragma once

#include "common/Status.h"
#include "common/Waiter.h"
#include "sync/DownloadManager.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace kilvar {

class DeviceConnection;

// The start record of one download. The user-interface thread keeps a share of it to request a
// cancel, possibly after the worker has ended, so it is always held by a shared_ptr.
struct StartLogData {
    StartLogData(DeviceConnection& connection, std::filesystem::path dataFile)
        : dataFile(std::move(dataFile)), connection(connection)
    {}

    std::int32_t startBlock = 1;
    std::uint8_t startPage = 0;
    std::uint8_t startSector = 0;
    std::filesystem::path dataFile;
    DeviceConnection& connection;
    // Called on the worker thread when the worker has ended; the program queues the closing of
    // its progress window from here.
    std::function<void()> onEnd;
    std::atomic<bool> cancelRequested{false};
    // Walk to the end of the memory instead of stopping behind the last written sector.
    bool fullWalk = false;
    // Find the end of the written log before the walk (some 20 reads), so that sectorsToRead tells
    // how far the walk is.
    bool countSectorsFirst = false;

    // Progress, read by other threads while the walk runs.
    std::atomic<std::uint32_t> sectorsRead{0};
    // The sectors the walk is expected to read, once the end of the written log is known; 0 before.
    std::atomic<std::uint32_t> sectorsToRead{0};
    std::atomic<std::uint32_t> tripsAdded{0};
};

// What one download did.
struct DownloadOutcome {
    enum class End { EndOfMemory, EndOfLog, ReadFailure, Cancelled };

    End end = End::EndOfMemory;
    int lastResult = 0;  // result code of the last sector read
    std::uint32_t tripsLoaded = 0;
    std::uint32_t tripsAdded = 0;
    std::uint32_t sectorsRead = 0;
    Status loadStatus = Status::success();   // reading the stored trips
    Status writeStatus = Status::success();  // appending new trips to the data file
};

// Erased sectors in a row after which the walk takes the log as ended: two blocks, so that a bad
// block that reads erased inside the log does not end it.
inline constexpr std::uint32_t erasedSectorsAtEndOfLog = 512;
// Reads of a sector whose data-good byte stays bad before the walk gives up.
inline constexpr std::uint32_t badSectorRepeats = 512;
inline constexpr double minimumStoredTripMiles = 0.49;

// Loads the trips of the data file into the store, then walks the logger's log from the sector
// after the last stored trip, storing and appending every accepted trip. Runs on its own thread.
DownloadOutcome downloadWorker(const std::shared_ptr<StartLogData>& start, DownloadManager& store,
                               Waiter& waiter = realWaiter());

}  // namespace kilvar
