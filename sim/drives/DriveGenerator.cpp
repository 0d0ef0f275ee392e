/*
 * Generates a synthetic GPS logger log: days of commuting, client visits, lunch hops, errands and
 * outings written as GpsData records, together with the trips the generator expects a reader of
 * the log to find. generateDrives builds a Generator, whose constructor clamps the requested days
 * into firstDriveDay..lastDriveDay and seeds its random engine from seed and serial. run walks the
 * days, taking workDay or dayOff by the schedule. Each drive passes through driveOnce, which lays
 * records along a street route, may move one time stamp, splits the records into groups, and rolls
 * the drive back when a group lands too near the trip threshold. run then trims records over the
 * log's capacity, and expectedTrips turns qualifying groups into Trips.
 */
#include "sim/drives/DriveGenerator.h"

#include "sim/drives/LogImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <set>

namespace kilvar::sim {

namespace {

// This counts miles per degree of latitude. A degree of longitude is this times the cosine of the
// latitude, as in offsetBy and eastMiles.
constexpr double milesPerDegree = 69.17;
constexpr double pi = 3.14159265358979323846;
constexpr std::int64_t recordInterval = 3;  // seconds between records while moving
constexpr std::int64_t secondsPerDay = 86400;
constexpr std::int64_t longestStop = 8 * 60;  // stays within a trip
constexpr int shortestGapMinutes = 12;        // between drives: always a new trip
// run stops starting new days once this many records exist and trims any overshoot.
constexpr std::size_t recordCapacity = logSectorCount() * recordsPerSector;
// The logger's software drops trips shorter than this. A drive, or a part of one, whose route
// comes within `undecidedMiles` of it is driven again a little later, so that which of them are
// trips never hangs on how the distance is measured.
constexpr double shortestTripMiles = 0.49;
// For example, a group of 0.52 miles lies 0.03 from 0.49, inside 0.06, so its drive is redone; a
// group of 0.60 miles passes.
constexpr double undecidedMiles = 0.06;

class Random {
public:
    // Both seed and serial feed the seed sequence, so loggers with different serials get different
    // drives from the same seed, and equal options give an equal log.
    Random(unsigned seed, std::uint32_t serial)
    {
        std::seed_seq sequence{seed, serial};
        engine_.seed(sequence);
    }
    int between(int low, int high)
    {
        // The range is inclusive at both ends; between(20, 30) returns one of the eleven values 20
        // to 30.
        return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
    }
    // Dividing a 32-bit output by 2^32 puts the result in [low, high), never reaching high.
    double real(double low, double high) { return low + (high - low) * (engine_() / 4294967296.0); }
    bool chance(double probability) { return real(0, 1) < probability; }

private:
    std::mt19937 engine_;
};

// This uses a flat-earth approximation with longitude scaled by the cosine of the starting
// latitude. At latitude 60, for example, one mile east is 1/(69.17 × 0.5), about 0.0289 degrees.
GpsCoordinate offsetBy(const GpsCoordinate& from, double northMiles, double eastMiles)
{
    return {from.latitude + northMiles / milesPerDegree,
            from.longitude + eastMiles / (milesPerDegree * std::cos(from.latitude * pi / 180))};
}

double northMiles(const GpsCoordinate& from, const GpsCoordinate& to)
{
    return (to.latitude - from.latitude) * milesPerDegree;
}

double eastMiles(const GpsCoordinate& from, const GpsCoordinate& to)
{
    return (to.longitude - from.longitude) * milesPerDegree * std::cos(from.latitude * pi / 180);
}

double flatMiles(const GpsCoordinate& from, const GpsCoordinate& to)
{
    return std::hypot(northMiles(from, to), eastMiles(from, to));
}

// The bearing is uniform over a full turn and the distance is uniform between the two radii.
GpsCoordinate placeAround(Random& random, const GpsCoordinate& centre, double nearest, double farthest)
{
    const double bearing = random.real(0, 2 * pi);
    const double miles = random.real(nearest, farthest);
    return offsetBy(centre, miles * std::cos(bearing), miles * std::sin(bearing));
}

struct Leg {
    GpsCoordinate from;
    GpsCoordinate to;
    double mph = 30;
};

// Speed follows the leg's length: 20–30 mph below 0.7 miles, 30–45 mph below 3 miles, 45–65 mph
// beyond.
double legSpeed(Random& random, double miles)
{
    if (miles < 0.7) {
        return random.between(20, 30);
    }
    if (miles < 3) {
        return random.between(30, 45);
    }
    return random.between(45, 65);
}

// Streets run north-south and east-west; a long drive takes a highway across.
std::vector<Leg> route(Random& random, const GpsCoordinate& from, const GpsCoordinate& to)
{
    std::vector<GpsCoordinate> corners{from};
    const double north = northMiles(from, to);
    const double east = eastMiles(from, to);
    // On drives over 8 miles, the first corner lies 5–15% of the way north and the second lies
    // 5–15% short of the destination on its latitude. The middle leg between them is the diagonal
    // highway.
    if (flatMiles(from, to) > 8) {
        corners.push_back(offsetBy(from, north * random.real(0.05, 0.15), 0));
        corners.push_back(offsetBy(to, 0, -east * random.real(0.05, 0.15)));
    } else {
        // turns corners alternate north and east, and the final leg to `to` covers whatever is
        // left. For example, with turns 2 starting north, northLegs is 2 and eastLegs is 1: leg 0
        // goes 30–70% of the way north, leg 1 takes all the east distance, and the last leg
        // finishes the north.
        const int turns = random.between(1, 3);
        const bool northFirst = random.chance(0.5);
        const int northLegs = northFirst ? (turns + 2) / 2 : (turns + 1) / 2;
        const int eastLegs = turns + 1 - northLegs;
        GpsCoordinate at = from;
        double northLeft = north;
        double eastLeft = east;
        int northDone = 0;
        int eastDone = 0;
        for (int leg = 0; leg < turns; ++leg) {
            const bool goNorth = (leg % 2 == 0) == northFirst;
            if (goNorth) {
                // Only the last planned leg in a direction takes the whole remainder; earlier ones
                // take a random 30–70% of what is left.
                const double part = ++northDone == northLegs ? northLeft : northLeft * random.real(0.3, 0.7);
                northLeft -= part;
                at = offsetBy(at, part, 0);
            } else {
                const double part = ++eastDone == eastLegs ? eastLeft : eastLeft * random.real(0.3, 0.7);
                eastLeft -= part;
                at = offsetBy(at, 0, part);
            }
            corners.push_back(at);
        }
    }
    corners.push_back(to);
    std::vector<Leg> legs;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        const double miles = flatMiles(corners[i - 1], corners[i]);
        legs.push_back({corners[i - 1], corners[i], legSpeed(random, miles)});
    }
    return legs;
}

// These places are chosen once per run, so the same home, work and client spots recur on every
// day.
struct Places {
    GpsCoordinate home;
    GpsCoordinate work;
    GpsCoordinate lunch;  // a short hop from work
    std::vector<GpsCoordinate> clients;
    std::vector<GpsCoordinate> errands;
    std::vector<GpsCoordinate> outings;
    std::vector<GpsCoordinate> neighbours;  // a short hop from home
};

Places choosePlaces(Random& random, const GpsCoordinate& home)
{
    Places places;
    places.home = home;
    places.work = placeAround(random, home, 8, 18);
    places.lunch = placeAround(random, places.work, 0.15, 0.3);
    for (int i = 0; i < 4; ++i) {
        places.clients.push_back(placeAround(random, places.work, 3, 20));
        places.neighbours.push_back(placeAround(random, home, 0.15, 0.3));
    }
    for (int i = 0; i < 6; ++i) {
        places.errands.push_back(placeAround(random, home, 1, 7));
    }
    for (int i = 0; i < 3; ++i) {
        places.outings.push_back(placeAround(random, home, 25, 38));
    }
    return places;
}

// The index is uniform over the vector. Every vector passed here is filled by choosePlaces, so it
// is never empty.
const GpsCoordinate& pick(Random& random, const std::vector<GpsCoordinate>& places)
{
    return places[static_cast<std::size_t>(random.between(0, static_cast<int>(places.size()) - 1))];
}

// This splits |degrees| into whole degrees, minutes and ten-thousandths of a minute; the sign goes
// to the hemisphere flags. For example, 47.5 gives 28,500,000 ten-thousandths, which is 47
// degrees, 30 minutes and fraction 0.
void setAngle(double degrees, std::uint8_t& whole, std::uint8_t& minutes, std::uint16_t& fraction)
{
    const auto tenThousandths = std::llround(std::fabs(degrees) * 60 * 10000);
    whole = static_cast<std::uint8_t>(tenThousandths / 600000);
    minutes = static_cast<std::uint8_t>(tenThousandths / 10000 % 60);
    fraction = static_cast<std::uint16_t>(tenThousandths % 10000);
}

// Records that the generator means to end up in one trip (or to be dropped together).
struct Group {
    // first indexes records_; count and miles grow as groupDrive walks the drive.
    std::size_t first = 0;
    std::size_t count = 0;
    double miles = 0;  // the route driven from the first record to the last
};

struct DrivePlan {
    GpsCoordinate from;
    GpsCoordinate to;
    std::uint8_t carId = 1;
    // hidden marks time outside work hours as PersonalHidden instead of Personal.
    bool hidden = false;
    bool hop = false;  // one straight, slow leg: too short for a trip
};

class Generator {
public:
    explicit Generator(const DriveOptions& options)
        : options_(options), random_(options.seed, options.serial),
          places_(choosePlaces(random_, options.home)), nextTag_(options.firstRecordTag)
    {
        // An invalid first date becomes day 0 and is then clamped up to the first drive day.
        const auto wanted = static_cast<std::int64_t>(
            encodeDateTime(options.firstYear, options.firstMonth, options.firstDay).value_or(0));
        const auto first = static_cast<std::int64_t>(firstDriveDay());
        const auto last = static_cast<std::int64_t>(lastDriveDay());
        // days_ is capped at the length of the range, and firstDay_ is moved back so that
        // firstDay_ + days_ - 1 never passes the last drive day.
        days_ = std::clamp<std::int64_t>(options.days, 0, last - first + 1);
        firstDay_ = std::clamp(wanted, first, last - days_ + 1);
    }

    GeneratedLog run();

private:
    // dayIndex counts from firstDay_. For example, with gmtOffsetHours -5, local minute 480
    // (08:00) becomes 13:00 UTC.
    std::int64_t localToUtc(std::int64_t dayIndex, int localMinute) const
    {
        return (firstDay_ + dayIndex) * secondsPerDay + localMinute * 60 - options_.gmtOffsetHours * 3600;
    }
    std::optional<WorkHours> workHoursOn(std::int64_t localDay) const;
    std::uint8_t tripTypeAt(std::int64_t utcSeconds, bool hidden) const;
    void setTime(GpsData& record, std::int64_t utcSeconds) const;
    GpsData recordAt(const GpsCoordinate& where, std::int64_t utcSeconds, std::uint8_t carId, bool hidden);

    std::int64_t startNoEarlierThan(std::int64_t wanted)
    {
        return std::max(wanted, lastEnd_ + random_.between(shortestGapMinutes, 20) * 60);
    }
    void drive(const DrivePlan& plan, std::int64_t wantedStart);
    bool driveOnce(const DrivePlan& plan, std::int64_t wantedStart);
    void addRecord(const GpsCoordinate& where, std::int64_t utcSeconds, std::uint8_t carId, bool hidden);
    bool emitDrive(const DrivePlan& plan, std::int64_t start, std::vector<std::int64_t>& times,
                   std::set<std::size_t>& quiet);
    std::optional<std::size_t> addStrays(std::size_t first, const std::vector<std::int64_t>& times,
                                         const std::set<std::size_t>& quiet, bool hidden);
    void groupDrive(std::size_t first, std::optional<std::size_t> loneStray);
    void strayRecord(std::int64_t wantedTime);

    void workDay(std::int64_t day);
    void dayOff(std::int64_t day);
    std::vector<Trip> expectedTrips() const;

    const DriveOptions& options_;
    Random random_;
    Places places_;
    std::uint32_t nextTag_;
    std::int64_t firstDay_ = 0;
    std::int64_t days_ = 0;
    std::int64_t lastEnd_ = 0;
    std::vector<GpsData> records_;
    std::vector<GpsCoordinate> spots_;  // where the car was at each record, before receiver noise
    std::vector<Group> groups_;
};

// An exception day matches on month and day in any year and counts as a day off. Otherwise the
// schedule entry for the weekday decides, and an empty entry also means a day off.
std::optional<WorkHours> Generator::workHoursOn(std::int64_t localDay) const
{
    const auto day = static_cast<DateTime>(localDay);
    const CivilDateTime civil = decodeDateTime(day);
    for (const LocalDay& off : options_.exceptionDays) {
        if (off.month == civil.month && off.day == civil.day) {
            return std::nullopt;
        }
    }
    return options_.schedule[static_cast<std::size_t>(dayOfWeek(day))];
}

// Work applies only from startMinute up to, but not including, endMinute on a working day, judged
// in local time. hidden only matters outside those hours.
std::uint8_t Generator::tripTypeAt(std::int64_t utcSeconds, bool hidden) const
{
    const std::int64_t local = utcSeconds + options_.gmtOffsetHours * 3600;
    const std::int64_t minute = local % secondsPerDay / 60;
    const auto hours = workHoursOn(local / secondsPerDay);
    if (hours && minute >= hours->startMinute && minute < hours->endMinute) {
        return Work;
    }
    return hidden ? PersonalHidden : Personal;
}

// The record's year byte holds the year minus 2000. All fields are UTC, which is the logger time
// compared in emitDrive and addStrays.
void Generator::setTime(GpsData& record, std::int64_t utcSeconds) const
{
    const CivilDateTime civil = decodeDateTime(static_cast<double>(utcSeconds) / secondsPerDay);
    record.year = static_cast<std::uint8_t>(civil.year - 2000);
    record.month = static_cast<std::uint8_t>(civil.month);
    record.day = static_cast<std::uint8_t>(civil.day);
    record.hour = static_cast<std::uint8_t>(civil.hour);
    record.minute = static_cast<std::uint8_t>(civil.minute);
    record.second = static_cast<std::uint8_t>(civil.second);
}

GpsData Generator::recordAt(const GpsCoordinate& where, std::int64_t utcSeconds, std::uint8_t carId,
                            bool hidden)
{
    // A few feet of receiver noise.
    const GpsCoordinate fix{where.latitude + random_.real(-0.00001, 0.00001),
                            where.longitude + random_.real(-0.00001, 0.00001)};
    GpsData record;
    // Tags increase with every record built, including records a later rollback discards.
    record.recordTag = nextTag_++;
    setTime(record, utcSeconds);
    setAngle(fix.latitude, record.latDegrees, record.latMinutes, record.latMinuteFraction);
    setAngle(fix.longitude, record.lonDegrees, record.lonMinutes, record.lonMinuteFraction);
    record.reserved18 = static_cast<std::uint8_t>(random_.between(5, 11));     // satellites
    record.reserved19 = static_cast<std::uint16_t>(random_.between(0, 3600));  // course
    record.reserved21 = static_cast<std::int16_t>(random_.between(10, 120));   // altitude
    record.reserved24 = static_cast<std::uint8_t>(random_.between(8, 20));     // precision
    const std::uint8_t hemispheres =
        static_cast<std::uint8_t>((fix.longitude < 0 ? flagWest : 0) | (fix.latitude < 0 ? flagSouth : 0));
    // The hemisphere bits come from the noisy fix, and the trip type is shifted into the same
    // flags byte.
    record.flags = static_cast<std::uint8_t>(hemispheres | (tripTypeAt(utcSeconds, hidden) << tripTypeShift));
    record.carId = carId;
    return record;
}

// Appends the records of one drive. False when the drive would run into a new month of logger
// time (its trip would be cut there); nothing is appended then.
bool Generator::emitDrive(const DrivePlan& plan, std::int64_t start, std::vector<std::int64_t>& times,
                          std::set<std::size_t>& quiet)
{
    const std::size_t first = records_.size();
    const std::vector<Leg> legs =
        plan.hop ? std::vector<Leg>{{plan.from, plan.to, static_cast<double>(random_.between(12, 18))}}
                 : route(random_, plan.from, plan.to);
    std::int64_t t = start;
    auto emit = [&](const GpsCoordinate& where) {
        addRecord(where, t, plan.carId, plan.hidden);
        times.push_back(t);
    };
    emit(plan.from);
    for (std::size_t legIndex = 0; legIndex < legs.size(); ++legIndex) {
        const Leg& leg = legs[legIndex];
        const double length = flatMiles(leg.from, leg.to);
        double done = 0;
        for (;;) {
            // Slow round the corners, up to speed on the straight.
            const double ease = std::clamp(std::min(done, length - done) / 0.08 + 0.15, 0.15, 1.0);
            // Each step covers mph × ease × 3 / 3600 miles; at full speed and 30 mph that is 0.025
            // miles.
            done += leg.mph * ease * recordInterval / 3600;
            t += recordInterval;
            // The step that would pass the leg's end records the corner itself instead of an
            // overshooting point, at the already advanced time.
            if (done >= length) {
                break;
            }
            const double part = done / length;
            emit({leg.from.latitude + (leg.to.latitude - leg.from.latitude) * part,
                  leg.from.longitude + (leg.to.longitude - leg.from.longitude) * part});
        }
        emit(leg.to);
        // A 20% chance of a 1–8 minute stop applies at each corner, never after the last leg. The
        // records from three before to four after the stop, counted from the drive's first record,
        // are marked quiet so addStrays moves no stamp beside the pause.
        if (legIndex + 1 < legs.size() && random_.chance(0.2)) {
            const std::size_t last = records_.size() - 1 - first;
            for (std::size_t i = last >= 3 ? last - 3 : 0; i <= last + 4; ++i) {
                quiet.insert(i);
            }
            t += random_.between(60, static_cast<int>(longestStop));
        }
    }
    // Comparing the first and last record's UTC month catches a drive that crosses into a new
    // month. Rolling back records_ and spots_, plus clearing times and quiet, leaves the generator
    // as before the call.
    if (records_[first].month != records_.back().month) {
        records_.resize(first);
        spots_.resize(first);
        times.clear();
        quiet.clear();
        return false;
    }
    return true;
}

// At most one stray time stamp per drive: a small one stays in the trip, a large one cuts the
// drive in two and is dropped as a record on its own. Returns the index of a large one.
std::optional<std::size_t> Generator::addStrays(std::size_t first, const std::vector<std::int64_t>& times,
                                                const std::set<std::size_t>& quiet, bool hidden)
{
    const std::size_t count = times.size();
    // Drives of fewer than 40 records never get a stray.
    if (count < 40) {
        return std::nullopt;
    }
    // A roll below 0.06 gives a large stray, from 0.06 to 0.2 a small one, and anything above
    // gives none.
    const double roll = random_.real(0, 1);
    const bool large = roll < 0.06;
    if (!large && roll > 0.2) {
        return std::nullopt;
    }
    // Keeping k between 6 and count - 7 keeps the ±4 neighbour check below inside this drive's
    // records.
    const auto k = static_cast<std::size_t>(random_.between(6, static_cast<int>(count) - 7));
    if (quiet.contains(k)) {
        return std::nullopt;
    }
    GpsData& record = records_[first + k];
    const std::uint8_t type = tripTypeOf(record);
    // The stamp is moved only where the four records on either side share its trip type, so the
    // stray never sits at a type change.
    for (std::size_t near = k - 4; near <= k + 4; ++near) {
        if (tripTypeOf(records_[first + near]) != type) {
            return std::nullopt;
        }
    }
    const std::int64_t stamped = times[k] + (large ? random_.between(20, 40) : random_.between(1, 5)) * 60;
    GpsData moved = record;
    setTime(moved, stamped);
    // A stamp whose new time would change the trip type or the date is dropped, so the stray only
    // breaks the time sequence.
    if (tripTypeAt(stamped, hidden) != type || moved.day != record.day) {
        return std::nullopt;
    }
    record = moved;
    return large ? std::optional(first + k) : std::nullopt;
}

// Splits a drive where the logger's trip type changes and around a large stray time stamp.
void Generator::groupDrive(std::size_t first, std::optional<std::size_t> loneStray)
{
    // A group starts at the drive's first record, at every trip type change, at a large stray and
    // at the record after it, so a large stray forms a group of one. Miles are summed from the
    // clean spots_ positions; a group's first record adds none.
    for (std::size_t i = first; i < records_.size(); ++i) {
        const bool startsGroup = i == first || tripTypeOf(records_[i]) != tripTypeOf(records_[i - 1]) ||
                                 i == loneStray || (loneStray && i == *loneStray + 1);
        if (startsGroup) {
            groups_.push_back({i, 0, 0});
        } else {
            groups_.back().miles += flatMiles(spots_[i - 1], spots_[i]);
        }
        ++groups_.back().count;
    }
}

void Generator::drive(const DrivePlan& plan, std::int64_t wantedStart)
{
    // Each retry starts 7 minutes later. If all ten attempts fail, the drive is left out.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (driveOnce(plan, wantedStart + attempt * 7 * 60)) {
            return;
        }
    }
}

// False, with nothing added, when the drive or a part of it would come out undecided.
bool Generator::driveOnce(const DrivePlan& plan, std::int64_t wantedStart)
{
    // Starting at least 12–20 minutes after the previous drive ends keeps separate drives from
    // joining into one trip.
    std::int64_t start = startNoEarlierThan(wantedStart);
    std::vector<std::int64_t> times;
    std::set<std::size_t> quiet;
    const std::size_t first = records_.size();
    const std::size_t firstGroup = groups_.size();
    if (!emitDrive(plan, start, times, quiet)) {
        // Start in the new month instead.
        const CivilDateTime civil = decodeDateTime(static_cast<double>(start) / secondsPerDay);
        const int month = civil.month % 12 + 1;
        const int year = civil.month == 12 ? civil.year + 1 : civil.year;
        start = static_cast<std::int64_t>(encodeDateTime(year, month, 1).value_or(0)) * secondsPerDay + 120;
        if (!emitDrive(plan, start, times, quiet)) {
            return true;
        }
    }
    const auto loneStray = addStrays(first, times, quiet, plan.hidden);
    groupDrive(first, loneStray);
    // Only this drive's groups are checked. Groups of one never become trips, so they cannot be
    // undecided.
    const bool undecided = std::any_of(
        groups_.begin() + static_cast<std::ptrdiff_t>(firstGroup), groups_.end(), [](const Group& group) {
            return group.count > 1 && std::fabs(group.miles - shortestTripMiles) < undecidedMiles;
        });
    if (undecided) {
        records_.resize(first);
        spots_.resize(first);
        groups_.resize(firstGroup);
        return false;
    }
    // lastEnd_ takes the last record's planned time, which addStrays never changes.
    lastEnd_ = times.back();
    return true;
}

// A single record far from any drive: a group of one, never a trip.
void Generator::strayRecord(std::int64_t wantedTime)
{
    // A stray is a group of one with 0 miles, placed at home in the work car and never hidden.
    const std::int64_t t = startNoEarlierThan(wantedTime);
    groups_.push_back({records_.size(), 1});
    addRecord(places_.home, t, options_.workCar, false);
    lastEnd_ = t;
}

void Generator::addRecord(const GpsCoordinate& where, std::int64_t utcSeconds, std::uint8_t carId,
                          bool hidden)
{
    records_.push_back(recordAt(where, utcSeconds, carId, hidden));
    spots_.push_back(where);
}

void Generator::workDay(std::int64_t day)
{
    // In local minutes, the commute leaves 07:35–08:05, clients are 09:30–11:00, lunch hops are
    // 12:00–12:20, the way home starts 16:40–17:20, and errands in the family car start
    // 18:30–19:30. A wanted time earlier than the previous drive's end plus the gap is pushed
    // later.
    const std::uint8_t car = options_.workCar;
    drive({places_.home, places_.work, car}, localToUtc(day, random_.between(455, 485)));
    if (random_.chance(0.5)) {
        const GpsCoordinate client = pick(random_, places_.clients);
        drive({places_.work, client, car}, localToUtc(day, random_.between(570, 660)));
        // Return trips are timed from lastEnd_, that is from when the outbound drive actually
        // finished.
        drive({client, places_.work, car}, lastEnd_ + random_.between(30, 120) * 60);
    }
    if (random_.chance(0.35)) {
        drive({places_.work, places_.lunch, car, false, true}, localToUtc(day, random_.between(720, 740)));
        drive({places_.lunch, places_.work, car, false, true}, lastEnd_ + random_.between(30, 50) * 60);
    }
    drive({places_.work, places_.home, car}, localToUtc(day, random_.between(1000, 1040)));
    if (random_.chance(0.5)) {
        const GpsCoordinate errand = pick(random_, places_.errands);
        const bool hidden = random_.chance(0.35);
        drive({places_.home, errand, options_.familyCar, hidden},
              localToUtc(day, random_.between(1110, 1170)));
        drive({errand, places_.home, options_.familyCar, hidden}, lastEnd_ + random_.between(20, 60) * 60);
    }
}

void Generator::dayOff(std::int64_t day)
{
    // On days off, errands start from 09:00–11:00 and a second errand is wanted 90 minutes later.
    // Outings start 12:00–14:00, and a one-way neighbour hop starts 16:00–18:00 without a return.
    if (random_.chance(0.85)) {
        const int errands = random_.between(1, 2);
        int wanted = random_.between(540, 660);
        for (int i = 0; i < errands; ++i) {
            const std::uint8_t car = random_.chance(0.5) ? options_.workCar : options_.familyCar;
            const bool hidden = car == options_.familyCar && random_.chance(0.3);
            const GpsCoordinate errand = pick(random_, places_.errands);
            drive({places_.home, errand, car, hidden}, localToUtc(day, wanted));
            drive({errand, places_.home, car, hidden}, lastEnd_ + random_.between(20, 90) * 60);
            wanted += 90;
        }
    }
    if (random_.chance(0.3)) {
        const GpsCoordinate outing = pick(random_, places_.outings);
        const bool hidden = random_.chance(0.3);
        drive({places_.home, outing, options_.familyCar, hidden}, localToUtc(day, random_.between(720, 840)));
        drive({outing, places_.home, options_.familyCar, hidden}, lastEnd_ + random_.between(60, 180) * 60);
    }
    if (random_.chance(0.4)) {
        const GpsCoordinate neighbour = pick(random_, places_.neighbours);
        drive({places_.home, neighbour, options_.workCar, false, true},
              localToUtc(day, random_.between(960, 1080)));
    }
}

// What the generator knows of each drive long enough to count: its records and the route it
// drove between them.
std::vector<Trip> Generator::expectedTrips() const
{
    // Trips are numbered from 1 in group order. Groups of one record or under shortestTripMiles
    // are skipped without using a number.
    std::vector<Trip> trips;
    std::int32_t number = 1;
    for (const Group& group : groups_) {
        if (group.count < 2 || group.miles < shortestTripMiles) {
            continue;
        }
        const GpsData& first = records_[group.first];
        const GpsData& last = records_[group.first + group.count - 1];
        Trip trip;
        trip.id = number++;
        trip.carId = first.carId;
        trip.tripType = tripTypeOf(first);
        trip.distance = group.miles;
        trip.startTime = dateTimeOf(first);
        trip.endTime = dateTimeOf(last);
        trip.startPosition = recordPosition(group.first, first.recordTag, options_.startDataBlock);
        trip.endPosition =
            recordPosition(group.first + group.count - 1, last.recordTag, options_.startDataBlock);
        // Only the first and last record's coordinates are kept for each trip.
        trip.coordinates = {coordinateOf(first), coordinateOf(last)};
        trips.push_back(std::move(trip));
    }
    return trips;
}

GeneratedLog Generator::run()
{
    // The capacity check only stops new days from starting; a day already begun can run past the
    // capacity.
    for (std::int64_t day = 0; day < days_ && records_.size() < recordCapacity; ++day) {
        if (workHoursOn(firstDay_ + day)) {
            workDay(day);
        } else {
            dayOff(day);
        }
        if (random_.chance(0.3)) {
            strayRecord(localToUtc(day, random_.between(1290, 1350)));
        }
    }
    // Trimming removes records from the end, takes each removed segment's miles off the last group
    // and drops groups left empty. A cut-short group may then fall below shortestTripMiles and
    // simply not be counted.
    while (records_.size() > recordCapacity) {
        Group& last = groups_.back();
        if (last.count > 1) {
            last.miles -= flatMiles(spots_[spots_.size() - 2], spots_.back());
        }
        records_.pop_back();
        spots_.pop_back();
        if (--last.count == 0) {
            groups_.pop_back();
        }
    }
    return {records_, expectedTrips()};
}

}  // namespace

// The range runs from 2 January of the first valid year to 30 December of the last valid year.
DateTime firstDriveDay()
{
    return *encodeDateTime(2000 + firstValidYear, 1, 2);
}

DateTime lastDriveDay()
{
    return *encodeDateTime(2000 + lastValidYear, 12, 30);
}

int mostDriveDays()
{
    // The count is inclusive of both ends.
    return static_cast<int>(lastDriveDay() - firstDriveDay()) + 1;
}

GeneratedLog generateDrives(const DriveOptions& options)
{
    // The Generator keeps a reference to options, which stays alive for the whole call.
    return Generator(options).run();
}

}  // namespace kilvar::sim
