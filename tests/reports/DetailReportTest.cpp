/*
 * Tests buildDetailReport through detailOf, which supplies default date and number formats, over
 * three trips from the report fixtures. It checks one row per counted trip in the chosen order,
 * followed by a total row. It also covers the filters on trip kind and report dates, and the km
 * conversion of both rows and total.
 */
#include "reports/DetailReport.h"
#include "tests/reports/ReportFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace kilvar {
namespace {

using test::day;
using test::reportTrip;
using test::utcReportSettings;

DetailReport detailOf(const std::vector<Trip>& trips, const ReportSettings& settings, bool descending = true)
{
    // The default LocalDateTimeFormat and NumberFormat give the month/day/year times and the
    // "1,234.6" grouping that the expected strings spell out.
    return buildDetailReport(trips, settings, descending, LocalDateTimeFormat{}, NumberFormat{});
}

std::vector<Trip> threeTrips()
{
    // As the expectations read them, reportTrip's arguments are the id, car, work flag, miles and
    // start. The expected end times fall one hour after each start.
    Trip third = reportTrip(3, 2, false, 1234.56, day(2013, 3, 4, 8, 15));
    third.startAddress = "1 Harbour Road";
    third.endAddress = "2 Mill Lane";
    third.comment = "site visit";
    return {reportTrip(1, 1, true, 10, day(2013, 3, 2)), reportTrip(2, 1, false, 2.25, day(2013, 3, 3, 13)),
            third};
}

TEST(DetailReport, OneRowPerCountedTripNewestFirstThenTheTotal)
{
    const DetailReport report = detailOf(threeTrips(), utcReportSettings());
    EXPECT_EQ(report.distanceCaption, "Miles");
    EXPECT_EQ(report.tripCount, 3u);
    ASSERT_EQ(report.rows.size(), 4u);
    const DetailReportRow& newest = report.rows[0];
    EXPECT_EQ(newest.no, 3);
    EXPECT_EQ(newest.carId, 2);
    EXPECT_FALSE(newest.work);
    // 1234.56 is shown to one decimal with a thousands separator.
    EXPECT_EQ(newest.distance, "1,234.6");
    EXPECT_EQ(newest.startDateTime, "3/4/2013 8:15:00 AM");
    EXPECT_EQ(newest.endDateTime, "3/4/2013 9:15:00 AM");
    EXPECT_EQ(newest.startAddress, "1 Harbour Road");
    EXPECT_EQ(newest.endAddress, "2 Mill Lane");
    EXPECT_EQ(newest.comment, "site visit");
    EXPECT_TRUE(report.rows[2].work);
    EXPECT_EQ(report.rows[2].carId, 1);
    EXPECT_EQ(report.rows[2].startDateTime, "3/2/2013");  // exactly midnight: the date alone

    const DetailReportRow& total = report.rows[3];
    EXPECT_TRUE(total.total);
    // In descending order the total row's number is 0.
    EXPECT_EQ(total.no, 0);
    EXPECT_FALSE(total.work);
    EXPECT_EQ(total.distance, "1246");  // 1246.81 miles, whole, no separator
    EXPECT_EQ(total.startDateTime, "TOTAL");
    EXPECT_EQ(total.endDateTime, "");
}

TEST(DetailReport, AscendingOrderGivesTheTotalTheStoreCountPlusOne)
{
    std::vector<Trip> trips = threeTrips();
    ReportSettings settings = utcReportSettings();
    settings.filter.showWorkTrips = false;  // two of the three counted
    const DetailReport report = detailOf(trips, settings, false);
    ASSERT_EQ(report.rows.size(), 3u);
    // With work trips hidden, trip 1 drops out and the rows keep the trip ids 2 and 3. The total's
    // 4 is the three trips passed in plus one, not the two counted plus one.
    EXPECT_EQ(report.rows[0].no, 2);
    EXPECT_EQ(report.rows[1].no, 3);
    EXPECT_EQ(report.rows[2].no, 4);
    EXPECT_TRUE(report.rows[2].total);
}

// The total is the miles' sum converted, then cut to whole km: the fraction of a mile counts.
TEST(DetailReport, KmReportShowsTheDistanceAndTheTotalInKm)
{
    struct Case {
        double miles;
        const char* distance;
        const char* total;
    };
    // 10.9 miles are 17.54 km; the whole miles alone would give 16.
    const Case cases[] = {{10, "16.1", "16"}, {10.9, "17.5", "17"}};
    ReportSettings settings = utcReportSettings();
    settings.unit = ReportUnit::km;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.miles);
        // 10 miles × 1.609344 = 16.09 km, shown to one decimal as 16.1 on the trip row and cut to
        // 16 on the total.
        const DetailReport report = detailOf({reportTrip(1, 1, true, c.miles, day(2013, 3, 2, 9))}, settings);
        EXPECT_EQ(report.distanceCaption, "Km");
        ASSERT_EQ(report.rows.size(), 2u);
        EXPECT_EQ(report.rows[0].distance, c.distance);
        EXPECT_EQ(report.rows[1].distance, c.total);
    }
}

TEST(DetailReport, LeavesOutTripsOfUnshownKindsAndOutsideTheTickedDates)
{
    ReportSettings settings = utcReportSettings();
    // Trip 2, at 13:00 on 3/3, is inside the range. Trip 3, at 8:15 on 3/4, is left out, so an end
    // date of 3/4 at midnight does not take in that morning. Trip 1, on 3/2, is before the start.
    settings.filter.startReportDate = {day(2013, 3, 3), true};
    settings.filter.endReportDate = {day(2013, 3, 4), true};
    const DetailReport dated = detailOf(threeTrips(), settings);
    ASSERT_EQ(dated.tripCount, 1u);
    EXPECT_EQ(dated.rows[0].no, 2);

    settings = utcReportSettings();
    settings.filter.showPersonalTrips = false;
    const DetailReport work = detailOf(threeTrips(), settings);
    ASSERT_EQ(work.tripCount, 1u);
    EXPECT_EQ(work.rows[0].no, 1);
    // A whole-mile total shows without decimals: 10 miles gives "10".
    EXPECT_EQ(work.rows[1].distance, "10");
}

TEST(DetailReport, NothingCountedLeavesTheTotalRowAlone)
{
    ReportSettings settings = utcReportSettings();
    settings.filter.startReportDate = {day(2014, 1, 1), true};
    const DetailReport report = detailOf(threeTrips(), settings);
    EXPECT_EQ(report.tripCount, 0u);
    // With no trip counted only the total row remains, and its distance is "0" rather than empty.
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].distance, "0");
}

}  // namespace
}  // namespace kilvar
