#include "sync/TripBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kilvar {

namespace {

// A point with the sine and cosine of its latitude worked out once: the kept point of a trip is
// compared with every record after it.
struct SphericalPoint {
    explicit SphericalPoint(const GpsCoordinate& point)
        : coordinate(point), sinLatitude(std::sin(point.latitude * degreeFactor)),
          cosLatitude(std::cos(point.latitude * degreeFactor)), longitude(point.longitude * degreeFactor)
    {}

    // The same point moved to another longitude on its parallel: the latitude's sine and cosine
    // stay as they are.
    SphericalPoint(const SphericalPoint& parallel, const GpsCoordinate& point)
        : coordinate(point), sinLatitude(parallel.sinLatitude), cosLatitude(parallel.cosLatitude),
          longitude(point.longitude * degreeFactor)
    {}

    GpsCoordinate coordinate;
    double sinLatitude;
    double cosLatitude;
    double longitude;
};

// The cosine of the angle between the points, from the spherical law of cosines, limited to -1 to 1;
// cosLongitude is the cosine of the difference of their longitudes.
double cosineOfAngle(const SphericalPoint& a, const SphericalPoint& b, double cosLongitude)
{
    const double cosine = a.sinLatitude * b.sinLatitude + a.cosLatitude * b.cosLatitude * cosLongitude;
    return std::clamp(cosine, -1.0, 1.0);
}

// cos(0) is exactly 1: points on one meridian need no cosine.
double cosineOfAngle(const SphericalPoint& a, const SphericalPoint& b)
{
    return cosineOfAngle(a, b, a.longitude == b.longitude ? 1.0 : std::cos(a.longitude - b.longitude));
}

double cosineOfAngle(const SphericalPoint& a, const SphericalPoint& b, LongitudeCosines& cosines)
{
    return cosineOfAngle(a, b, a.longitude == b.longitude ? 1.0 : cosines.of(a.longitude - b.longitude));
}

double milesOfAngle(double cosine)
{
    return std::acos(cosine) * earthRadiusMiles;
}

double distanceMiles(const SphericalPoint& a, const SphericalPoint& b, LongitudeCosines& cosines)
{
    if (a.coordinate == b.coordinate) {
        return 0;
    }
    return milesOfAngle(cosineOfAngle(a, b, cosines));
}

// The smallest cosine whose distance is under the minimum step. The distance falls as the cosine
// rises, so a step reaches the minimum exactly when its cosine is below this one: a point that
// stays close to the kept point is dropped without working out the arccosine. Found once by
// halving the range of doubles from 0 to 1, whose bit patterns are in the order of their values.
double shortStepCosine()
{
    static const double cosine = [] {
        auto low = std::bit_cast<std::uint64_t>(0.0);   // a quarter of the earth: far above the minimum
        auto high = std::bit_cast<std::uint64_t>(1.0);  // no distance: under it
        while (high - low > 1) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (milesOfAngle(std::bit_cast<double>(middle)) < minimumStepMiles) {
                high = middle;
            } else {
                low = middle;
            }
        }
        return std::bit_cast<double>(high);
    }();
    return cosine;
}

// The point of the record, with the latitude's sine and cosine taken over from the point before
// it when both lie on one parallel.
SphericalPoint pointOf(const GpsData& record, const SphericalPoint& before)
{
    const GpsCoordinate coordinate = coordinateOf(record);
    if (coordinate.latitude == before.coordinate.latitude) {
        return SphericalPoint(before, coordinate);
    }
    return SphericalPoint(coordinate);
}

// The distance of the points in log order: intermediate points closer than the minimum step to
// the last kept point add nothing; the last point always adds its distance.
double sumDistance(std::span<const GpsData> records, TripScratch& scratch)
{
    std::vector<GpsCoordinate>& points = scratch.points;
    points.clear();
    const double shortStep = shortStepCosine();
    SphericalPoint kept(coordinateOf(records.front()));
    points.push_back(kept.coordinate);
    double total = 0;
    SphericalPoint previous = kept;
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        const SphericalPoint point = pointOf(records[i], previous);
        previous = point;
        if (point.coordinate == kept.coordinate) {
            continue;  // no distance at all
        }
        const double cosine = cosineOfAngle(kept, point, scratch.cosines);
        if (cosine >= shortStep) {
            continue;  // under the minimum step
        }
        total += milesOfAngle(cosine);
        kept = point;
        points.push_back(point.coordinate);
    }
    const SphericalPoint last = pointOf(records.back(), previous);
    total += distanceMiles(kept, last, scratch.cosines);
    points.push_back(last.coordinate);
    return total;
}

std::optional<BuiltTrip> buildTrip(std::span<const GpsData> records, const LogPosition& start,
                                   const LogPosition& end, std::int32_t number, TripScratch& scratch)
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
    trip.distance = sumDistance(records, scratch);
    trip.coordinates = thinCoordinates(scratch.points);
    built.accepted = isAcceptedDistance(trip.distance);
    return built;
}

}  // namespace

std::optional<BuiltTrip> buildTrip(std::span<const GpsData> records, const LogPosition& start,
                                   const LogPosition& end, std::int32_t number)
{
    TripScratch scratch;
    return buildTrip(records, start, end, number, scratch);
}

double distanceMiles(const GpsCoordinate& a, const GpsCoordinate& b)
{
    if (a == b) {
        return 0;
    }
    return milesOfAngle(cosineOfAngle(SphericalPoint(a), SphericalPoint(b)));
}

std::vector<GpsCoordinate> thinCoordinates(std::span<const GpsCoordinate> points)
{
    const std::size_t count = points.size();
    if (count <= thinningDivisor) {
        return {points.begin(), points.end()};
    }
    const std::size_t step = count / thinningDivisor;
    std::vector<GpsCoordinate> thinned;
    thinned.reserve(2 + (count - 2) / step);  // exactly: the list is kept with its trip
    thinned.push_back(points.front());
    // Every step-th point in between: the multiples of step below the last point.
    for (std::size_t j = step; j + 1 < count; j += step) {
        thinned.push_back(points[j]);
    }
    thinned.push_back(points.back());
    return thinned;
}

TripBuilder::TripBuilder(std::int32_t nextTripNumber, Acceptor acceptor)
    : nextTripNumber_(nextTripNumber), acceptor_(std::move(acceptor))
{
    pending_.reserve(recordLimit);
    scratch_.points.reserve(recordLimit);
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
    auto built = buildTrip(pending_, pendingStart_, pendingEnd_, nextTripNumber_, scratch_);
    if (!built || !built->accepted) {
        return;
    }
    if (acceptor_) {
        acceptor_(std::move(built->trip));
    }
    ++nextTripNumber_;
}

}  // namespace kilvar
