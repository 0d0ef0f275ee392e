#pragma once

#include "common/Status.h"
#include "common/Waiter.h"
#include "device/DeviceConnection.h"
#include "sync/DownloadManager.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace kilvar {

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
    // Set before cancelRequested when the program learnt that the logger was unplugged.
    std::atomic<bool> loggerUnplugged{false};
    // The first block of the log in the logger's settings ("Start Data Storage Block"): erased
    // sectors before it are not the end of the log.
    std::uint32_t startDataBlock = 1;
    // "Download the whole log again": walk the whole memory from the start position, whatever the
    // data file holds, and add the trips it does not hold yet.
    bool fullWalk = false;

    // Progress, read by other threads while the walk runs.
    std::atomic<std::uint32_t> sectorsRead{0};
    // The sectors the walk is expected to read, once a look ahead has found roughly where the
    // written log ends; 0 while not known.
    std::atomic<std::uint32_t> sectorsToRead{0};
    std::atomic<std::uint32_t> tripsAdded{0};
};

// What one download did.
struct DownloadOutcome {
    // Why the walk ended.
    enum class End {
        EndOfMemory,         // the last sector of the memory was read
        EndOfLog,            // an erased sector with nothing written in the probes after it
        ReadFailure,         // a sector read failed; lastResult says how
        Cancelled,           // the user cancelled
        Unplugged,           // the program learnt that the logger was unplugged, and stopped the walk
        NoLogger,            // no logger was connected: the data file's trips alone were loaded
        WriteFailure,        // a trip could not be appended (writeStatus): the walk ends at the first,
                             // so the file holds no gap and the next download resumes after its last trip
        DataFileInUse,       // another Kilvar program holds the data file: nothing was read or written
        DataFileUnreadable,  // the data file could not be opened or read to its end (loadStatus)
    };

    End end = End::EndOfMemory;
    int lastResult = 0;  // result code of the last sector read
    // ReadFailure: the sector whose read failed; Cancelled, Unplugged: the next sector the walk would
    // have read.
    FlashAddress stoppedAt;
    // Records whose date-time does not convert or whose position lies off the earth: no trip holds
    // them. The sectors of the first and the last of them.
    std::uint32_t recordsSkipped = 0;
    FlashAddress firstSkipped;
    FlashAddress lastSkipped;
    // The load stopped at damage, and the file was copied aside and cut back to the lines before it.
    bool damageSetAside = false;
    std::uint32_t tripsLoaded = 0;
    std::uint32_t tripsAdded = 0;
    std::uint32_t sectorsRead = 0;           // sector reads from the logger, the looks ahead included
    Status loadStatus = Status::success();   // reading the stored trips
    Status writeStatus = Status::success();  // appending new trips to the data file
};

// At an erased sector inside the log the walk looks ahead at doubling distances up to two blocks:
// when none of them is written the log has ended. A written stretch behind an erased one is found
// whenever it is at least as long as the erased stretch (and two sectors at least), up to 512
// sectors: one of the distances then lands in it. So a bad block that reads erased, or sectors the
// logger skipped, are walked through to the log behind them.
inline constexpr std::array<std::uint32_t, 9> endOfLogProbes{2, 4, 8, 16, 32, 64, 128, 256, 512};
inline constexpr std::uint32_t erasedSectorsAtEndOfLog = endOfLogProbes.back();
// The reads that tell the log has ended: its first erased sector and the probes after it.
inline constexpr std::uint32_t endOfLogReads = 1 + endOfLogProbes.size();
// Sectors walked before the walk looks ahead for the end of the written log, so that the progress
// window can show how far it is; a short walk is over before.
inline constexpr std::uint32_t sectorsBeforeLookAhead = 256;
// Reads of a sector whose data-good byte stays bad before the walk gives up.
inline constexpr std::uint32_t badSectorRepeats = 512;
inline constexpr double minimumStoredTripMiles = 0.49;

// Which trips of a data file are listed, and their numbers: trips too short to count stay in the
// file but are skipped, the others are numbered from 1 in file order.
class StoredTripNumbering {
public:
    // Gives the trip its number; false for a trip that is skipped.
    bool number(Trip& trip)
    {
        if (trip.distance < minimumStoredTripMiles)
            return false;
        trip.id = next_++;
        return true;
    }

private:
    std::int32_t next_ = 1;
};

// Under the data file's lock: loads the trips of the data file into the store (setting a damaged
// file right first), then walks the logger's log from the last stored trip's end on, appending
// every accepted trip the file does not hold yet to the file and then to the store. The file only
// ever holds whole drives: a walk that ends before the end of the log (cancel, unplug, a failed
// read or append) keeps the trip it was building off the file and the store, and the next download
// reads that drive whole from the last stored trip's end. Without a logger the stored trips are
// loaded alone. Runs on its own thread; the lock is let go before onEnd is called.
DownloadOutcome downloadWorker(const std::shared_ptr<StartLogData>& start, DownloadManager& store,
                               Waiter& waiter = realWaiter());

}  // namespace kilvar
