// The trip builder's distances against the plain spherical law of cosines, to the last bit: every
// distance goes into the data file as text, so a distance that differs in its last bit can change
// a stored line. The builder may work the formula out faster, never differently.
#include "sim/drives/DriveGenerator.h"
#include "sync/TripBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace kilvar {
namespace {

// The formula as the logger's software writes it: every angle converted on its own, nothing kept.
double referenceMiles(const GpsCoordinate& a, const GpsCoordinate& b)
{
    if (a == b) {
        return 0;
    }
    const double latitudeA = a.latitude * degreeFactor;
    const double longitudeA = a.longitude * degreeFactor;
    const double latitudeB = b.latitude * degreeFactor;
    const double longitudeB = b.longitude * degreeFactor;
    const double x = std::sin(latitudeA) * std::sin(latitudeB) +
                     std::cos(latitudeA) * std::cos(latitudeB) * std::cos(longitudeA - longitudeB);
    return std::acos(std::clamp(x, -1.0, 1.0)) * earthRadiusMiles;
}

// A trip's distance and points as the builder must find them.
struct ReferenceTrip {
    double distance = 0;
    std::vector<GpsCoordinate> points;
};

ReferenceTrip referenceTrip(std::span<const GpsData> records)
{
    ReferenceTrip trip;
    GpsCoordinate kept = coordinateOf(records.front());
    trip.points.push_back(kept);
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        const GpsCoordinate point = coordinateOf(records[i]);
        const double step = referenceMiles(kept, point);
        if (step >= minimumStepMiles) {
            trip.distance += step;
            kept = point;
            trip.points.push_back(point);
        }
    }
    const GpsCoordinate last = coordinateOf(records.back());
    trip.distance += referenceMiles(kept, last);
    trip.points.push_back(last);
    return trip;
}

std::uint64_t bitsOf(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// A record at the position as the logger stores it: degrees, minutes and ten-thousandths of a minute.
GpsData recordAt(double latitude, double longitude)
{
    GpsData record;
    record.recordTag = 1;
    record.day = 7;
    record.month = 3;
    record.year = 13;
    const auto set = [](double degrees, std::uint8_t& whole, std::uint8_t& minutes, std::uint16_t& fraction) {
        const auto tenThousandths = static_cast<std::int64_t>(std::abs(degrees) * 600000 + 0.5);
        whole = static_cast<std::uint8_t>(tenThousandths / 600000);
        minutes = static_cast<std::uint8_t>(tenThousandths / 10000 % 60);
        fraction = static_cast<std::uint16_t>(tenThousandths % 10000);
    };
    set(latitude, record.latDegrees, record.latMinutes, record.latMinuteFraction);
    set(longitude, record.lonDegrees, record.lonMinutes, record.lonMinuteFraction);
    record.flags = static_cast<std::uint8_t>((latitude < 0 ? flagSouth : 0) | (longitude < 0 ? flagWest : 0));
    return record;
}

TEST(TripDistanceTest, PointPairsGiveTheFormulasDistanceToTheLastBit)
{
    struct Case {
        const char* name;
        GpsCoordinate a;
        GpsCoordinate b;
    };
    const Case cases[] = {
        {"the same point", {45.5231, -122.6765}, {45.5231, -122.6765}},
        {"one minute of latitude", {45, -122}, {45 + 1.0 / 60, -122}},
        {"a ten-thousandth of a minute", {45.5, -122.5}, {45.5, -122.5 + 1.0 / 600000}},
        {"across the date line", {10, 179.9999}, {10, -179.9999}},
        {"pole to pole", {90, 0}, {-90, 0}},
        {"opposite sides of the earth", {45, -122}, {-45, 58}},
        {"south and east", {-33.8688, 151.2093}, {-33.8, 151.3}},
        {"on the equator", {0, 0}, {0, 0.001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bitsOf(distanceMiles(c.a, c.b)), bitsOf(referenceMiles(c.a, c.b)));
        EXPECT_EQ(bitsOf(distanceMiles(c.b, c.a)), bitsOf(referenceMiles(c.b, c.a)));
    }

    // Positions as the logger stores them, near each other (the steps of a drive) and far apart.
    std::mt19937 random(2013);
    std::uniform_real_distribution<double> latitude(-89.9, 89.9);
    std::uniform_real_distribution<double> longitude(-179.9, 179.9);
    std::uniform_real_distribution<double> step(-0.01, 0.01);
    for (int i = 0; i < 200'000; ++i) {
        const GpsCoordinate a = coordinateOf(recordAt(latitude(random), longitude(random)));
        const GpsCoordinate b =
            i % 4 == 0
                ? coordinateOf(recordAt(latitude(random), longitude(random)))
                : coordinateOf(recordAt(a.latitude + step(random) * (i % 3), a.longitude + step(random)));
        ASSERT_EQ(bitsOf(distanceMiles(a, b)), bitsOf(referenceMiles(a, b)))
            << a.latitude << "," << a.longitude << " to " << b.latitude << "," << b.longitude;
    }
}

// Steps right at the minimum step decide whether a point is kept: the builder must decide as the
// formula does for every one of them.
TEST(TripDistanceTest, StepsAtTheMinimumStepAreKeptOrDroppedAsTheFormulaSays)
{
    std::size_t below = 0;
    std::size_t kept = 0;
    for (double latitude : {0.0, 33.75, 45.5231, -60.125, 80.0}) {
        const GpsData start = recordAt(latitude, -122.6765);
        const GpsData end = recordAt(latitude + 0.1, -122.6765);
        // Ten-thousandths of a minute east of the start, around 0.02 miles; measured over a whole
        // minute, as one ten-thousandth is lost in the rounding of the formula.
        const double perTenThousandth =
            referenceMiles(coordinateOf(start), coordinateOf(recordAt(latitude, -122.6765 + 1.0 / 60))) /
            10000;
        ASSERT_GT(perTenThousandth, 0);
        const auto around = static_cast<int>(minimumStepMiles / perTenThousandth);
        for (int n = around - 40; n <= around + 40; ++n) {
            const GpsData middle = recordAt(latitude, -122.6765 + n / 600000.0);
            const GpsData records[] = {start, middle, end};
            const auto built = buildTrip(records, {}, {}, 1);
            ASSERT_TRUE(built);
            const ReferenceTrip expected = referenceTrip(records);
            ASSERT_EQ(bitsOf(built->trip.distance), bitsOf(expected.distance)) << latitude << " " << n;
            ASSERT_EQ(built->trip.coordinates, thinCoordinates(expected.points)) << latitude << " " << n;
            (expected.points.size() == 3 ? kept : below)++;
        }
    }
    EXPECT_GT(below, 0u);
    EXPECT_GT(kept, 0u);
}

std::vector<GpsData> sixtyDaysOfDrives()
{
    sim::DriveOptions options;
    options.days = 60;
    options.seed = 11;
    options.serial = 4321;
    return sim::generateDrives(options).records;
}

// Generated drives cut into groups of every length: the distance of each to the last bit, and the
// same points.
TEST(TripDistanceTest, GeneratedDrivesGiveTheFormulasDistancesToTheLastBit)
{
    const std::vector<GpsData> records = sixtyDaysOfDrives();
    ASSERT_GT(records.size(), 50'000u);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> length(2, 1500);
    std::size_t groups = 0;
    for (std::size_t first = 0; first + 2 <= records.size(); ++groups) {
        const std::size_t count = std::min(length(random), records.size() - first);
        const std::span<const GpsData> group(records.data() + first, count);
        const auto built = buildTrip(group, {}, {}, 1);
        ASSERT_TRUE(built);
        const ReferenceTrip expected = referenceTrip(group);
        ASSERT_EQ(bitsOf(built->trip.distance), bitsOf(expected.distance)) << "records from " << first;
        ASSERT_EQ(built->trip.coordinates, thinCoordinates(expected.points)) << "records from " << first;
        first += count;
    }
    EXPECT_GT(groups, 50u);
}

// Trip after trip, the builder reuses what it worked out for the trips before: the distance of
// each trip is still the formula's to the last bit.
TEST(TripDistanceTest, TripAfterTripTheBuilderGivesTheFormulasDistancesToTheLastBit)
{
    const std::vector<GpsData> records = sixtyDaysOfDrives();
    std::vector<Trip> trips;
    TripBuilder builder(1, [&trips](const Trip& trip) { trips.push_back(trip); });
    for (std::uint32_t i = 0; i < records.size(); ++i)
        builder.addRecord(records[i], {0, 0, 0, i});
    builder.finishTrip();
    ASSERT_GT(trips.size(), 100u);
    for (const Trip& trip : trips) {
        const std::uint32_t first = trip.startPosition.recordTag;
        const std::span<const GpsData> group(records.data() + first, trip.endPosition.recordTag - first + 1);
        ASSERT_EQ(bitsOf(trip.distance), bitsOf(referenceTrip(group).distance)) << "records from " << first;
    }
}

}  // namespace
}  // namespace kilvar
