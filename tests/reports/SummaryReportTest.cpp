/*
 * Checks the summary report in two steps: buildSummaryData totals each car's work and personal
 * miles and works out the estimated miles, then fillSummaryGrid turns that build into captioned,
 * formatted rows and column visibility. Estimates come either from filling the days between the
 * business start and the first trip at the logged daily rate, or from sharing the odometer miles
 * beyond the logged ones in the logged work/personal ratio. Further tests cover the odometer grid
 * helpers that read, parse and pair car text with end readings, and the dates and parameter text a
 * report names. Every build here uses the fixture's January report in UTC.
 */
#include "reports/SummaryReport.h"
#include "tests/reports/ReportFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kilvar {
namespace {

using test::day;
using test::reportTrip;
using test::utcReportSettings;

// Car fields in order: id, make, model, VIN, starting reading, then useMiles; 0 pairs with "Mile"
// rows and 1 with "Km" rows in the odometer grid.
const Car milesCar{1, "FORD", "FOCUS", "1FAFP34N55W000001", 1000, 0};
const Car kmCar{2, "SKODA", "OCTAVIA", "TMBJF41U0X1234567", 5000, 1};

// Maps each label row's Make cell (the label) to its Total cell; a repeated label keeps the last
// value.
std::map<std::string, std::string> labels(const SummaryGrid& grid)
{
    std::map<std::string, std::string> values;
    for (const SummaryGridRow& row : grid.rows)
        if (row.kind == SummaryGridRow::Kind::label)
            values[row.cells[summaryMake]] = row.cells[summaryTotal];
    return values;
}

// Points into the grid, which must outlive the rows.
std::vector<const SummaryGridRow*> carRows(const SummaryGrid& grid)
{
    std::vector<const SummaryGridRow*> rows;
    for (const SummaryGridRow& row : grid.rows)
        if (row.kind == SummaryGridRow::Kind::car)
            rows.push_back(&row);
    return rows;
}
// A temporary grid binds to this deleted overload, so a call that would return pointers into a
// destroyed grid fails to compile.
std::vector<const SummaryGridRow*> carRows(const SummaryGrid&& grid) = delete;

SummaryBuild buildOf(const std::vector<Trip>& trips, const std::vector<Car>& cars,
                     const std::vector<OdometerReading>& odometer, const ReportSettings& settings)
{
    return buildSummaryData(trips, cars, odometer, settings);
}

SummaryGrid summaryOf(const std::vector<Trip>& trips, const std::vector<Car>& cars,
                      const std::vector<OdometerReading>& odometer, const ReportSettings& settings)
{
    // The default NumberFormat gives one decimal and comma thousands, as in "1,609.3".
    return fillSummaryGrid(buildOf(trips, cars, odometer, settings), settings, NumberFormat{});
}

// Five work trips of 20 miles from 11 January.
std::vector<Trip> januaryWork()
{
    std::vector<Trip> trips;
    for (int i = 0; i < 5; ++i)
        trips.push_back(reportTrip(i + 1, 1, true, 20, day(2013, 1, 11 + i, 9)));
    return trips;
}

// The business start (1 January) is ten days before the first trip; the logged days run from 11
// January to the 31 January end, so 100 logged miles over 20 days give 5 miles a day.
TEST(SummaryReport, FillsTheDaysBeforeTheFirstTripAtTheLoggedDailyRate)
{
    ReportSettings settings = utcReportSettings();
    settings.useMileEstimation = true;
    const SummaryBuild build = buildOf(januaryWork(), {milesCar}, {}, settings);
    EXPECT_DOUBLE_EQ(build.workEstimate, 50.0);  // 10 days x (100 miles / 20 days)
    EXPECT_DOUBLE_EQ(build.personalEstimate, 0.0);

    const auto values = labels(fillSummaryGrid(build, settings, NumberFormat{}));
    EXPECT_EQ(values.at("ACTUAL MILES"), "100.0");
    EXPECT_EQ(values.at("WORK ESTIMATED MILES"), "50.0");
    EXPECT_EQ(values.at("PERSONAL ESTIMATED MILES"), "0.0");
    // 100 actual plus 50 work and 0 personal estimated.
    EXPECT_EQ(values.at("GRAND TOTAL MILES"), "150.0");
}

// Without estimation only the actual total follows the car; with it, each estimate label and the
// grand total come after a blank row.
TEST(SummaryReport, EstimateRowsFollowInTheirOrderOnlyWithEstimation)
{
    ReportSettings settings = utcReportSettings();
    const SummaryGrid without = summaryOf(januaryWork(), {milesCar}, {}, settings);
    ASSERT_EQ(without.rows.size(), 3u);  // the car, an empty row, the actual total
    EXPECT_EQ(without.rows[1].kind, SummaryGridRow::Kind::blank);
    EXPECT_EQ(without.rows[2].cells[summaryMake], "ACTUAL MILES");

    settings.useMileEstimation = true;
    const SummaryGrid with = summaryOf(januaryWork(), {milesCar}, {}, settings);
    std::vector<std::string> order;
    for (const SummaryGridRow& row : with.rows)
        order.push_back(row.kind == SummaryGridRow::Kind::blank ? "" : row.cells[summaryMake]);
    EXPECT_EQ(order, (std::vector<std::string>{"FORD", "", "ACTUAL MILES", "", "WORK ESTIMATED MILES", "",
                                               "PERSONAL ESTIMATED MILES", "", "GRAND TOTAL MILES"}));
}

// The reading 1300 less the starting 1000 gives 300 miles; 200 are logged (150 work, 50 personal),
// so the 100 unlogged miles split 3:1 into 75 and 25.
TEST(SummaryReport, SharesTheOdometerMilesInTheLoggedRatio)
{
    ReportSettings settings = utcReportSettings();
    settings.filter.businessStartDate = day(2013, 1, 11);  // no days before the first trip
    const std::vector<Trip> trips{reportTrip(1, 1, true, 100, day(2013, 1, 11, 9)),
                                  reportTrip(2, 1, false, 50, day(2013, 1, 12, 9)),
                                  reportTrip(3, 1, true, 50, day(2013, 1, 13, 9))};
    // The car text must match odometerCarText of the car, here "1. FORD".
    const std::vector<OdometerReading> odometer{{"1. FORD", 1300, "Mile"}};
    const SummaryBuild build = buildOf(trips, {milesCar}, odometer, settings);
    EXPECT_DOUBLE_EQ(build.workEstimate, 75.0);
    EXPECT_DOUBLE_EQ(build.personalEstimate, 25.0);
}

TEST(SummaryReport, OdometerBelowTheLoggedMilesOrWithoutCountedMilesSharesNothing)
{
    ReportSettings settings = utcReportSettings();
    settings.filter.businessStartDate = day(2013, 1, 11);
    const std::vector<Trip> trips{reportTrip(1, 1, true, 100, day(2013, 1, 11, 9))};
    // 1050 less 1000 is 50 miles, below the 100 logged, so nothing is shared.
    EXPECT_DOUBLE_EQ(buildOf(trips, {milesCar}, {{"1. FORD", 1050, "Mile"}}, settings).workEstimate, 0.0);

    // The only trip left out by the report dates: a reading above the beginning mileage and no
    // counted miles gives no share (and no work estimate at all).
    settings.filter.startReportDate = {day(2013, 2, 1), true};
    const SummaryBuild none = buildOf(trips, {milesCar}, {{"1. FORD", 1300, "Mile"}}, settings);
    EXPECT_DOUBLE_EQ(none.workEstimate, 0.0);
    EXPECT_DOUBLE_EQ(none.personalEstimate, 0.0);
}

// Days are filled only between the business start and the first trip, and only while the first
// trip lies before the end date.
TEST(SummaryReport, NoDaysToFillWhenTheFirstTripIsOnTheEndDayOrAfterTheBusinessStart)
{
    ReportSettings settings = utcReportSettings();
    settings.filter.endReportDate.date = day(2013, 1, 11);  // first trip's day: no days after it
    EXPECT_DOUBLE_EQ(buildOf(januaryWork(), {milesCar}, {}, settings).workEstimate, 0.0);

    settings = utcReportSettings();
    settings.filter.businessStartDate = day(2013, 1, 21);  // ten days after the first trip
    EXPECT_DOUBLE_EQ(buildOf(januaryWork(), {milesCar}, {}, settings).workEstimate, 0.0);
}

struct OdometerCase {
    const char* name;
    Car car;
    // A reading of 0 stands for no end reading: the End cell is left empty.
    std::int64_t endReading;
    ReportUnit unit;
    const char* start;
    const char* end;
};

class SummaryOdometer : public ::testing::TestWithParam<OdometerCase> {};

TEST_P(SummaryOdometer, ShowsStartAndEndInTheReportUnit)
{
    const OdometerCase& c = GetParam();
    ReportSettings settings = utcReportSettings();
    settings.unit = c.unit;
    const std::vector<Trip> trips{reportTrip(1, c.car.id, true, 150, day(2013, 1, 11, 9)),
                                  reportTrip(2, c.car.id, false, 50, day(2013, 1, 12, 9))};
    // One odometer row per case, always written in miles, for the case's own car.
    const std::vector<OdometerReading> odometer{{odometerCarText(c.car), c.endReading, "Mile"}};
    const SummaryGrid grid = summaryOf(trips, {c.car}, odometer, settings);
    const auto rows = carRows(grid);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->cells[summaryStart], c.start);
    EXPECT_EQ(rows[0]->cells[summaryEnd], c.end);
}

// A km car shown in miles uses 0.621375 per km: 5000 gives 3106.875 and 5400 gives 3355.425, each
// truncated.
const OdometerCase odometerCases[] = {
    {"MilesCarInMiles", milesCar, 1300, ReportUnit::miles, "1000", "1300"},
    // truncate(1000 x 1.609334 + 0.99) and truncate(1300 x 1.609334 + 0.99)
    {"MilesCarInKm", milesCar, 1300, ReportUnit::km, "1610", "2093"},
    // truncate(100000 x 1.609334 + 0.99): a reading this large shows the factor's sixth decimal
    // (1.609344 would give 160935).
    {"MilesCarOfAHundredThousandMilesInKm", milesCar, 100000, ReportUnit::km, "1610", "160934"},
    // truncations of 3106.875 and 3355.425
    {"KmCarInMiles", kmCar, 5400, ReportUnit::miles, "3106", "3355"},
    {"KmCarInKmShowsItsOwnReadings", kmCar, 5400, ReportUnit::km, "5000", "5400"},
    // Without an end reading End stays empty: the logged miles (200) would read as a reading below
    // the start.
    {"NoEndReadingInMiles", milesCar, 0, ReportUnit::miles, "1000", ""},
    {"NoEndReadingInKm", milesCar, 0, ReportUnit::km, "1610", ""},
    {"NoEndReadingOfAKmCarInKm", kmCar, 0, ReportUnit::km, "5000", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SummaryOdometer, ::testing::ValuesIn(odometerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 10 miles x 1.609334 shows as 16.1, 1000 as 1,609.3 and their 1010 total as 1,625.4; labels and
// the Start and End captions switch to Km. The work estimate is 0 because the business start is
// the first trip's day.
TEST(SummaryReport, KmReportConvertsTheMilesAndTheLabels)
{
    ReportSettings settings = utcReportSettings();
    settings.unit = ReportUnit::km;
    settings.useMileEstimation = true;
    settings.filter.businessStartDate = day(2013, 1, 11);
    const std::vector<Trip> trips{reportTrip(1, 1, true, 10, day(2013, 1, 11, 9)),
                                  reportTrip(2, 1, false, 1000, day(2013, 1, 12, 9))};
    const SummaryGrid grid = summaryOf(trips, {milesCar}, {}, settings);
    EXPECT_EQ(grid.captions[summaryStart], "Start Km");
    EXPECT_EQ(grid.captions[summaryEnd], "End Km");
    const auto rows = carRows(grid);
    EXPECT_EQ(rows[0]->cells[summaryWork], "16.1");
    EXPECT_EQ(rows[0]->cells[summaryPersonal], "1,609.3");
    EXPECT_EQ(rows[0]->cells[summaryTotal], "1,625.4");
    const auto values = labels(grid);
    EXPECT_EQ(values.at("ACTUAL KM"), "1,625.4");
    EXPECT_EQ(values.at("WORK ESTIMATED KM"), "0.0");
    EXPECT_EQ(values.at("GRAND TOTAL KM"), "1,625.4");
    EXPECT_EQ(values.count("GRAND TOTAL MILES"), 0u);
}

// Only the 30 personal miles count; the work cells still read 0.0, while the work column, its
// estimate column and the work estimate label are hidden.
TEST(SummaryReport, OnlyPersonalTripsHideTheWorkColumnAndItsEstimate)
{
    ReportSettings settings = utcReportSettings();
    settings.useMileEstimation = true;
    settings.filter.showWorkTrips = false;
    std::vector<Trip> trips = januaryWork();
    trips.push_back(reportTrip(6, 1, false, 30, day(2013, 1, 16, 9)));
    const SummaryBuild build = buildOf(trips, {milesCar}, {}, settings);
    EXPECT_DOUBLE_EQ(build.workEstimate, 0.0);
    const SummaryGrid grid = fillSummaryGrid(build, settings, NumberFormat{});
    EXPECT_FALSE(grid.visible[summaryWork]);
    EXPECT_FALSE(grid.visible[summaryEstimatedWork]);
    EXPECT_TRUE(grid.visible[summaryPersonal]);
    const auto values = labels(grid);
    EXPECT_EQ(values.count("WORK ESTIMATED MILES"), 0u);
    EXPECT_EQ(values.at("ACTUAL MILES"), "30.0");
    EXPECT_EQ(carRows(grid)[0]->cells[summaryWork], "0.0");
}

// Without estimation the estimate columns keep their captions but stay hidden.
TEST(SummaryReport, EstimateColumnsStayHidden)
{
    const SummaryGrid grid = summaryOf(januaryWork(), {milesCar}, {}, utcReportSettings());
    EXPECT_EQ(grid.captions[summaryEstimatedPersonal], "Estimated Personal (mi)");
    EXPECT_EQ(grid.captions[summaryEstimatedWork], "Estimated Work (mi)");
    EXPECT_FALSE(grid.visible[summaryEstimatedPersonal]);
    EXPECT_FALSE(grid.visible[summaryEstimatedWork]);
    EXPECT_TRUE(grid.visible[summaryWork]);
    EXPECT_TRUE(grid.visible[summaryPersonal]);
}

// A start after every trip still gives one row per car that has trips, with all miles zero.
TEST(SummaryReport, StartDateAfterAllTripsKeepsEveryCarWithZeroMiles)
{
    ReportSettings settings = utcReportSettings();
    settings.filter.startReportDate = {day(2013, 3, 1), true};
    settings.filter.endReportDate = {day(2013, 3, 31), false};
    std::vector<Trip> trips = januaryWork();
    trips.push_back(reportTrip(6, 2, false, 30, day(2013, 1, 16, 9)));
    const SummaryGrid grid = summaryOf(trips, {milesCar, kmCar}, {}, settings);
    const auto rows = carRows(grid);
    ASSERT_EQ(rows.size(), 2u);
    for (const SummaryGridRow* row : rows) {
        EXPECT_EQ(row->cells[summaryPersonal], "0.0");
        EXPECT_EQ(row->cells[summaryWork], "0.0");
        EXPECT_EQ(row->cells[summaryTotal], "0.0");
    }
}

// 12, 13 and 14 January count, 3 x 20 = 60; the trip on the end day does not.
TEST(SummaryReport, ReportDatesCountTheStartDayAndNotTheEndDay)
{
    ReportSettings settings = utcReportSettings();
    settings.filter.startReportDate = {day(2013, 1, 12), true};
    settings.filter.endReportDate = {day(2013, 1, 15), true};
    // Trips on 11 (before), 12, 13, 14 and 15 (the end day) January.
    const SummaryGrid grid = summaryOf(januaryWork(), {milesCar}, {}, settings);
    const auto rows = carRows(grid);
    EXPECT_EQ(rows[0]->cells[summaryWork], "60.0");
}

// Time zone index 12 is UTC in the fixture and 13 is one hour ahead; only the shifted trip reaches
// the ticked 10 March start.
TEST(SummaryReport, ReportTimeZoneDecidesTheDay)
{
    ReportSettings settings = utcReportSettings();
    settings.filter.startReportDate = {day(2013, 3, 10), true};
    // 23:30 UTC on 9 March is 00:30 on 10 March at +1 hour (entry 13).
    const std::vector<Trip> trips{reportTrip(1, 1, true, 5, day(2013, 3, 9, 23, 30))};
    const SummaryGrid utc = summaryOf(trips, {milesCar}, {}, settings);
    EXPECT_EQ(carRows(utc)[0]->cells[summaryWork], "0.0");
    settings.filter.gmtOffsetReport = 13;
    const SummaryGrid plusOne = summaryOf(trips, {milesCar}, {}, settings);
    EXPECT_EQ(carRows(plusOne)[0]->cells[summaryWork], "5.0");
}

// Car 2's first trip (9:00) comes before car 1's (10:00), so its record comes first; each record
// sums only its own car's trips.
TEST(SummaryReport, CarsKeepTheOrderOfTheirFirstTrips)
{
    const std::vector<Trip> trips{
        reportTrip(1, 2, false, 1, day(2013, 1, 11, 9)), reportTrip(2, 1, true, 2, day(2013, 1, 11, 10)),
        reportTrip(3, 2, true, 4, day(2013, 1, 11, 11)), reportTrip(4, 1, false, 8, day(2013, 1, 11, 12))};
    const SummaryBuild build = buildOf(trips, {milesCar, kmCar}, {}, utcReportSettings());
    ASSERT_EQ(build.records.size(), 2u);
    EXPECT_EQ(build.records[0].carId, 2u);
    EXPECT_DOUBLE_EQ(build.records[0].workTotal, 4.0);
    EXPECT_DOUBLE_EQ(build.records[0].personalTotal, 1.0);
    EXPECT_EQ(build.records[1].carId, 1u);
    EXPECT_DOUBLE_EQ(build.records[1].workTotal, 2.0);
    EXPECT_DOUBLE_EQ(build.records[1].personalTotal, 8.0);
}

// A trip on car 9, absent from the car list, gives UNKNOWN texts and no end reading, even with a
// "9. UNKNOWN" odometer row; its 10 miles still count, 16.1 in km.
TEST(SummaryReport, CarMissingFromTheListIsUnknownAndItsMilesCount)
{
    ReportSettings settings = utcReportSettings();
    settings.unit = ReportUnit::km;
    const std::vector<Trip> trips{reportTrip(1, 9, true, 10, day(2013, 1, 11, 9))};
    const SummaryBuild build = buildOf(trips, {milesCar}, {{"9. UNKNOWN", 500, "Mile"}}, settings);
    const SummaryReportData& record = build.records.at(0);
    EXPECT_EQ(record.make, "UNKNOWN");
    EXPECT_EQ(record.model, "UNKNOWN");
    EXPECT_EQ(record.vin, "UNKNOWN");
    EXPECT_EQ(record.endOdometer, 0.0);
    EXPECT_FALSE(record.showOdometerInKm);
    const SummaryGrid grid = fillSummaryGrid(build, settings, NumberFormat{});
    EXPECT_EQ(carRows(grid)[0]->cells[summaryStart], "0");
    EXPECT_EQ(carRows(grid)[0]->cells[summaryEnd], "");
    EXPECT_EQ(labels(grid).at("ACTUAL KM"), "16.1");
}

// Tab-separated: a header of the visible captions, one line per car, and label rows of two cells;
// blank rows and hidden estimate columns are left out, and the car's empty End cell stays an empty
// field.
TEST(SummaryReport, TextForScriptsHasTheVisibleColumnsAndTheLabels)
{
    ReportSettings settings = utcReportSettings();
    settings.useMileEstimation = true;
    const SummaryGrid grid = summaryOf(januaryWork(), {milesCar}, {}, settings);
    EXPECT_EQ(grid.text(), "Id\tMake\tModel\tVin No.\tStart Miles\tEnd Miles\tPersonal\tWork\tTotal\n"
                           "1\tFORD\tFOCUS\t1FAFP34N55W000001\t1000\t\t0.0\t100.0\t100.0\n"
                           "ACTUAL MILES\t100.0\n"
                           "WORK ESTIMATED MILES\t50.0\n"
                           "PERSONAL ESTIMATED MILES\t0.0\n"
                           "GRAND TOTAL MILES\t150.0\n");
}

// Matching is exact and case-sensitive and takes the first matching row: the second "2. SKODA" row
// is ignored, and "1. FORD" reads its own empty cell as 0 rather than the "12. FORD" row.
TEST(OdometerGrid, EndReadingOfTheFirstRowWithTheExactCarText)
{
    const std::vector<OdometerReading> rows{{"1. FORD", std::nullopt, "Mile"},
                                        {"2. SKODA", 80467, "Km"},
                                        {"2. SKODA", 5, "Km"},
                                        {"12. FORD", 99, "Mile"}};
    EXPECT_EQ(lookupEndOdometer(rows, "2. SKODA"), 80467);
    EXPECT_EQ(lookupEndOdometer(rows, "1. FORD"), 0);  // empty cell
    EXPECT_EQ(lookupEndOdometer(rows, "2. skoda"), 0);
    EXPECT_EQ(lookupEndOdometer(rows, "3. FORD"), 0);
}

// odometerRowsOf pads the car rows to odometerGridRows with default rows. carsOfOdometerRows keeps
// rows of the form "id. make", skipping unparsable and empty rows; the make is all text after the
// first ". ", and "Km" gives useMiles 1 while "Mile" gives 0.
TEST(OdometerGrid, RowsFromTheCarListAndCarsFromTheRows)
{
    const std::vector<OdometerReading> rows = odometerRowsOf(std::vector<Car>{milesCar, kmCar});
    ASSERT_EQ(rows.size(), odometerGridRows);
    EXPECT_EQ(rows[0], (OdometerReading{"1. FORD", std::nullopt, "Mile"}));
    EXPECT_EQ(rows[1], (OdometerReading{"2. SKODA", std::nullopt, "Km"}));
    EXPECT_EQ(rows[2], OdometerReading{});

    const std::vector<Car> cars = carsOfOdometerRows(
        std::vector<OdometerReading>{{"2. FORD", 0, "Km"}, {"junk", 1, "Mile"}, {}, {"7. A. B", 3, "Mile"}});
    ASSERT_EQ(cars.size(), 2u);
    EXPECT_EQ(cars[0].id, 2);
    EXPECT_EQ(cars[0].make, "FORD");
    EXPECT_EQ(cars[0].useMiles, 1);
    EXPECT_EQ(cars[0].millage, 0u);
    EXPECT_EQ(cars[1].id, 7);
    EXPECT_EQ(cars[1].make, "A. B");
    EXPECT_EQ(cars[1].useMiles, 0);
}

// Without logger cars the cars come from the rows and the readings are dropped, so no estimate.
// With milesCar the rows are kept: 1300 less 1000 is 300, less 100 logged is 200, all work because
// only work is logged.
TEST(OdometerGrid, WithoutTheLoggersCarsTheRowsNameTheCarsAndTheirReadingsDoNotCount)
{
    const std::vector<OdometerReading> rows{{"1. FORD", 1300, "Mile"}, {}};
    const ReportCars offline = reportCars({}, rows);
    ASSERT_EQ(offline.cars.size(), 1u);
    EXPECT_EQ(offline.cars[0].make, "FORD");
    EXPECT_TRUE(offline.odometerRows.empty());
    const std::vector<Trip> trips{reportTrip(1, 1, true, 100, day(2013, 1, 11, 9))};
    ReportSettings settings = utcReportSettings();
    settings.filter.businessStartDate = day(2013, 1, 11);
    EXPECT_DOUBLE_EQ(buildOf(trips, offline.cars, offline.odometerRows, settings).workEstimate, 0.0);

    const ReportCars connected = reportCars({milesCar}, rows);
    EXPECT_EQ(connected.odometerRows, rows);
    EXPECT_DOUBLE_EQ(buildOf(trips, connected.cars, connected.odometerRows, settings).workEstimate, 200.0);
}

// Only plain decimal digits from 0 to 999999999 are read; empty, ten digits, overflowing, signed,
// hex and fractional cells give no reading.
TEST(OdometerGrid, ReadingIsAWholeNumberOfAtMostNineDigits)
{
    const struct {
        const char* cell;
        std::optional<std::int64_t> reading;
    } cases[] = {
        {"1300", 1300},
        {"0", 0},
        {"999999999", 999999999},
        {"", std::nullopt},
        {"1000000000", std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"-5", std::nullopt},
        {"0x10", std::nullopt},
        {"12.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(odometerCellReading(c.cell), c.reading) << '"' << c.cell << '"';
}

// Start and end are printed as dates; the end, not at midnight, also shows its time. Only the full
// text with estimation on names the business start; shortParametersText never does.
TEST(ReportParameters, NamesTheBusinessStartDayOnlyWithEstimation)
{
    ReportSettings settings = utcReportSettings();
    const DateRange applied{day(2013, 1, 1), day(2013, 1, 31, 14, 30)};
    const LocalDateTimeFormat dates;
    EXPECT_EQ(reportParametersText(settings, applied, dates),
              "Parameters used: Start Day (1/1/2013), End Date (1/31/2013 2:30:00 PM)");
    settings.useMileEstimation = true;
    settings.filter.businessStartDate = day(2012, 12, 1);
    EXPECT_EQ(reportParametersText(settings, applied, dates),
              "Parameters used: Business Start Day (12/1/2012), "
              "Start Day (1/1/2013), End Date (1/31/2013 2:30:00 PM)");
    EXPECT_EQ(shortParametersText(settings, applied, dates),
              "Parameters used: Start Day (1/1/2013), End Date (1/31/2013 2:30:00 PM)");
}

struct AppliedDatesCase {
    const char* name;
    DatePicker start;
    DatePicker end;
    bool workOnly;
    DateRange applied;
};

class ReportAppliedDates : public ::testing::TestWithParam<AppliedDatesCase> {};

// Trips from 7 January to 5 February; the pickers say 29 and 30 January.
TEST_P(ReportAppliedDates, AreTheTickedDatesElseTheCountedTripsDays)
{
    const AppliedDatesCase& c = GetParam();
    ReportSettings settings = utcReportSettings();
    settings.filter.startReportDate = c.start;
    settings.filter.endReportDate = c.end;
    settings.filter.showPersonalTrips = !c.workOnly;
    // Trip 3 starts at 23:30 on 31 January and its hour ends on 1 February.
    const std::vector<Trip> trips{reportTrip(1, 1, false, 5, day(2013, 1, 7, 9)),
                                  reportTrip(2, 1, true, 5, day(2013, 1, 9, 9)),
                                  reportTrip(3, 1, true, 5, day(2013, 1, 31, 23, 30)),  // ends on 1 February
                                  reportTrip(4, 1, false, 5, day(2013, 2, 5, 9))};
    // Expected: each ticked date is used as is; an unticked start or end becomes the first counted
    // trip's start day or the last counted trip's end day.
    EXPECT_EQ(appliedReportDates(trips, settings.filter), c.applied);
}

// Days of 2013, the report dates ticked or not.
DatePicker ticked(int month, int dayOfMonth)
{
    return {day(2013, month, dayOfMonth), true};
}
DatePicker unticked(int month, int dayOfMonth)
{
    return {day(2013, month, dayOfMonth), false};
}
DateRange days(int fromMonth, int fromDay, int toMonth, int toDay)
{
    return {day(2013, fromMonth, fromDay), day(2013, toMonth, toDay)};
}

// With only work trips counted the range runs from the 9 January trip to the 1 February end of
// trip 3; with no trip counted both picker dates are used, ticked or not.
const AppliedDatesCase appliedDatesCases[] = {
    {"NeitherTicked", unticked(1, 29), unticked(1, 30), false, days(1, 7, 2, 5)},
    {"BothTicked", ticked(1, 8), ticked(2, 2), false, days(1, 8, 2, 2)},
    {"StartTicked", ticked(1, 8), unticked(1, 30), false, days(1, 8, 2, 5)},
    {"EndTicked", unticked(1, 29), ticked(2, 2), false, days(1, 7, 2, 2)},
    // Only the work trips count: 9 January to the end day of the trip over midnight.
    {"WorkTripsOnly", unticked(1, 29), unticked(1, 30), true, days(1, 9, 2, 1)},
    // No trip counted: the pickers' dates, ticked or not.
    {"NothingCounted", ticked(3, 1), unticked(3, 30), false, days(3, 1, 3, 30)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportAppliedDates, ::testing::ValuesIn(appliedDatesCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kilvar
