#include "sync/DownloadWorker.h"

#include "device/DeviceConnection.h"
#include "sync/DataFile.h"
#include "sync/GpsData.h"
#include "sync/TripBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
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
        StoredTripNumbering numbering;
        while (std::optional<Trip> trip = reader.readTrip()) {
            stored.add(*trip);
            if (!numbering.number(*trip))
                continue;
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
        outcome.damageSetAside = repair.setRight;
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

constexpr std::uint32_t sectorsPerBlock = pagesPerBlock * sectorsPerPage;
constexpr std::uint32_t memorySectors = blockCount * sectorsPerBlock;
constexpr std::uint32_t sectorsPerTripRoom = 8;

std::uint32_t indexOf(const FlashAddress& address)
{
    return address.block * sectorsPerBlock + address.page * sectorsPerPage + address.sector;
}

FlashAddress addressOf(std::uint32_t index)
{
    return {index / sectorsPerBlock, static_cast<std::uint8_t>(index / sectorsPerPage % pagesPerBlock),
            static_cast<std::uint8_t>(index % sectorsPerPage)};
}

// One sector as decodePage left it.
struct SectorRead {
    int result = 0;
    std::vector<GpsData> records;
    Sector buffer{};

    bool written() const
    {
        return result == result::sectorFlagged || result == result::dataNotGood ||
               (result == result::success && !isErasedSector(buffer));
    }
    // A read that failed says nothing about the sector.
    bool known() const
    {
        return result == result::success || result == result::sectorFlagged || result == result::dataNotGood;
    }
};

class LogWalk {
public:
    LogWalk(StartLogData& start, DownloadOutcome& outcome, TripBuilder& builder)
        : start_(start), outcome_(outcome), builder_(builder)
    {}

    // Walks from address on. With a tag, the first sector is the one where the last stored trip
    // ended: only the records after the one carrying the tag are new.
    void run(FlashAddress address, std::optional<std::uint32_t> resumeAfterTag)
    {
        index_ = indexOf(address);
        first_ = index_;
        resumeAfterTag_ = resumeAfterTag;
        if (start_.fullWalk && index_ < memorySectors)
            start_.sectorsToRead = memorySectors - index_;
        bool stop = index_ >= memorySectors;
        while (!stop && !start_.cancelRequested.load(std::memory_order_relaxed))
            stop = readNextSector() || index_ >= memorySectors || outcome_.end == End::WriteFailure;
        if (start_.cancelRequested.load() && outcome_.end != End::WriteFailure) {
            outcome_.end = start_.loggerUnplugged.load() ? End::Unplugged : End::Cancelled;
            outcome_.stoppedAt = addressOf(index_);
        }
    }

private:
    // One pass of the walk; true when the walk must end.
    bool readNextSector()
    {
        const FlashAddress address = addressOf(index_);
        const SectorRead& sector = take(index_);
        outcome_.lastResult = sector.result;
        if (sector.result == result::success || sector.result == result::sectorFlagged) {
            badSectorReads_ = 0;
            std::span<const GpsData> fresh = sector.records;
            if (resumeAfterTag_)
                fresh = recordsAfterTag(fresh, *std::exchange(resumeAfterTag_, std::nullopt));
            // Made once per sector: a position built afresh for every record is read back before
            // its parts have been stored.
            LogPosition position{address.block, address.page, address.sector, 0};
            for (const GpsData& record : fresh) {
                if (!hasDateAndPlace(record)) {
                    skip(address);
                    continue;
                }
                position.recordTag = record.recordTag;
                builder_.addRecord(record, position);
            }
            const bool inLog = address.block >= start_.startDataBlock;
            const std::uint32_t at = index_++;
            if (!sector.written())
                return inLog && reachedEndOfLog(at);
            lookAheadForProgress();
            return false;
        }
        if (sector.result == result::dataNotGood && badSectorReads_ < badSectorRepeats) {
            ++badSectorReads_;
            return false;
        }
        outcome_.end = End::ReadFailure;
        outcome_.stoppedAt = address;
        return true;
    }

    void skip(const FlashAddress& address)
    {
        if (outcome_.recordsSkipped++ == 0)
            outcome_.firstSkipped = address;
        outcome_.lastSkipped = address;
    }

    // The sector at index: looked at ahead already, or read now. Valid until the next take.
    const SectorRead& take(std::uint32_t index)
    {
        if (const auto ahead = readAhead_.find(index); ahead != readAhead_.end()) {
            current_ = std::move(ahead->second);
            readAhead_.erase(ahead);
            return current_;
        }
        read(index, current_);
        return current_;
    }

    // Reuses the sector's record list, so that a walk does not allocate for every sector.
    void read(std::uint32_t index, SectorRead& sector)
    {
        const FlashAddress address = addressOf(index);
        sector.records.clear();
        sector.records.reserve(recordsPerSector);
        sector.result = decodePage(start_.connection, static_cast<std::uint16_t>(address.block), address.page,
                                   address.sector, sector.records, sector.buffer);
        outcome_.sectorsRead = ++start_.sectorsRead;
    }

    // A look ahead that the walk reaches later is not read twice.
    const SectorRead& peek(std::uint32_t index)
    {
        const auto ahead = readAhead_.find(index);
        if (ahead != readAhead_.end())
            return ahead->second;
        SectorRead& sector = readAhead_[index];
        read(index, sector);
        return sector;
    }

    // At an erased sector: the log has ended when nothing within the probe distance is written.
    // Where something is (or a probe cannot tell), the erased stretch up to it is walked through
    // without looking again.
    bool reachedEndOfLog(std::uint32_t erased)
    {
        if (start_.fullWalk || erased < walkThroughUntil_)
            return false;
        for (const std::uint32_t distance : endOfLogProbes) {
            const std::uint32_t probe = erased + distance;
            if (probe >= memorySectors)
                break;
            const SectorRead& sector = peek(probe);
            if (sector.written() || !sector.known()) {
                walkThroughUntil_ = probe;
                return false;
            }
        }
        outcome_.end = End::EndOfLog;
        return true;
    }

    // Once the walk is long enough to be watched, it looks ahead at doubling distances until a
    // sector reads erased: the written log ends before it, which gives the progress window its
    // count. Written sectors seen this way are kept for the walk; a walk that passes the count (an
    // erased stretch inside the log) looks again.
    void lookAheadForProgress()
    {
        if (start_.fullWalk || index_ - first_ < sectorsBeforeLookAhead || index_ < lookedAheadTo_)
            return;
        std::uint32_t distance = sectorsBeforeLookAhead;
        std::uint32_t probe = index_ + distance;
        while (probe < memorySectors && peek(probe).written() &&
               !start_.cancelRequested.load(std::memory_order_relaxed)) {
            distance *= 2;
            probe = index_ + distance;
        }
        lookedAheadTo_ = std::min(probe, memorySectors);
        start_.sectorsToRead = start_.sectorsRead.load() + (lookedAheadTo_ - index_) + endOfLogReads;
    }

    StartLogData& start_;
    DownloadOutcome& outcome_;
    TripBuilder& builder_;
    std::uint32_t index_ = 0;
    std::uint32_t first_ = 0;
    std::optional<std::uint32_t> resumeAfterTag_;
    SectorRead current_;
    std::map<std::uint32_t, SectorRead> readAhead_;
    std::uint32_t badSectorReads_ = 0;
    std::uint32_t walkThroughUntil_ = 0;
    std::uint32_t lookedAheadTo_ = 0;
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
    if (!start.connection.isOpen()) {
        outcome.end = End::NoLogger;
        return;
    }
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
    TripBuilder builder(static_cast<std::int32_t>(outcome.tripsLoaded) + 1, [&](Trip&& trip) {
        if (outcome.end == End::WriteFailure || stored.holds(trip))
            return;
        trip.id = static_cast<std::int32_t>(outcome.tripsLoaded + outcome.tripsAdded) + 1;
        if (Status written = appendTripLine(appender, trip); !written) {
            outcome.writeStatus = std::move(written);
            outcome.end = End::WriteFailure;
            return;
        }
        store.append(std::move(trip));
        outcome.tripsAdded = ++start.tripsAdded;
    });
    // A walk of the whole memory makes room in the store at once, for a trip in every 8 sectors
    // (more than the drives of a usual day fill), rather than moving every trip to fresh memory
    // each time the store grows; a log of shorter trips lets it grow from there.
    if (start.fullWalk && resume.insideMemory())
        store.reserve(store.count() + (memorySectors - indexOf(resume)) / sectorsPerTripRoom);
    LogWalk(start, outcome, builder).run(resume, resumeAfterTag);
    // At the end of the log the logger has finished writing the last drive. A walk that ended
    // before it may have read only part of the drive under way: stored now, it would stay cut in
    // two, as the next download goes on from the end of the last stored trip.
    if (outcome.end == End::EndOfLog || outcome.end == End::EndOfMemory)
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
