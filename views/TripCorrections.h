#pragma once

#include "common/Status.h"
#include "common/Waiter.h"
#include "sync/DataFileLock.h"
#include "sync/DownloadManager.h"
#include "sync/Trip.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kilvar {

// The logger decides by itself whether a trip is work or personal and tags it with the car
// selected on it; the user corrects what only the driver knows. A correction lives in the data
// file's type and car fields of the trip's line, so that every reader of the file (the grid, the
// reports, CSV, GPX, KML, another Kilvar program) sees it. What the logger recorded is kept beside
// it in the trip marks, so that the grid can mark the corrected trips and say what they were.

// A trip's type and car.
struct TripMarking {
    std::uint8_t tripType = Personal;  // as the data file holds it: Work, Personal or PersonalHidden
    std::int32_t carId = 0;

    friend bool operator==(const TripMarking&, const TripMarking&) = default;
};

inline constexpr std::int32_t highestCarId = 255;

// "Work, car 2", "Personal, car 0", "PersonalHidden, car 1".
std::string markingText(const TripMarking& marking);

// The side file beside the data file: its name with ".marks" for its extension (12345.dat gives
// 12345.marks); empty without a data file.
std::filesystem::path tripMarksPath(const std::filesystem::path& dataFile);

struct CorrectionResult;

// What the logger recorded for the trips the user corrected: the side file's content. One line per
// trip, its start and end positions (block, page, sector and record tag each), the logger's type
// and car, separated by commas, ending in CR LF:
//   5,17,2,88,5,19,1,107,0,2
// The corrections themselves are in the data file: a missing side file, or a damaged line in it,
// only loses what the logger recorded for those trips, never a correction.
class TripMarks {
public:
    // Lines that do not read as ten numbers in range are passed over.
    static TripMarks load(const std::filesystem::path& file);

    // What the logger recorded for the trip, when it is noted.
    std::optional<TripMarking> logged(const TripEnds& trip) const;
    // What the logger recorded for a trip whose type or car differs from it now; none for a trip
    // as the logger recorded it.
    std::optional<TripMarking> correctedFrom(const Trip& trip) const;

    void note(const TripEnds& trip, const TripMarking& logged);
    void forget(const TripEnds& trip);
    // Notes what the logger recorded for each trip the correction changed, and forgets the trips
    // that it brought back to that: the marks correctTrips saved, for a program that keeps them.
    void take(const CorrectionResult& result);
    std::size_t size() const { return logged_.size(); }

    // The file's content, the trips in the order of their positions.
    std::string text() const;
    // Replaces the file atomically; a file that does not exist is not made for an empty list.
    Status save(const std::filesystem::path& file) const;

private:
    struct InLogOrder {
        bool operator()(const TripEnds& a, const TripEnds& b) const;
    };
    std::map<TripEnds, TripMarking, InLogOrder> logged_;
};

// The trips take what the marks know of them: a trip the logger recorded as PersonalHidden keeps
// its places withheld (no addresses, no map, no track), whatever it was corrected to.
void applyTripMarks(const TripMarks& marks, std::span<Trip> trips);
void applyTripMarks(const TripMarks& marks, DownloadManager& store);

// One correction asked for: a trip, known by its ends, takes a new type, a new car, or both.
// Personal asked for a trip that is PersonalHidden, or that the logger recorded so, gives
// PersonalHidden: such a trip marked Work and then Personal again has its places withheld again.
struct TripCorrection {
    TripEnds trip;
    std::optional<std::uint8_t> tripType;  // Work, Personal or PersonalHidden
    std::optional<std::int32_t> carId;     // 0 to highestCarId
};

// A trip whose type or car a correction changed.
struct CorrectedTrip {
    TripEnds trip;
    TripMarking before;
    TripMarking after;
    TripMarking logged;  // what the logger recorded

    bool placesWithheld() const { return logged.tripType == PersonalHidden; }
};

struct CorrectionResult {
    Status status = Status::success();  // a failure changed nothing
    bool busy = false;                  // another Kilvar program held the data file
    // The trips whose type or car changed, in the order they were asked for; the trips asked for
    // that already were so are not among them.
    std::vector<CorrectedTrip> changed;

    // The corrections that take this one back: applied, they give every changed trip its type and
    // car from before. The program keeps them to undo the last correction.
    std::vector<TripCorrection> undo() const;
};

// Corrects trips of the data file: under its lock, the file is read for the trips' type and car as
// they stand, the marks note what the logger recorded for each trip corrected for the first time
// (the side file is written before the data file, so that a correction is never in the data file
// without it), and the write-back changes the type and car fields of those trips' lines and no
// other byte. A trip whose type and car come back to what the logger recorded leaves the marks.
// The lock, the atomic replacement and the lines it leaves alone are those of the address
// refresh's write-back. Fails, changing nothing, when the file is missing, another program holds it
// past the lock's patience (busy), a trip asked for is not in it, or a file cannot be written.
CorrectionResult correctTrips(const std::filesystem::path& dataFile,
                              std::span<const TripCorrection> corrections, Waiter& waiter = realWaiter());
// The same for a data file whose lock the caller holds.
CorrectionResult correctTrips(DataFileLock& lock, std::span<const TripCorrection> corrections);

// The trips that the correction changed take their new type and car, and what the marks say of
// them; the others stay as they are. Gives the store indices of the trips changed, so that the grid
// can show them again.
void applyCorrection(const CorrectionResult& result, std::span<Trip> trips);
std::vector<std::size_t> applyCorrection(const CorrectionResult& result, DownloadManager& store);

}  // namespace kilvar
