/*
 * Corrects the type and car of trips in a data file and keeps what the logger first recorded for
 * each corrected trip in a side file beside it. correctTrips checks and merges the requested
 * corrections and reads each trip's current values under the file's lock. It then works out the
 * new values and saves the logger's values to the side file first. After that it rewrites the
 * changed fields and drops the side-file lines of trips that are back at their logged values.
 * TripMarks holds the side file, keyed by a trip's start and end log positions. applyTripMarks and
 * applyCorrection carry the outcome into trips in memory or in a DownloadManager.
 */
#include "views/TripCorrections.h"

#include "common/AtomicFile.h"
#include "common/NumberText.h"
#include "sync/DataFile.h"

#include <array>
#include <charconv>
#include <fstream>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace kilvar {

namespace {

// One side-file line: the start position (4 numbers), the end position (4), the logged type and
// the logged car.
constexpr std::size_t markFieldCount = 10;

// A number of the side file: decimal digits and nothing else, within the field's range.
template <typename Number> bool readNumber(std::string_view text, Number& value)
{
    // The text is read into 64 bits and then range-checked, so "300" fails for a uint8_t field.
    // from_chars must consume the whole text, so a sign, a blank or any trailing character fails
    // too.
    std::uint64_t read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error != std::errc() || end != text.data() + text.size() || read > std::numeric_limits<Number>::max())
        return false;
    value = static_cast<Number>(read);
    return true;
}

bool readPosition(const std::array<std::string_view, markFieldCount>& fields, std::size_t first,
                  LogPosition& position)
{
    return readNumber(fields[first], position.block) && readNumber(fields[first + 1], position.page) &&
           readNumber(fields[first + 2], position.sector) &&
           readNumber(fields[first + 3], position.recordTag);
}

// A line of the side file, without its line end; none when it is damaged.
std::optional<std::pair<TripEnds, TripMarking>> readMarkLine(std::string_view line)
{
    std::array<std::string_view, markFieldCount> fields;
    // Each of the first nine fields must end in a comma and the tenth must not.
    // "1,2,3,4,5,6,7,8,0,2" splits into ten fields; nine or eleven fields make the line damaged.
    for (std::size_t i = 0; i < markFieldCount; ++i) {
        const std::size_t comma = line.find(',');
        if ((comma == std::string_view::npos) != (i + 1 == markFieldCount))
            return std::nullopt;
        fields[i] = line.substr(0, comma);
        line.remove_prefix(comma == std::string_view::npos ? line.size() : comma + 1);
    }
    TripEnds trip;
    std::uint8_t tripType = 0;
    std::uint32_t carId = 0;
    // storedTripType must map the logged type to itself, so a type other than Work, Personal and
    // PersonalHidden rejects the line.
    if (!readPosition(fields, 0, trip.start) || !readPosition(fields, 4, trip.end) ||
        !readNumber(fields[8], tripType) || !readNumber(fields[9], carId) ||
        storedTripType(tripType) != tripType)
        return std::nullopt;
    // Car numbers are written as the data file writes them, unsigned.
    return std::pair{trip, TripMarking{tripType, static_cast<std::int32_t>(carId)}};
}

void appendPosition(std::string& out, const LogPosition& position)
{
    out += std::to_string(position.block) + ',' + std::to_string(position.page) + ',' +
           std::to_string(position.sector) + ',' + std::to_string(position.recordTag);
}

// A trip's type and car as its line holds them; a type other than Work and PersonalHidden reads
// as Personal, as the reader takes it.
TripMarking markingOfLine(LeadingFields fields)
{
    // Both fields are read as the data file's reader reads them, so the comparison in
    // writeCorrections matches what the grid shows.
    const auto tripType = static_cast<std::uint8_t>(parseStoredInteger(fields[tripTypeField]));
    return {static_cast<std::uint8_t>(storedTripType(tripType)), parseStoredInteger(fields[carIdField])};
}

Status checkCorrection(const TripCorrection& correction)
{
    // Only the fields that are set are checked. A type that storedTripType would change is refused
    // rather than stored as Personal.
    if (correction.tripType && storedTripType(*correction.tripType) != *correction.tripType)
        return Status::failure(
            "A trip can be corrected to Work, Personal or PersonalHidden only, not to type " +
            std::to_string(*correction.tripType) + ".");
    if (correction.carId && (*correction.carId < 0 || *correction.carId > highestCarId))
        return Status::failure("Car " + std::to_string(*correction.carId) +
                               " is not a car number: they run from 0 to " + std::to_string(highestCarId) +
                               ".");
    return Status::success();
}

// The corrections asked for, one per trip in the order first asked: a later one for the same trip
// adds to it or overrides it.
std::vector<TripCorrection> mergedCorrections(std::span<const TripCorrection> corrections)
{
    std::vector<TripCorrection> merged;
    // Maps each trip to its entry in merged, so a later correction finds the one it adds to.
    std::unordered_map<TripEnds, std::size_t, TripEndsHash> placeOf;
    for (const TripCorrection& correction : corrections) {
        // try_emplace inserts only for a trip's first correction; later ones fold into that entry
        // field by field. {type Work} then {car 3} give {Work, car 3}, and a later type replaces
        // an earlier one.
        const auto [place, added] = placeOf.try_emplace(correction.trip, merged.size());
        if (added) {
            merged.push_back(correction);
            continue;
        }
        TripCorrection& earlier = merged[place->second];
        if (correction.tripType)
            earlier.tripType = correction.tripType;
        if (correction.carId)
            earlier.carId = correction.carId;
    }
    return merged;
}

// Personal for a trip whose places are withheld, now or by the logger, keeps them withheld.
TripMarking corrected(const TripCorrection& correction, const TripMarking& before, const TripMarking& logged)
{
    TripMarking after = before;
    if (correction.tripType) {
        // The places stay withheld when either the current or the logged type is PersonalHidden. A
        // trip logged as PersonalHidden, corrected to Work and later to Personal, goes back to
        // PersonalHidden.
        const bool withheld = before.tripType == PersonalHidden || logged.tripType == PersonalHidden;
        after.tripType = *correction.tripType == Personal && withheld ? std::uint8_t{PersonalHidden}
                                                                      : *correction.tripType;
    }
    if (correction.carId)
        after.carId = *correction.carId;
    return after;
}

// The write-back's edit: the type and car fields of the changed trips' lines, where they do not
// already read as the new values.
Status writeCorrections(DataFileLock& lock, const std::vector<CorrectedTrip>& changed)
{
    // The new marking of each changed trip, looked up by its ends for every line that
    // writeBackFields visits.
    std::unordered_map<TripEnds, TripMarking, TripEndsHash> after;
    for (const CorrectedTrip& trip : changed)
        after.emplace(trip.trip, trip.after);
    return writeBackFields(
        lock, [&after](const TripEnds& trip, LeadingFields fields, TripLineChanges& changes) {
            const auto found = after.find(trip);
            if (found == after.end())
                return;
            // Each field is compared with the line's current reading, so a field that already
            // reads as wanted is left as written.
            const TripMarking now = markingOfLine(fields);
            if (now.tripType != found->second.tripType)
                changes[tripTypeField] = std::to_string(storedTripType(found->second.tripType));
            if (now.carId != found->second.carId)
                changes[carIdField] = std::to_string(static_cast<std::uint32_t>(found->second.carId));
        });
}

std::string nothingChanged(const std::filesystem::path& dataFile, const std::string& why)
{
    // why carries its own closing punctuation; callers add "." where the message has none.
    return "The trips of " + dataFile.string() + " could not be corrected: " + why + " Nothing was changed.";
}

// Each trip of the store that `changes` says changes is fetched, given to `change` and put back,
// one access at a time; the indices of those trips.
template <typename Changes, typename Change>
std::vector<std::size_t> changeStoredTrips(DownloadManager& store, Changes&& changes, Change&& change)
{
    std::vector<std::size_t> indices;
    // Indices are gathered in one pass under readAll. Each trip is then fetched and replaced on
    // its own, outside that callback. A trip that fetch no longer supplies is skipped, but its
    // index is still returned.
    store.readAll([&](std::span<const Trip> trips) {
        for (std::size_t i = 0; i < trips.size(); ++i)
            if (changes(trips[i]))
                indices.push_back(i);
    });
    for (const std::size_t index : indices) {
        if (std::optional<Trip> trip = store.fetch(index)) {
            change(*trip);
            store.replace(index, std::move(*trip));
        }
    }
    return indices;
}

bool withheldByMarks(const TripMarks& marks, const Trip& trip)
{
    // Only a side-file line logged as PersonalHidden withholds places; a trip without a line never
    // does.
    const std::optional<TripMarking> logged = marks.logged(trip.ends());
    return logged && logged->tripType == PersonalHidden;
}

using ChangedTrips = std::unordered_map<TripEnds, const CorrectedTrip*, TripEndsHash>;

// The map points into result.changed, so it must not outlive result.
ChangedTrips changedTrips(const CorrectionResult& result)
{
    ChangedTrips changed;
    for (const CorrectedTrip& trip : result.changed)
        changed.emplace(trip.trip, &trip);
    return changed;
}

void takeCorrection(const ChangedTrips& changed, Trip& trip)
{
    const auto found = changed.find(trip.ends());
    if (found == changed.end())
        return;
    trip.tripType = found->second->after.tripType;
    trip.carId = found->second->after.carId;
    trip.placesWithheld = found->second->placesWithheld();
}

}  // namespace

std::string markingText(const TripMarking& marking)
{
    return std::string(tripTypeName(marking.tripType)) + ", car " + std::to_string(marking.carId);
}

std::filesystem::path tripMarksPath(const std::filesystem::path& dataFile)
{
    if (dataFile.empty())
        return {};
    // "trips.dat" gives "trips.marks", "trips" gives "trips.marks", and "trips.marks" gives
    // "trips.marks.marks".
    std::filesystem::path marks = dataFile;
    marks.replace_extension(".marks");
    // A data file named *.marks keeps its side file apart.
    if (marks == dataFile)
        marks += ".marks";
    return marks;
}

bool TripMarks::InLogOrder::operator()(const TripEnds& a, const TripEnds& b) const
{
    // Orders trips by start position, then by end position, each compared as block, page, sector
    // and record tag in turn.
    const auto key = [](const TripEnds& ends) {
        return std::tuple(ends.start.block, ends.start.page, ends.start.sector, ends.start.recordTag,
                          ends.end.block, ends.end.page, ends.end.sector, ends.end.recordTag);
    };
    return key(a) < key(b);
}

TripMarks TripMarks::load(const std::filesystem::path& file)
{
    TripMarks marks;
    // A missing or unreadable file gives no marks. Damaged lines are skipped, and a later line for
    // the same trip replaces an earlier one. The file is opened as binary and a trailing '\r' is
    // stripped, so CRLF and LF files both read.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.ends_with('\r'))
            line.pop_back();
        if (const auto mark = readMarkLine(line))
            marks.logged_.insert_or_assign(mark->first, mark->second);
    }
    return marks;
}

std::optional<TripMarking> TripMarks::logged(const TripEnds& trip) const
{
    const auto found = logged_.find(trip);
    if (found == logged_.end())
        return std::nullopt;
    return found->second;
}

std::optional<TripMarking> TripMarks::correctedFrom(const Trip& trip) const
{
    std::optional<TripMarking> recorded = logged(trip.ends());
    // The current type is first normalised as the reader does it. A trip whose values equal the
    // logged ones counts as uncorrected and gives none.
    const TripMarking now{static_cast<std::uint8_t>(storedTripType(trip.tripType)), trip.carId};
    if (recorded && *recorded == now)
        return std::nullopt;
    return recorded;
}

void TripMarks::note(const TripEnds& trip, const TripMarking& logged)
{
    logged_.insert_or_assign(trip, logged);
}

void TripMarks::forget(const TripEnds& trip)
{
    logged_.erase(trip);
}

void TripMarks::take(const CorrectionResult& result)
{
    for (const CorrectedTrip& trip : result.changed) {
        // A trip corrected back to its logged values has nothing to remember; any other trip keeps
        // its logged values.
        if (trip.after == trip.logged)
            forget(trip.trip);
        else
            note(trip.trip, trip.logged);
    }
}

std::string TripMarks::text() const
{
    std::string out;
    for (const auto& [trip, logged] : logged_) {
        appendPosition(out, trip.start);
        out += ',';
        appendPosition(out, trip.end);
        // Written in the form readMarkLine reads, each line ending in CRLF. The car is written
        // unsigned, so a stored -1 would read back through the int32 cast as -1.
        out += ',' + std::to_string(logged.tripType) + ',' +
               std::to_string(static_cast<std::uint32_t>(logged.carId)) + "\r\n";
    }
    return out;
}

Status TripMarks::save(const std::filesystem::path& file) const
{
    std::error_code error;
    // With no marks and nothing at the path, not even a dangling link, no file is created. An
    // existing file is rewritten, emptied if need be, so stale lines do not outlive the last
    // correction.
    if (logged_.empty() && !std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return Status::success();
    return writeFileAtomically(file, text(), NewFileMode::ownerOnly());
}

void applyTripMarks(const TripMarks& marks, std::span<Trip> trips)
{
    for (Trip& trip : trips)
        trip.placesWithheld = withheldByMarks(marks, trip);
}

void applyTripMarks(const TripMarks& marks, DownloadManager& store)
{
    changeStoredTrips(
        store, [&](const Trip& trip) { return trip.placesWithheld != withheldByMarks(marks, trip); },
        [&](Trip& trip) { trip.placesWithheld = withheldByMarks(marks, trip); });
}

std::vector<TripCorrection> CorrectionResult::undo() const
{
    std::vector<TripCorrection> back;
    back.reserve(changed.size());
    // Each changed trip gets both fields set back to its values from before the correction.
    for (const CorrectedTrip& trip : changed)
        back.push_back({trip.trip, trip.before.tripType, trip.before.carId});
    return back;
}

CorrectionResult correctTrips(const std::filesystem::path& dataFile,
                              std::span<const TripCorrection> corrections, Waiter& waiter)
{
    CorrectionResult result;
    // An empty list returns a default result without locking or reading the file.
    if (corrections.empty())
        return result;
    // Missing::fail makes a data file that is not there an error. When the lock is not held, its
    // status and busy flag are passed on.
    DataFileLock lock = DataFileLock::acquire(dataFile, DataFileLock::Missing::fail, waiter);
    if (!lock.held()) {
        result.status = lock.status();
        result.busy = lock.busy();
        return result;
    }
    return correctTrips(lock, corrections);
}

CorrectionResult correctTrips(DataFileLock& lock, std::span<const TripCorrection> corrections)
{
    CorrectionResult result;
    const std::filesystem::path& dataFile = lock.path();
    // Every correction is checked before anything is read or written, so one bad correction
    // refuses them all.
    for (const TripCorrection& correction : corrections) {
        if (Status checked = checkCorrection(correction); !checked) {
            result.status = Status::failure(nothingChanged(dataFile, checked.message()));
            return result;
        }
    }
    const std::vector<TripCorrection> wanted = mergedCorrections(corrections);

    // The trips' type and car as the file holds them now: the first line of each trip.
    std::unordered_map<TripEnds, TripMarking, TripEndsHash> current;
    // current gets an entry for each trip to correct. seen records which of them the file holds,
    // and only each trip's first line is read.
    for (const TripCorrection& correction : wanted)
        current.emplace(correction.trip, TripMarking{});
    std::unordered_set<TripEnds, TripEndsHash> seen;
    const Status read = readTripLines(dataFile, [&](const TripEnds& trip, LeadingFields fields) {
        const auto place = current.find(trip);
        if (place != current.end() && seen.insert(trip).second)
            place->second = markingOfLine(fields);
    });
    if (!read) {
        result.status = Status::failure(nothingChanged(dataFile, read.message() + "."));
        return result;
    }
    // A trip missing from the file refuses them all, for example "the file no longer holds 2 of
    // the trips to correct."
    if (seen.size() < current.size()) {
        const std::size_t missing = current.size() - seen.size();
        result.status = Status::failure(
            nothingChanged(dataFile, missing == 1 ? std::string("the file no longer holds a trip to correct.")
                                                  : "the file no longer holds " + std::to_string(missing) +
                                                        " of the trips to correct."));
        return result;
    }

    const std::filesystem::path marksFile = tripMarksPath(dataFile);
    TripMarks marks = TripMarks::load(marksFile);
    for (const TripCorrection& correction : wanted) {
        const TripMarking before = current.at(correction.trip);
        // A trip without a side-file line has never been corrected, so its current values are what
        // the logger recorded.
        const TripMarking logged = marks.logged(correction.trip).value_or(before);
        const TripMarking after = corrected(correction, before, logged);
        // Corrections that change nothing are dropped, so result.changed lists only real changes.
        if (after != before)
            result.changed.push_back({correction.trip, before, after, logged});
    }
    if (result.changed.empty())
        return result;

    // What the logger recorded goes into the side file first: a correction is never in the data
    // file without it.
    const std::size_t noted = marks.size();
    // Lines are added only for trips the side file does not know yet, which keeps the oldest
    // logged values. The file is saved only when a line was added.
    for (const CorrectedTrip& trip : result.changed)
        if (!marks.logged(trip.trip))
            marks.note(trip.trip, trip.logged);
    if (marks.size() != noted) {
        if (Status saved = marks.save(marksFile); !saved) {
            // changed is cleared so that callers applying the result change nothing.
            result.changed.clear();
            result.status = Status::failure(
                nothingChanged(dataFile, "what the logger recorded could not be kept in " +
                                             marksFile.string() + ": " + saved.message() + "."));
            return result;
        }
    }
    if (Status written = writeCorrections(lock, result.changed); !written) {
        result.changed.clear();
        result.status = Status::failure(nothingChanged(dataFile, written.message() + "."));
        return result;
    }
    // Trips back to what the logger recorded leave the side file. Should that fail, their lines
    // stay and say what the trips are now, which marks nothing.
    const std::size_t before = marks.size();
    // take drops the lines of trips now at their logged values and keeps the others.
    marks.take(result);
    if (marks.size() != before)
        static_cast<void>(marks.save(marksFile));
    return result;
}

void applyCorrection(const CorrectionResult& result, std::span<Trip> trips)
{
    const ChangedTrips changed = changedTrips(result);
    for (Trip& trip : trips)
        takeCorrection(changed, trip);
}

std::vector<std::size_t> applyCorrection(const CorrectionResult& result, DownloadManager& store)
{
    const ChangedTrips changed = changedTrips(result);
    // Only trips whose ends appear in the result are fetched and replaced; their store indices are
    // returned.
    return changeStoredTrips(
        store, [&](const Trip& trip) { return changed.contains(trip.ends()); },
        [&](Trip& trip) { takeCorrection(changed, trip); });
}

}  // namespace kilvar
