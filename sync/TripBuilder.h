#pragma once

#include "sync/GpsData.h"
#include "sync/Trip.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

namespace kilvar {

inline constexpr int joiningGapMinutes = 10;  // records less than this apart continue a trip
inline constexpr std::size_t recordLimit = 10'000;
inline constexpr double minimumStepMiles = 0.02;
inline constexpr double minimumTripMiles = 0.49;
inline constexpr double earthRadiusMiles = 3963.0;
// The logger's software converts with a single-precision factor; distances depend on it.
inline constexpr double degreeFactor = static_cast<double>(0.017453292f);
inline constexpr std::size_t thinningDivisor = 10;

// The longest distance a trip can have: every step between its records half way round the earth.
inline constexpr double longestTripMiles = recordLimit * std::numbers::pi * earthRadiusMiles;

// A distance a trip can have; not a number, an infinity or a negative distance is none.
inline bool isTripDistance(double miles)
{
    return miles >= 0 && miles <= longestTripMiles;
}

struct BuiltTrip {
    Trip trip;
    bool accepted = false;
};

// True when the record continues the pending trip: less than 10 minutes (minute of the month) from
// the last pending record or the one before it, with the same car and trip type as the last.
// pending must not be empty. Inline: asked for every record of a walk.
inline bool joinsTrip(std::span<const GpsData> pending, const GpsData& record)
{
    const auto withinGap = [](const GpsData& a, const GpsData& b) {
        return std::abs(minuteOfMonth(a) - minuteOfMonth(b)) < joiningGapMinutes;
    };
    const GpsData& last = pending.back();
    const GpsData& ref = pending.size() >= 2 ? pending[pending.size() - 2] : last;
    const bool nearInTime = withinGap(last, record) || withinGap(ref, record);
    return nearInTime && last.carId == record.carId && tripTypeOf(last) == tripTypeOf(record);
}

// The trip of a group of records in log order; nothing for fewer than 2 records.
std::optional<BuiltTrip> buildTrip(std::span<const GpsData> records, const LogPosition& start,
                                   const LogPosition& end, std::int32_t number);

inline bool isAcceptedDistance(double miles)
{
    return miles >= minimumTripMiles;
}

// Great-circle distance by the spherical law of cosines; identical points give exactly 0.
double distanceMiles(const GpsCoordinate& a, const GpsCoordinate& b);

// At most 19 points, the first and the last always kept.
std::vector<GpsCoordinate> thinCoordinates(std::span<const GpsCoordinate> points);

// The cosines of longitude differences worked out so far, by the exact difference. The logger
// gives coordinates in steps of a ten-thousandth of a minute, so the points of a log lie apart by
// few distinct differences; a cosine found here is the very value std::cos gave for it.
class LongitudeCosines {
public:
    double of(double difference)
    {
        const auto key = std::bit_cast<std::uint64_t>(difference);
        Entry& entry = entries_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - indexBits)];
        if (entry.key != key) {
            entry.key = key;
            entry.cosine = std::cos(difference);
        }
        return entry.cosine;
    }

private:
    static constexpr int indexBits = 13;
    struct Entry {
        std::uint64_t key = 0;  // the difference's bits; +0, whose cosine is 1, until first used
        double cosine = 1.0;
    };
    std::vector<Entry> entries_ = std::vector<Entry>(std::size_t{1} << indexBits);
};

// What building trip after trip reuses: the buffer of a trip's points before thinning, and the
// cosines.
struct TripScratch {
    std::vector<GpsCoordinate> points;
    LongitudeCosines cosines;
};

// Groups the decoded records, fed in log order, into trips and hands every accepted trip to the
// acceptor. Accepted trips are numbered consecutively; a rejected group uses no number.
class TripBuilder {
public:
    // Takes the trip over: the builder keeps nothing of it.
    using Acceptor = std::function<void(Trip&&)>;

    TripBuilder(std::int32_t nextTripNumber, Acceptor acceptor);

    void addRecord(const GpsData& record, const LogPosition& position);
    void finishTrip();
    std::int32_t nextTripNumber() const { return nextTripNumber_; }

private:
    void completePendingTrip();

    std::vector<GpsData> pending_;
    TripScratch scratch_;
    LogPosition pendingStart_;
    LogPosition pendingEnd_;
    std::int32_t nextTripNumber_;
    Acceptor acceptor_;
};

}  // namespace kilvar
