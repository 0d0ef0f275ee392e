#include "sync/TripBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace kilvar {

namespace {

bool withinGap(const GpsData& a, const GpsData& b)
{
    return std::abs(minuteOfMonth(a) - minuteOfMonth(b)) < joiningGapMinutes;
}

// A point with the sine and cosine of its latitude worked out once: the kept point of a trip is
// compared with every record after it.
struct SphericalPoint {
    explicit SphericalPoint(const GpsCoordinate& point)
        : coordinate(point), sinLatitude(std::sin(point.latitude * degreeFactor)),
          cosLatitude(std::cos(point.latitude * degreeFactor)), longitude(point.longitude * degreeFactor)
    {}

    GpsCoordinate coordinate;
    double sinLatitude;
    double cosLatitude;
    double longitude;
};

double distanceMiles(const SphericalPoint& a, const SphericalPoint& b)
{
    if (a.coordinate == b.coordinate) {
        return 0;
    }
    const double x = std::clamp(a.sinLatitude * b.sinLatitude +
                                    a.cosLatitude * b.cosLatitude * std::cos(a.longitude - b.longitude),
                                -1.0, 1.0);
    return std::acos(x) * earthRadiusMiles;
}

// The distance of the points in log order: intermediate points closer than the minimum step to
// the last kept point add nothing; the last point always adds its distance.
double sumDistance(std::span<const GpsData> records, std::vector<GpsCoordinate>& points)
{
    SphericalPoint kept(coordinateOf(records.front()));
    points.push_back(kept.coordinate);
    double total = 0;
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        const SphericalPoint point(coordinateOf(records[i]));
        const double step = distanceMiles(kept, point);
        if (step >= minimumStepMiles) {
            total += step;
            kept = point;
            points.push_back(point.coordinate);
        }
    }
    const SphericalPoint last(coordinateOf(records.back()));
    total += distanceMiles(kept, last);
    points.push_back(last.coordinate);
    return total;
}

}  // namespace

bool joinsTrip(std::span<const GpsData> pending, const GpsData& record)
{
    const GpsData& last = pending.back();
    const GpsData& ref = pending.size() >= 2 ? pending[pending.size() - 2] : last;
    const bool nearInTime = withinGap(last, record) || withinGap(ref, record);
    return nearInTime && last.carId == record.carId && tripTypeOf(last) == tripTypeOf(record);
}

std::optional<BuiltTrip> buildTrip(std::span<const GpsData> records, const LogPosition& start,
                                   const LogPosition& end, std::int32_t number)
{
    if (records.size() < 2) {
        return std::nullopt;
    }
    BuiltTrip built;
    Trip& trip = built.trip;
    trip.id = number;
    trip.carId = records.front().carId;
    trip.tripType = tripTypeOf(records.front());
    trip.startTime = dateTimeOf(records.front());
    trip.endTime = dateTimeOf(records.back());
    trip.startPosition = start;
    trip.endPosition = end;
    std::vector<GpsCoordinate> points;
    points.reserve(std::min<std::size_t>(records.size(), 1024));
    trip.distance = sumDistance(records, points);
    trip.coordinates = thinCoordinates(points);
    built.accepted = isAcceptedDistance(trip.distance);
    return built;
}

double distanceMiles(const GpsCoordinate& a, const GpsCoordinate& b)
{
    return distanceMiles(SphericalPoint(a), SphericalPoint(b));
}

std::vector<GpsCoordinate> thinCoordinates(std::span<const GpsCoordinate> points)
{
    const std::size_t count = points.size();
    if (count <= thinningDivisor) {
        return {points.begin(), points.end()};
    }
    const std::size_t step = count / thinningDivisor;
    std::vector<GpsCoordinate> thinned;
    thinned.reserve(2 * thinningDivisor);
    thinned.push_back(points.front());
    for (std::size_t j = 1; j + 1 < count; ++j) {
        if (j % step == 0) {
            thinned.push_back(points[j]);
        }
    }
    thinned.push_back(points.back());
    return thinned;
}

TripBuilder::TripBuilder(std::int32_t nextTripNumber, Acceptor acceptor)
    : nextTripNumber_(nextTripNumber), acceptor_(std::move(acceptor))
{
    pending_.reserve(recordLimit);
}

void TripBuilder::addRecord(const GpsData& record, const LogPosition& position)
{
    if (pending_.empty()) {
        pendingStart_ = position;
        pending_.push_back(record);
        return;
    }
    if (pending_.size() < recordLimit && joinsTrip(pending_, record)) {
        pendingEnd_ = position;
        pending_.push_back(record);
        return;
    }
    // The pending end stays as it was until the next record joins the new group.
    completePendingTrip();
    pending_.clear();
    pendingStart_ = position;
    pending_.push_back(record);
}

void TripBuilder::finishTrip()
{
    if (!pending_.empty()) {
        completePendingTrip();
        pending_.clear();
    }
}

void TripBuilder::completePendingTrip()
{
    const auto built = buildTrip(pending_, pendingStart_, pendingEnd_, nextTripNumber_);
    if (!built || !built->accepted) {
        return;
    }
    if (acceptor_) {
        acceptor_(built->trip);
    }
    ++nextTripNumber_;
}

}  // namespace kilvar
