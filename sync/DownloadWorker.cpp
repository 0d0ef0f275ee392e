#include "sync/DownloadWorker.h"

#include "device/DeviceConnection.h"
#include "sync/DataFile.h"
#include "sync/GpsData.h"
#include "sync/TripBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kilvar {

namespace {

using End = DownloadOutcome::End;

// A trip's first or last record, known by where it lies and when it was written: a record read
// again has both, while a record written at the same place after the memory was erased does not.
struct RecordKey {
    LogPosition position;
    std::int64_t second = 0;

    friend bool operator==(const RecordKey&, const RecordKey&) = default;
};

struct RecordKeyHash {
    std::size_t operator()(const RecordKey& key) const
    {
        return LogPositionHash{}(key.position) ^ std::hash<std::int64_t>{}(key.second);
    }
};

RecordKey keyOf(const LogPosition& position, DateTime time)
{
    return {position, std::llround(time * 86400.0)};
}

// The trips the data file holds, so that a trip read again is not stored twice.
class StoredTrips {
public:
    void add(const Trip& trip)
    {
        starts_.insert(keyOf(trip.startPosition, trip.startTime));
        ends_.insert(keyOf(trip.endPosition, trip.endTime));
    }

    // A trip that starts or ends at a stored trip's first or last record is that trip read again,
    // perhaps cut differently (earlier versions resumed a sector late and started the next trip
    // late).
    bool holds(const Trip& trip) const
    {
        return starts_.contains(keyOf(trip.startPosition, trip.startTime)) ||
               ends_.contains(keyOf(trip.endPosition, trip.endTime));
    }

private:
    std::unordered_set<RecordKey, RecordKeyHash> starts_;
    std::unordered_set<RecordKey, RecordKeyHash> ends_;
};

// The stored trips, renumbered from 1; trips too short to count stay in the file but are not
// loaded. A load that stopped at damage sets the file right before anything is appended to it;
// a file that cannot be set right is not appended to.
std::optional<Trip> loadStoredTrips(DataFileLock& lock, DownloadManager& store, DownloadOutcome& outcome,
                                    StoredTrips& stored)
{
    std::optional<Trip> last;
    std::string damage;
    std::uint64_t damageOffset = 0;
    {
        TripFileReader reader(lock.path());
        std::int32_t counter = 1;
        while (std::optional<Trip> trip = reader.readTrip()) {
            stored.add(*trip);
            if (trip->distance < minimumStoredTripMiles)
                continue;
            trip->id = counter++;
            store.append(*trip);
            last = std::move(trip);
            ++outcome.tripsLoaded;
        }
        if (!reader.error().empty()) {
            outcome.loadStatus = Status::failure(reader.error());
            outcome.end = End::DataFileUnreadable;
        }
        damage = reader.damage();
        damageOffset = reader.damageOffset();
    }
    if (!damage.empty()) {
        const DamageRepair repair = setAsideDamage(lock, damage, damageOffset);
        outcome.loadStatus = Status::failure(repair.message);
        // Appended behind the damage, new trips would be out of every load's reach.
        if (!repair.setRight)
            outcome.end = End::DataFileUnreadable;
    }
    return last;
}

// The records of the sector after the one that carries the tag; none when no record carries it.
std::span<const GpsData> recordsAfterTag(std::span<const GpsData> records, std::uint32_t tag)
{
    const auto found = std::find_if(records.begin(), records.end(),
                                    [tag](const GpsData& record) { return record.recordTag == tag; });
    if (found == records.end())
        return {};
    return records.subspan(static_cast<std::size_t>(found - records.begin()) + 1);
}

class LogWalk {
public:
    LogWalk(StartLogData& start, DownloadOutcome& outcome, TripBuilder& builder)
        : start_(start), outcome_(outcome), builder_(builder)
    {}

    // Walks from address on. With a tag, the first sector is the one where the last stored trip
    // ended: only the records after the one carrying the tag are new.
    void run(FlashAddress address, std::optional<std::uint32_t> resumeAfterTag)
    {
        address_ = address;
        resumeAfterTag_ = resumeAfterTag;
        bool stop = !address_.insideMemory();
        while (!stop && !start_.cancelRequested.load(std::memory_order_relaxed))
            stop = readNextSector() || !address_.insideMemory() || outcome_.end == End::WriteFailure;
        if (start_.cancelRequested.load() && outcome_.end != End::WriteFailure)
            outcome_.end = End::Cancelled;
    }

private:
    // One pass of the walk; true when the walk must end.
    bool readNextSector()
    {
        records_.clear();
        const int result = decodePage(start_.connection, static_cast<std::uint16_t>(address_.block),
                                      address_.page, address_.sector, records_, buffer_);
        outcome_.sectorsRead = ++start_.sectorsRead;
        outcome_.lastResult = result;
        if (result == result::success || result == result::sectorFlagged) {
            badSectorReads_ = 0;
            std::span<const GpsData> fresh = records_;
            if (resumeAfterTag_)
                fresh = recordsAfterTag(fresh, *std::exchange(resumeAfterTag_, std::nullopt));
            for (const GpsData& record : fresh)
                builder_.addRecord(record,
                                   {address_.block, address_.page, address_.sector, record.recordTag});
            const bool inLog = address_.block >= start_.startDataBlock;
            address_.advance();
            return reachedEndOfLog(inLog && result == result::success && isErasedSector(buffer_));
        }
        if (result == result::dataNotGood && badSectorReads_ < badSectorRepeats) {
            ++badSectorReads_;
            return false;
        }
        outcome_.end = End::ReadFailure;
        return true;
    }

    // Erased sectors count only from the log's first block on: a log that starts at a later block
    // has erased blocks before it.
    bool reachedEndOfLog(bool erased)
    {
        erasedInARow_ = erased ? erasedInARow_ + 1 : 0;
        if (start_.fullWalk || erasedInARow_ < erasedSectorsAtEndOfLog)
            return false;
        outcome_.end = End::EndOfLog;
        return true;
    }

    StartLogData& start_;
    DownloadOutcome& outcome_;
    TripBuilder& builder_;
    FlashAddress address_;
    std::optional<std::uint32_t> resumeAfterTag_;
    std::vector<GpsData> records_;
    Sector buffer_{};
    std::uint32_t badSectorReads_ = 0;
    std::uint32_t erasedInARow_ = 0;
};

// Load, walk and append, all under the data file's lock.
void synchronize(StartLogData& start, DownloadManager& store, Waiter& waiter, DownloadOutcome& outcome)
{
    DataFileLock lock = DataFileLock::acquire(start.dataFile, DataFileLock::Missing::create, waiter);
    if (!lock.held()) {
        outcome.loadStatus = lock.status();
        outcome.end = lock.busy() ? End::DataFileInUse : End::DataFileUnreadable;
        return;
    }
    StoredTrips stored;
    const std::optional<Trip> lastLoaded = loadStoredTrips(lock, store, outcome, stored);
    if (outcome.end == End::DataFileUnreadable)
        return;
    DataFileAppender appender = openDataFileForAppend(start.dataFile);
    if (!appender.isOpen()) {
        outcome.writeStatus = appender.openStatus();
        outcome.end = End::WriteFailure;
        return;
    }

    FlashAddress resume{static_cast<std::uint32_t>(start.startBlock), start.startPage, start.startSector};
    std::optional<std::uint32_t> resumeAfterTag;
    if (lastLoaded && !start.fullWalk) {
        const LogPosition& end = lastLoaded->endPosition;
        resume = {end.block, end.page, end.sector};
        resumeAfterTag = end.recordTag;
    } else {
        resume.advance();
    }

    // The file first, then the store: what is shown is what is kept. After the first failed
    // append nothing more is written, so the file never holds a gap.
    TripBuilder builder(static_cast<std::int32_t>(outcome.tripsLoaded) + 1, [&](const Trip& built) {
        if (outcome.end == End::WriteFailure || stored.holds(built))
            return;
        Trip trip = built;
        trip.id = static_cast<std::int32_t>(outcome.tripsLoaded + outcome.tripsAdded) + 1;
        if (Status written = appendTripLine(appender, trip); !written) {
            outcome.writeStatus = std::move(written);
            outcome.end = End::WriteFailure;
            return;
        }
        store.append(std::move(trip));
        outcome.tripsAdded = ++start.tripsAdded;
    });
    LogWalk(start, outcome, builder).run(resume, resumeAfterTag);
    builder.finishTrip();
}

}  // namespace

DownloadOutcome downloadWorker(const std::shared_ptr<StartLogData>& start, DownloadManager& store,
                               Waiter& waiter)
{
    DownloadOutcome outcome;
    waiter.wait(std::chrono::milliseconds(1000));
    synchronize(*start, store, waiter, outcome);
    if (start->onEnd)
        start->onEnd();
    return outcome;
}

}  // namespace kilvar
