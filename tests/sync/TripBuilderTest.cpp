/*
 * Tests how logged records become trips. joinsTrip decides whether a record continues the pending
 * group, distanceMiles measures each step, thinCoordinates reduces the points, and buildTrip turns
 * one group into a trip and says whether its distance is enough to accept it. Collected feeds
 * records through a TripBuilder with made-up positions and collects the trips it hands over. Only
 * accepted trips use up a trip number, and a group holds at most 10000 records.
 */
#include "sync/TripBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kilvar {
namespace {

// A record on the meridian 122° W, north of 45° by the given minutes of latitude (one minute is
// about 1.15 miles), on 7 March 2013.
GpsData recordAt(int hour, int minute, double northMinutes = 0, std::uint8_t carId = 1,
                 std::uint8_t type = Work, int second = 0)
{
    GpsData record;
    record.recordTag = 1;
    record.hour = static_cast<std::uint8_t>(hour);
    record.minute = static_cast<std::uint8_t>(minute);
    record.second = static_cast<std::uint8_t>(second);
    record.day = 7;
    record.month = 3;
    record.year = 13;
    // The offset is rounded to ten-thousandths of a minute, and every 600000 adds a degree: 61.5
    // minutes gives 615000, that is 46°1.5000'.
    const auto tenThousandths = static_cast<int>(northMinutes * 10000 + 0.5);
    record.latDegrees = static_cast<std::uint8_t>(45 + tenThousandths / 600000);
    record.latMinutes = static_cast<std::uint8_t>(tenThousandths / 10000 % 60);
    record.latMinuteFraction = static_cast<std::uint16_t>(tenThousandths % 10000);
    record.lonDegrees = 122;
    // The west flag is always set, with the type moved into its bits.
    record.flags = static_cast<std::uint8_t>(flagWest | (type << tripTypeShift));
    record.carId = carId;
    return record;
}

// One record per sector: index / 4 % 64 is the page and index / 256 + 1 the block, which starts at
// 1, and the tag is 1000 + index. For example 300 gives block 2, page 11, sector 0, tag 1300.
LogPosition positionOf(std::uint32_t index)
{
    return {1 + index / 256, static_cast<std::uint8_t>(index / 4 % 64), static_cast<std::uint8_t>(index % 4),
            1000 + index};
}

struct Collected {
    std::vector<Trip> trips;
    // Declared after trips so that the vector exists before the builder that writes into it; the
    // lambda captures this, so a Collected must stay where it was built.
    TripBuilder builder;

    explicit Collected(std::int32_t firstNumber = 1)
        : builder(firstNumber, [this](const Trip& trip) { trips.push_back(trip); })
    {}

    void feed(const std::vector<GpsData>& records)
    {
        for (std::size_t i = 0; i < records.size(); ++i) {
            builder.addRecord(records[i], positionOf(static_cast<std::uint32_t>(i)));
        }
        // Hands over the last group, which no later record would close.
        builder.finishTrip();
    }
};

TEST(TripBuilderTest, JoiningLooksAtTheLastTwoRecordsCarAndType)
{
    struct Case {
        const char* name;
        std::vector<GpsData> pending;
        GpsData record;
        bool joins;
    };
    // A record joins when it is under ten minutes, either way, from the last record or the one
    // before it, and has the same car and type. Take 8:01 after 8:00, 8:09 and 8:18: it is 17
    // minutes from 8:18 but 8 from 8:09, so it joins. 7:59 is 10 minutes from 8:09 and 19 from
    // 8:18, so it does not.
    const Case cases[] = {
        {"nine minutes", {recordAt(8, 0)}, recordAt(8, 9), true},
        {"ten minutes", {recordAt(8, 0)}, recordAt(8, 10), false},
        {"seconds do not count", {recordAt(8, 0, 0, 1, Work, 0)}, recordAt(8, 10, 0, 1, Work, 1), false},
        {"stray stamp near the one before the last",
         {recordAt(8, 0), recordAt(8, 9), recordAt(8, 18)},
         recordAt(8, 1),
         true},
        {"ten from both", {recordAt(8, 0), recordAt(8, 9), recordAt(8, 18)}, recordAt(7, 59), false},
        {"near the one before the last of two", {recordAt(8, 0), recordAt(8, 9)}, recordAt(7, 59), true},
        {"new car", {recordAt(8, 0, 0, 2)}, recordAt(8, 1, 0, 3), false},
        {"new type", {recordAt(8, 0, 0, 1, Work)}, recordAt(8, 1, 0, 1, Personal), false},
        {"hidden is a type of its own",
         {recordAt(8, 0, 0, 1, Personal)},
         recordAt(8, 1, 0, 1, PersonalHidden),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(joinsTrip(c.pending, c.record), c.joins) << c.name;
    }

    GpsData nextMonth = recordAt(8, 0);
    nextMonth.month = 4;
    // The month is ignored, so April 8:00 joins March 8:00.
    EXPECT_TRUE(joinsTrip(std::vector{recordAt(8, 0)}, nextMonth)) << "month takes no part";
}

// Distances worked out apart from the code (haversine, earth radius 3963 miles, the logger's
// single-precision degree factor 0.017453292), to a millionth.
TEST(TripBuilderTest, DistanceOnTheSphere)
{
    struct Case {
        const char* name;
        GpsCoordinate from;
        GpsCoordinate to;
        double miles;
    };
    const Case cases[] = {
        {"one minute of latitude at 45 N", {45.0, -122.0}, {45.0 + 1 / 60.0, -122.0}, 1.152790},
        {"one degree of longitude on the equator", {0, 0}, {0, 1}, 69.167398},
        {"one degree of longitude at 45 N", {45, -122}, {45, -121}, 48.908426},
        {"Portland to Seattle", {45.5231, -122.6765}, {47.6062, -122.3321}, 145.010021},
        {"New York to London", {40.7128, -74.0060}, {51.5074, -0.1278}, 3464.886280},
        {"Sydney to San Francisco", {-33.8688, 151.2093}, {37.7749, -122.4194}, 7431.891249},
        {"half way round the equator", {0, 0}, {0, 180}, 12450.131568},
        {"the same point", {45.123456, -122.654321}, {45.123456, -122.654321}, 0},
    };
    for (const Case& c : cases) {
        // A relative tolerance of a millionth, plus 1e-9 so that the zero case still has some
        // room.
        EXPECT_NEAR(distanceMiles(c.from, c.to), c.miles, c.miles * 1e-6 + 1e-9) << c.name;
        EXPECT_NEAR(distanceMiles(c.to, c.from), c.miles, c.miles * 1e-6 + 1e-9) << c.name << ", back";
    }
    // Identical points give exactly zero, not just something near it.
    EXPECT_EQ(distanceMiles({45.123456, -122.654321}, {45.123456, -122.654321}), 0.0);
    // For these nearly equal points the cosine rounds to just above 1; the limit keeps the result
    // a number.
    EXPECT_LT(distanceMiles({10.0259, -122.3}, {10.0259, -122.299999999}), 1e-3);
}

TEST(TripBuilderTest, ThinningKeepsAtMost19PointsWithBothEnds)
{
    struct Case {
        int count;
        std::size_t kept;
    };
    // Up to 19 points are kept whole. The other counts fit a step of count / 10 plus the last
    // point: 39 gives step 3, that is indices 0 to 36 (13 points) plus 38, making 14.
    const Case cases[] = {{2, 2}, {10, 10}, {11, 11}, {19, 19}, {20, 11}, {29, 15}, {39, 14}, {1000, 11}};
    for (const Case& c : cases) {
        std::vector<GpsCoordinate> points;
        for (int i = 0; i < c.count; ++i) {
            points.push_back({static_cast<double>(i), 0});
        }
        const auto thinned = thinCoordinates(points);
        ASSERT_EQ(thinned.size(), c.kept) << c.count;
        EXPECT_EQ(thinned.front(), points.front()) << c.count;
        EXPECT_EQ(thinned.back(), points.back()) << c.count;
    }

    std::vector<GpsCoordinate> twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back({static_cast<double>(i), 0});
    }
    const std::vector<GpsCoordinate> expected = {{0, 0},  {2, 0},  {4, 0},  {6, 0},  {8, 0}, {10, 0},
                                                 {12, 0}, {14, 0}, {16, 0}, {18, 0}, {19, 0}};
    EXPECT_EQ(thinCoordinates(twenty), expected);
}

TEST(TripBuilderTest, BuildsTheTripOfAGroup)
{
    const std::vector<GpsData> records = {recordAt(8, 0, 0), recordAt(8, 1, 0.3), recordAt(8, 2, 0.6),
                                          recordAt(8, 3, 0.9)};
    const LogPosition start{1, 0, 1, 7};
    const LogPosition end{1, 0, 2, 9};
    // The start and end positions pass through unchanged, and 12 becomes the trip's id.
    const auto built = buildTrip(records, start, end, 12);
    ASSERT_TRUE(built);
    const Trip& trip = built->trip;
    EXPECT_TRUE(built->accepted);
    EXPECT_EQ(trip.id, 12);
    EXPECT_EQ(trip.carId, 1);
    EXPECT_EQ(trip.tripType, Work);
    EXPECT_EQ(trip.startTime, encodeDateTime(2013, 3, 7, 8, 0).value());
    EXPECT_EQ(trip.endTime, encodeDateTime(2013, 3, 7, 8, 3).value());
    EXPECT_EQ(trip.startPosition, start);
    EXPECT_EQ(trip.endPosition, end);
    // Three steps of 0.3' each: 0.9 × 1.15279 ≈ 1.0375 miles.
    EXPECT_NEAR(trip.distance, 0.9 * 1.15279, 1e-4);
    EXPECT_EQ(trip.coordinates.size(), 4u);
    EXPECT_TRUE(trip.startAddress.empty() && trip.endAddress.empty() && trip.comment.empty());

    // Fewer than two records build no trip at all.
    EXPECT_FALSE(buildTrip(std::vector{recordAt(8, 0)}, start, end, 1));
    EXPECT_FALSE(buildTrip(std::vector<GpsData>{}, start, end, 1));
}

TEST(TripBuilderTest, SmallIntermediateStepsAddNothingButTheLastAlwaysCounts)
{
    // 0.0001' of latitude is about 0.000115 miles: 0.01' is 0.0115 miles, under the minimum step.
    const std::vector<GpsData> records = {recordAt(8, 0, 0), recordAt(8, 0, 0.01), recordAt(8, 1, 0.025),
                                          recordAt(8, 1, 0.03), recordAt(8, 2, 0.031)};
    const auto built = buildTrip(records, {}, {}, 1);
    ASSERT_TRUE(built);
    const GpsCoordinate p0 = coordinateOf(records[0]);
    const GpsCoordinate p2 = coordinateOf(records[2]);
    const GpsCoordinate p4 = coordinateOf(records[4]);
    // 0.031' of latitude along one meridian: 3963 miles x 0.031 / 60 x 0.017453292. The law of
    // cosines loses a few digits on steps this short.
    EXPECT_NEAR(built->trip.distance, 0.0357365, 1e-6);
    // The distance runs from the last kept point. p1 is 0.01' (0.0115 miles) from p0 and is
    // dropped. p2 is 0.025' (about 0.029 miles) away and is kept. p3 is only 0.005' beyond p2 and
    // is dropped, while the last point p4 is kept and measured from p2, so the whole 0.031'
    // counts.
    EXPECT_EQ(built->trip.coordinates, (std::vector{p0, p2, p4}));
}

TEST(TripBuilderTest, AcceptsFromZeroPointFourNineMiles)
{
    struct Case {
        double northMinutes;  // of the second record
        bool accepted;
    };
    // 0.4250' is 0.48993 miles and would show as 0.5; 0.4251' is 0.49005 miles.
    const Case cases[] = {{0, false}, {0.4242, false}, {0.4250, false}, {0.4251, true}, {0.5, true}};
    for (const Case& c : cases) {
        const auto built =
            buildTrip(std::vector{recordAt(8, 0, 0), recordAt(8, 1, c.northMinutes)}, {}, {}, 1);
        // A trip is built even when its distance is too short; only accepted tells them apart.
        ASSERT_TRUE(built);
        EXPECT_EQ(built->accepted, c.accepted) << built->trip.distance;
    }
    // The limit is 0.49 miles, inclusive.
    EXPECT_FALSE(isAcceptedDistance(0.489));
    EXPECT_TRUE(isAcceptedDistance(0.49));
}

TEST(TripBuilderTest, SplitsWhereCarOrTypeChanges)
{
    struct Case {
        const char* name;
        std::uint8_t secondCar;
        std::uint8_t secondType;
    };
    const Case cases[] = {{"car 2 to 3", 3, Work}, {"work to personal", 2, Personal}};
    for (const Case& c : cases) {
        Collected collected;
        collected.feed({recordAt(8, 0, 0, 2, Work), recordAt(8, 1, 1, 2, Work),
                        recordAt(8, 2, 2, c.secondCar, c.secondType),
                        recordAt(8, 3, 3, c.secondCar, c.secondType)});
        ASSERT_EQ(collected.trips.size(), 2u) << c.name;
        // The first trip ends at index 1, and the second starts with the record whose car or type
        // changed.
        EXPECT_EQ(collected.trips[0].endPosition, positionOf(1)) << c.name;
        EXPECT_EQ(collected.trips[1].startPosition, positionOf(2)) << c.name;
        EXPECT_EQ(collected.trips[1].carId, c.secondCar) << c.name;
        EXPECT_EQ(collected.trips[1].tripType, c.secondType) << c.name;
    }
}

TEST(TripBuilderTest, StrayTimeStampStaysInTheTrip)
{
    Collected collected;
    collected.feed({recordAt(8, 0, 0), recordAt(8, 9, 1), recordAt(8, 18, 2), recordAt(8, 1, 3)});
    ASSERT_EQ(collected.trips.size(), 1u);
    // The end time is that of the last record, even though 8:18 came earlier.
    EXPECT_EQ(collected.trips[0].endTime, encodeDateTime(2013, 3, 7, 8, 1).value());
    EXPECT_EQ(collected.trips[0].endPosition, positionOf(3));
}

TEST(TripBuilderTest, TenMinutesApartMakeTwoSingleRecordsAndNoTrip)
{
    Collected collected(4);
    collected.feed({recordAt(8, 0, 0), recordAt(8, 10, 5)});
    // Each record is a group of one, and no number is used up.
    EXPECT_TRUE(collected.trips.empty());
    EXPECT_EQ(collected.builder.nextTripNumber(), 4);
}

TEST(TripBuilderTest, RejectedGroupBetweenTripsLeavesNoGapInNumbers)
{
    Collected collected(5);
    // The 9:00 group is rejected, and 10:00 and 10:30 are 30 minutes apart, so each is a group of
    // one.
    collected.feed({recordAt(8, 0, 0), recordAt(8, 5, 1),      // accepted
                    recordAt(9, 0, 1), recordAt(9, 5, 1.1),    // 0.115 miles: rejected
                    recordAt(10, 0, 1), recordAt(10, 30, 2),   // two single records
                    recordAt(11, 0, 2), recordAt(11, 5, 3)});  // accepted
    ASSERT_EQ(collected.trips.size(), 2u);
    EXPECT_EQ(collected.trips[0].id, 5);
    // Numbering continues from 5 to 6 even though the rejected group and the single records come
    // between.
    EXPECT_EQ(collected.trips[1].id, 6);
    // Index 6 is the 11:00 record.
    EXPECT_EQ(collected.trips[1].startPosition, positionOf(6));
    EXPECT_EQ(collected.builder.nextTripNumber(), 7);
}

TEST(TripBuilderTest, TenThousandRecordsMakeATripAndTheNextOneStartsAnother)
{
    std::vector<GpsData> records;
    for (int i = 0; i < 10'002; ++i) {
        // 3 seconds apart, moving north 0.001' (0.00115 miles) each time.
        const int seconds = i * 3;
        // 10002 records at 3 seconds each span from 6:00 to about 14:20.
        records.push_back(recordAt(6 + seconds / 3600, seconds / 60 % 60, i * 0.001, 1, Work, seconds % 60));
    }
    // The last record moves north by a whole minute, about 1.15 miles, so the two-record second
    // trip passes 0.49 miles.
    records.back().latMinutes =
        static_cast<std::uint8_t>(records.back().latMinutes + 1);  // long enough to keep
    Collected collected;
    collected.feed(records);
    ASSERT_EQ(collected.trips.size(), 2u);
    EXPECT_EQ(collected.trips[0].startPosition, positionOf(0));
    // A group is closed after 10000 records even though the next record would join it.
    EXPECT_EQ(collected.trips[0].endPosition, positionOf(9'999));
    // 9999 steps of 0.001' add up to 9.999' of latitude.
    EXPECT_NEAR(collected.trips[0].distance, 9.999 * 1.15279, 0.01);
    EXPECT_EQ(collected.trips[1].startPosition, positionOf(10'000));
    EXPECT_EQ(collected.trips[1].endPosition, positionOf(10'001));
}

}  // namespace
}  // namespace kilvar
