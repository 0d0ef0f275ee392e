/*
 * Checks how the detail-trips view lists trips: the map from a time-zone entry to an hour offset,
 * the filter on trip type and on local start and end days, and the two ways to fill a grid.
 * fillRun lists every trip, while fillGrid lists only the trips that pass a filter. A grid row
 * keeps the store index and id of its trip, and its cells are read from the trip list at call
 * time, so a row whose index is out of range or whose trip id changed gives empty cells and no map
 * link. The last tests cover the run's date range, the rules applied when a picker closes, and
 * copying a filter or range to the report settings.
 */
#include "views/DetailTrips.h"

#include "views/MapLinks.h"

#include <gtest/gtest.h>

namespace kilvar {
namespace {

constexpr std::string_view service = "http://maps.test";
// Entries of the time-zone list: entry 12 is UTC and entry 13 is one hour ahead, as
// OffsetOfTheTimeZoneEntry expects.
constexpr int utcPlusOne = 13;
constexpr int utcIndex = 12;

DateTime at(int month, int day, int hour, int minute = 0)
{
    return *encodeDateTime(2013, month, day, hour, minute);
}

// Midnight UTC of the given day, used for picker dates and date ranges.
DateTime day(int month, int dayOfMonth)
{
    return at(month, dayOfMonth, 0);
}

// Every trip made here belongs to car 2, covers 12.5 miles and runs 08:00 to 09:00 UTC on 4 March
// 2013. The two default points give both a start and an end for the coordinate fallback and the
// map link.
Trip makeTrip(std::int32_t id, std::uint8_t type,
              std::vector<GpsCoordinate> points = {{47.606209, -122.332071}, {47.620422, -122.349358}})
{
    Trip trip;
    trip.id = id;
    trip.carId = 2;
    trip.tripType = type;
    trip.distance = 12.5;
    trip.startTime = at(3, 4, 8);
    trip.endTime = at(3, 4, 9);
    trip.coordinates = std::move(points);
    return trip;
}

TEST(DetailTrips, OffsetOfTheTimeZoneEntry)
{
    // Entry k gives k minus 12 hours for entries 0 to 24, from -12 at entry 0 to +12 at entry 24.
    // Entries outside that span, such as 25, -1 or 99, give zero.
    const std::pair<int, double> cases[] = {{0, -12}, {4, -8}, {12, 0}, {13, 1},
                                            {24, 12}, {25, 0}, {-1, 0}, {99, 0}};
    for (const auto& [entry, hours] : cases)
        EXPECT_EQ(gmtOffsetHours(entry), hours) << entry;
}

TEST(DetailTrips, FilterRules)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        DateTime start;
        DateTime end;
        TripFilter filter;
        bool listed;
    };
    // TripFilter's fields go in this order: start picker, end picker, personal, work, time-zone
    // entry.
    const auto filter = [](DatePicker start, DatePicker end, bool personal, bool work, int offset) {
        return TripFilter{start, end, personal, work, offset};
    };
    const DatePicker off{};
    // Personal, PersonalHidden and type 3 all pass on the personal flag. Days compare in local
    // time: 23:30 UTC on 9 March is 00:30 on 10 March at +1, so the trip passes a start day of 10
    // March only at entry 13. The end day is exclusive and is tested against the local end, so a
    // trip ending 23:30 UTC on 9 March ends after midnight at +1 and is dropped. An unticked
    // picker sets no bound.
    const Case cases[] = {
        {"work with Work ticked", Work, at(3, 4, 8), at(3, 4, 9), filter(off, off, false, true, utcIndex),
         true},
        {"work with Work unticked", Work, at(3, 4, 8), at(3, 4, 9), filter(off, off, true, false, utcIndex),
         false},
        {"personal needs Personal", Personal, at(3, 4, 8), at(3, 4, 9),
         filter(off, off, false, true, utcIndex), false},
        {"hidden counts as personal", PersonalHidden, at(3, 4, 8), at(3, 4, 9),
         filter(off, off, true, false, utcIndex), true},
        {"type 3 counts as personal", 3, at(3, 4, 8), at(3, 4, 9), filter(off, off, true, false, utcIndex),
         true},
        {"start 23:30 UTC on 9 March is 00:30 on 10 March at +1", Work, at(3, 9, 23, 30), at(3, 10, 1),
         filter({day(3, 10), true}, off, true, true, utcPlusOne), true},
        {"the same trip in UTC starts the day before", Work, at(3, 9, 23, 30), at(3, 10, 1),
         filter({day(3, 10), true}, off, true, true, utcIndex), false},
        {"an unticked start picker does not count", Work, at(3, 1, 8), at(3, 1, 9),
         filter({day(3, 10), false}, off, true, true, utcIndex), true},
        {"end day is exclusive", Work, at(3, 10, 8), at(3, 10, 9),
         filter(off, {day(3, 10), true}, true, true, utcIndex), false},
        {"ending 23:59 the day before is listed", Work, at(3, 9, 22), at(3, 9, 23, 59),
         filter(off, {day(3, 10), true}, true, true, utcIndex), true},
        {"the end uses the local end", Work, at(3, 9, 22), at(3, 9, 23, 30),
         filter(off, {day(3, 10), true}, true, true, utcPlusOne), false},
    };
    for (const Case& c : cases) {
        Trip trip = makeTrip(1, c.type);
        trip.startTime = c.start;
        trip.endTime = c.end;
        EXPECT_EQ(passesFilter(trip, c.filter), c.listed) << c.name;
    }
}

class DetailTripsFill : public ::testing::Test {
protected:
    // Holds five trips: a work trip, a personal trip with a stored start address, a hidden trip
    // with one, a work trip without points, and a personal trip with a single point and a comment.
    void SetUp() override
    {
        trips.push_back(makeTrip(1, Work));
        trips.push_back(makeTrip(2, Personal));
        trips.back().startAddress = "Pike Place Market/ Seattle";
        trips.push_back(makeTrip(3, PersonalHidden));
        trips.back().startAddress = "Somewhere private";
        trips.push_back(makeTrip(4, Work, {}));
        trips.push_back(makeTrip(5, Personal, {{1, 2}}));
        trips.back().comment = "dentist";
    }

    std::vector<Trip> trips;
};

TEST_F(DetailTripsFill, RunListsEveryTripWithCoordinatesForMissingAddresses)
{
    // fillRun ignores type and dates, so row k lists trip k. Cells without a stored address fall
    // back to the point's coordinates with six decimals.
    const DetailTripsGrid grid = fillRun(trips, utcPlusOne, service);
    ASSERT_EQ(grid.size(), trips.size());
    for (std::size_t k = 0; k < grid.size(); ++k) {
        EXPECT_EQ(grid.rows[k].storeIndex, k);
        EXPECT_EQ(grid.rows[k].id, trips[k].id);
    }
    EXPECT_EQ(grid.addressText(0, AddressField::start, trips), "47.606209, -122.332071");
    EXPECT_EQ(grid.addressText(0, AddressField::end, trips), "47.620422, -122.349358");
    EXPECT_EQ(grid.mapLink(0, trips), buildMapLink(trips[0].coordinates, service));
    EXPECT_TRUE(grid.rows[0].work);
    // Local times shift by the entry's offset, so 08:00 to 09:00 UTC at +1 becomes 09:00 to 10:00.
    EXPECT_EQ(grid.localTimes(0, trips), (DateRange{at(3, 4, 9), at(3, 4, 10)}));
    EXPECT_EQ(grid.addressText(1, AddressField::start, trips), "Pike Place Market/ Seattle");
    EXPECT_EQ(grid.addressText(1, AddressField::end, trips), "47.620422, -122.349358");
    // PersonalHidden: no places, not even the stored ones, and no link.
    EXPECT_TRUE(grid.rows[2].hidden);
    EXPECT_EQ(grid.addressText(2, AddressField::start, trips), "");
    EXPECT_EQ(grid.addressText(2, AddressField::end, trips), "");
    EXPECT_EQ(grid.mapLink(2, trips), "");
    // Without points: empty cells and no link; one point: coordinates but no route.
    EXPECT_EQ(grid.addressText(3, AddressField::start, trips), "");
    EXPECT_EQ(grid.mapLink(3, trips), "");
    // The single point serves as both start and end.
    EXPECT_EQ(grid.addressText(4, AddressField::start, trips), "1.000000, 2.000000");
    EXPECT_EQ(grid.addressText(4, AddressField::end, trips), "1.000000, 2.000000");
    EXPECT_EQ(grid.mapLink(4, trips), "");
    EXPECT_EQ(grid.commentText(4, trips), "dentist");
}

TEST_F(DetailTripsFill, GridShowsStoredAddressesOfTheTripsThatPass)
{
    TripFilter filter;
    filter.work = false;
    // With work off, trips 1, 2 and 4 pass: the Personal trip, the PersonalHidden trip and the
    // one-point Personal trip. The work trips 0 and 3 drop out, and listedTrips gives the same
    // store indexes as the rows.
    const DetailTripsGrid grid = fillGrid(trips, filter, service);
    ASSERT_EQ(grid.size(), 3U);
    const std::size_t expected[] = {1, 2, 4};
    EXPECT_EQ(listedTrips(trips, filter), std::vector<std::size_t>(std::begin(expected), std::end(expected)));
    for (std::size_t k = 0; k < grid.size(); ++k) {
        EXPECT_EQ(grid.rows[k].storeIndex, expected[k]);
        EXPECT_FALSE(grid.rows[k].work);
        EXPECT_EQ(grid.mapLink(k, trips),
                  grid.rows[k].hidden ? "" : buildMapLink(trips[expected[k]].coordinates, service));
    }
    EXPECT_EQ(grid.addressText(0, AddressField::start, trips), "Pike Place Market/ Seattle");
    // Unlike fillRun, fillGrid shows only stored addresses, so an end without one stays empty
    // though the trip has points.
    EXPECT_EQ(grid.addressText(0, AddressField::end, trips), "");
    EXPECT_EQ(grid.addressText(1, AddressField::start, trips), "");
    EXPECT_EQ(grid.addressText(1, AddressField::end, trips), "");
}

TEST_F(DetailTripsFill, CellsShowTheStoresTripsAsTheyAreNow)
{
    TripFilter filter;
    filter.work = false;
    const DetailTripsGrid grid = fillGrid(trips, filter, service);
    // Row 2 lists store index 4. Store index 0 is a work trip that is not listed, so it has no
    // row.
    EXPECT_EQ(grid.recordOfStoreIndex(4), 2U);
    EXPECT_EQ(grid.recordOfStoreIndex(0), std::nullopt);
    // An address found after the fill shows in the row listing the trip.
    trips[4].endAddress = "Main Street";
    trips[4].comment = "later";
    EXPECT_EQ(grid.addressText(2, AddressField::end, trips), "Main Street");
    EXPECT_EQ(grid.commentText(2, trips), "later");
    // A list that no longer holds the record's trip at its place gives empty cells.
    trips[4].id = 99;
    // tripOf checks the trip's id as well as the store index, so changing the id at the same place
    // is enough to lose the row's trip.
    EXPECT_EQ(grid.tripOf(2, trips), nullptr);
    EXPECT_EQ(grid.addressText(2, AddressField::end, trips), "");
    EXPECT_EQ(grid.commentText(2, trips), "");
    // Row 0 points at store index 1, which is past the end of a one-trip span; row 3 is past the
    // grid's three rows.
    EXPECT_EQ(grid.tripOf(0, std::span<const Trip>(trips).first(1)), nullptr);
    EXPECT_EQ(grid.tripOf(3, trips), nullptr);
}

// A link is built when asked for, from the list the grid was filled from: a list that no longer
// holds the record's trip at its place gives none rather than another trip's route.
TEST(DetailTrips, MapLinksComeFromTheTripsWhenAskedFor)
{
    std::vector<Trip> trips;
    // 12000 trips make rows 0 to 11999.
    for (std::int32_t id = 1; id <= 12000; ++id)
        trips.push_back(makeTrip(id, Work));
    const DetailTripsGrid grid = fillRun(trips, utcIndex, service);
    EXPECT_EQ(grid.mapLink(11999, trips), buildMapLink(trips.back().coordinates, service));
    // Row 12000 does not exist, and the first 100 trips lack store index 11999. Dropping the first
    // trip shifts the ids by one, so row 5 finds id 7 at index 5 instead of id 6 and gives no
    // link.
    EXPECT_EQ(grid.mapLink(12000, trips), "");
    EXPECT_EQ(grid.mapLink(11999, std::span(trips).first(100)), "");
    std::vector<Trip> reloaded(trips.begin() + 1, trips.end());
    EXPECT_EQ(grid.mapLink(5, reloaded), "");
}

TEST(DetailTrips, RunRangeCoversEveryTrip)
{
    std::vector<Trip> trips{makeTrip(1, Work), makeTrip(2, Work)};
    trips[0].startTime = at(3, 9, 23, 30);
    trips[0].endTime = at(3, 10, 1);
    trips[1].startTime = at(4, 2, 22);
    trips[1].endTime = at(4, 2, 23, 30);
    // An empty list has no range.
    EXPECT_EQ(runDateRange({}, utcIndex), std::nullopt);
    // The range runs from the first trip's local start day to the day after the last trip's local
    // end day, because end days are exclusive. In UTC that is 9 March to 3 April. At +1 it is 10
    // March to 4 April, since both times move past midnight.
    EXPECT_EQ(runDateRange(trips, utcIndex), (DateRange{day(3, 9), day(4, 3)}));
    EXPECT_EQ(runDateRange(trips, utcPlusOne), (DateRange{day(3, 10), day(4, 4)}));
    const DateRange range = *runDateRange(trips, utcPlusOne);
    const TripFilter filter{{range.start, true}, {range.end, true}, true, true, utcPlusOne};
    // Ticking both pickers on that range must keep every trip listed.
    for (const Trip& trip : trips)
        EXPECT_TRUE(passesFilter(trip, filter));
}

TEST(DetailTrips, ClosingAPickerKeepsTheEndAfterTheStart)
{
    struct Case {
        const char* name;
        bool endPicker;
        DatePicker start, end;
        DatePicker startAfter, endAfter;
    };
    // Closing the end picker on or before the start moves the start to the day before the end.
    // Closing the start picker on or after the end moves the end to the day after the start. The
    // ticked flags stay as they were, and a range in order is untouched. For example, with a start
    // of 7 May and the end closed at 5 May, the start becomes 4 May.
    const Case cases[] = {
        {"end closed before the start moves the start",
         true,
         {day(5, 7), true},
         {day(5, 5), false},
         {day(5, 4), true},
         {day(5, 5), false}},
        {"end closed on the start moves the start",
         true,
         {day(5, 5), false},
         {day(5, 5), true},
         {day(5, 4), false},
         {day(5, 5), true}},
        {"start closed on the end moves the end",
         false,
         {day(5, 9), false},
         {day(5, 5), true},
         {day(5, 9), false},
         {day(5, 10), true}},
        {"a range in order stays",
         false,
         {day(5, 1), true},
         {day(5, 5), true},
         {day(5, 1), true},
         {day(5, 5), true}},
    };
    for (const Case& c : cases) {
        DatePicker start = c.start;
        DatePicker end = c.end;
        (c.endPicker ? endPickerClosed : startPickerClosed)(start, end);
        EXPECT_EQ(start, c.startAfter) << c.name;
        EXPECT_EQ(end, c.endAfter) << c.name;
    }
}

TEST(DetailTrips, FilterGoesToTheReportSettings)
{
    ReportFilter report;
    report.businessStartDate = day(6, 1);
    const TripFilter filter{{day(3, 10), true}, {day(4, 1), false}, true, false, 7};
    // The pickers, flags and entry go across as they are. Here the business start, 1 June, is
    // replaced by the ticked start day, 10 March, and the latest business start takes that day
    // too.
    copyFilterToReport(filter, report);
    EXPECT_EQ(report.startReportDate, filter.start);
    EXPECT_EQ(report.endReportDate, filter.end);
    EXPECT_EQ(report.businessStartDate, day(3, 10));
    EXPECT_EQ(report.businessStartLatest, day(3, 10));
    EXPECT_FALSE(report.showWorkTrips);
    EXPECT_TRUE(report.showPersonalTrips);
    EXPECT_EQ(report.gmtOffsetReport, 7);

    report.businessStartDate = day(1, 2);
    // A run range goes in as two unticked pickers. The business start, 2 January, already lies
    // before the range and stays, while the latest business start takes the range's first day.
    copyRunRangeToReport({day(2, 1), day(2, 20)}, report);
    EXPECT_EQ(report.startReportDate, (DatePicker{day(2, 1), false}));
    EXPECT_EQ(report.endReportDate, (DatePicker{day(2, 20), false}));
    EXPECT_EQ(report.businessStartDate, day(1, 2));
    EXPECT_EQ(report.businessStartLatest, day(2, 1));
}

}  // namespace
}  // namespace kilvar
