#include "sync/DownloadWorker.h"

#include "device/DeviceConnection.h"
#include "sync/DataFile.h"
#include "sync/GpsData.h"
#include "sync/LogEnd.h"
#include "sync/TripBuilder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kilvar {

namespace {

// A free name beside the data file for a copy of it: "<file>.damaged", "<file>.damaged2", ...
std::filesystem::path damagedCopyName(const std::filesystem::path& path)
{
    for (int number = 1;; ++number) {
        std::filesystem::path copy = path;
        copy += number == 1 ? ".damaged" : ".damaged" + std::to_string(number);
        std::error_code error;
        // A folder that cannot be looked into gives the first name; making the copy then fails.
        if (!std::filesystem::exists(copy, error) || error)
            return copy;
    }
}

// A load that stopped at a damaged line would leave every later trip appended behind that line,
// where no load reaches it. The file is kept as it was in a copy, and the trips before the damage
// are written back alone; the walk then appends what follows them, read again from the logger.
Status setAsideDamagedFile(const std::filesystem::path& path, const std::string& damage)
{
    const std::filesystem::path copy = damagedCopyName(path);
    std::error_code error;
    std::filesystem::copy_file(path, copy, error);
    if (error)
        return Status::failure(damage + " A copy could not be made (" + error.message() +
                               "); the file was left as it is.");
    // Read once more, as they stand in the file: a damaged file is rare, a copy of every trip of
    // every load is not.
    const std::vector<Trip> tripsBefore = readDataFile(copy).trips;
    if (Status rewritten = rewriteDataFile(path, tripsBefore); !rewritten)
        return Status::failure(damage + " " + rewritten.message());
    return Status::failure(damage + " The file as it was is kept as " + copy.string() +
                           "; the trips from that line on are read again from the logger.");
}

// The stored trips, renumbered from 1; trips too short to count stay in the file but are
// not loaded.
std::optional<Trip> loadStoredTrips(const std::filesystem::path& path, DownloadManager& store,
                                    DownloadOutcome& outcome)
{
    std::optional<Trip> last;
    std::size_t damagedLine = 0;
    std::string error;
    {
        TripFileReader reader(path);
        std::int32_t counter = 1;
        while (std::optional<Trip> trip = reader.readTrip()) {
            if (trip->distance < minimumStoredTripMiles)
                continue;
            trip->id = counter++;
            store.append(*trip);
            last = std::move(trip);
            ++outcome.tripsLoaded;
        }
        damagedLine = reader.damagedLine();
        error = reader.error();
    }
    if (damagedLine > 0)
        outcome.loadStatus = setAsideDamagedFile(path, error);
    else if (!error.empty())
        outcome.loadStatus = Status::failure(error);
    return last;
}

class LogWalk {
public:
    LogWalk(StartLogData& start, DownloadOutcome& outcome, TripBuilder& builder)
        : start_(start), outcome_(outcome), builder_(builder)
    {}

    void run(FlashAddress address)
    {
        address_ = address;
        bool stop = !address_.insideMemory();
        while (!stop && !start_.cancelRequested.load(std::memory_order_relaxed))
            stop = readNextSector() || !address_.insideMemory();
        if (start_.cancelRequested.load())
            outcome_.end = DownloadOutcome::End::Cancelled;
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
            for (const GpsData& record : records_)
                builder_.addRecord(record,
                                   {address_.block, address_.page, address_.sector, record.recordTag});
            address_.advance();
            return reachedEndOfLog(result);
        }
        if (result == result::dataNotGood && badSectorReads_ < badSectorRepeats) {
            ++badSectorReads_;
            return false;
        }
        outcome_.end = DownloadOutcome::End::ReadFailure;
        return true;
    }

    bool reachedEndOfLog(int result)
    {
        erasedInARow_ = (result == result::success && isErasedSector(buffer_)) ? erasedInARow_ + 1 : 0;
        if (start_.fullWalk || erasedInARow_ < erasedSectorsAtEndOfLog)
            return false;
        outcome_.end = DownloadOutcome::End::EndOfLog;
        return true;
    }

    StartLogData& start_;
    DownloadOutcome& outcome_;
    TripBuilder& builder_;
    FlashAddress address_;
    std::vector<GpsData> records_;
    Sector buffer_{};
    std::uint32_t badSectorReads_ = 0;
    std::uint32_t erasedInARow_ = 0;
};

}  // namespace

DownloadOutcome downloadWorker(const std::shared_ptr<StartLogData>& start, DownloadManager& store,
                               Waiter& waiter)
{
    DownloadOutcome outcome;
    waiter.wait(std::chrono::milliseconds(1000));

    const std::optional<Trip> lastLoaded = loadStoredTrips(start->dataFile, store, outcome);
    DataFileAppender appender = openDataFileForAppend(start->dataFile);
    outcome.writeStatus = appender.openStatus();

    FlashAddress resume{static_cast<std::uint32_t>(start->startBlock), start->startPage, start->startSector};
    std::int32_t nextTripNumber = 0;
    if (lastLoaded) {
        resume = {lastLoaded->endPosition.block, lastLoaded->endPosition.page,
                  lastLoaded->endPosition.sector};
        nextTripNumber = lastLoaded->id;
    }
    ++nextTripNumber;
    resume.advance();
    if (start->countSectorsFirst && !start->cancelRequested)
        start->sectorsToRead = sectorsToRead(start->connection, resume, start->fullWalk);

    // The store first, then the file: a trip the file cannot take is still shown.
    TripBuilder builder(nextTripNumber, [&](const Trip& trip) {
        store.append(trip);
        Status written = appendTripLine(appender, trip);
        if (!written && outcome.writeStatus.ok())
            outcome.writeStatus = std::move(written);
        outcome.tripsAdded = ++start->tripsAdded;
    });
    LogWalk(*start, outcome, builder).run(resume);
    builder.finishTrip();
    appender = DataFileAppender();  // closes the file

    if (start->onEnd)
        start->onEnd();
    return outcome;
}

}  // namespace kilvar
