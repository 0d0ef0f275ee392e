/*
 * Checks the report settings rules: the defaults defaultReportSettings derives from a given day,
 * the three date rules that keep the report start before its end and the business start no later
 * than the start, and how reportTripFilter maps a ReportFilter onto a TripFilter. The date rules
 * are table-driven: each case sets May 2013 days on a filter, with the start ticked and the end
 * unticked, applies one rule and compares the three dates and the latest business start.
 */
#include "reports/ReportSettings.h"
#include "tests/reports/ReportFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace kilvar {
namespace {

using test::day;

// For 15 March 2013 at 14:20: the start picker is 1 January of that year, unticked; the end picker
// and the latest business start are that day with the time dropped; businessStartEarliest is a
// fixed 3 January 2010.
TEST(ReportSettings, DefaultsOnAGivenDay)
{
    const ReportSettings settings = defaultReportSettings(day(2013, 3, 15, 14, 20));
    EXPECT_TRUE(settings.summaryReport);
    EXPECT_FALSE(settings.detailReport);
    EXPECT_EQ(settings.unit, ReportUnit::miles);
    EXPECT_FALSE(settings.useMileEstimation);
    EXPECT_TRUE(settings.filter.showPersonalTrips);
    EXPECT_TRUE(settings.filter.showWorkTrips);
    EXPECT_EQ(settings.filter.gmtOffsetReport, 4);
    EXPECT_EQ(settings.filter.startReportDate, (DatePicker{day(2013, 1, 1), false}));
    EXPECT_EQ(settings.filter.endReportDate, (DatePicker{day(2013, 3, 15), false}));
    EXPECT_EQ(settings.filter.businessStartDate, day(2013, 1, 1));
    EXPECT_EQ(settings.filter.businessStartLatest, day(2013, 3, 15));
    EXPECT_EQ(businessStartEarliest(), day(2010, 1, 3));
}

// Report dates as days of May 2013: start, end, business start.
struct DatesCase {
    const char* name;
    int start, end, business;
    // One of businessStartDateChanged, startReportDateClosed or reportDatesChanged, each changing
    // the filter in place.
    std::function<void(ReportFilter&)> rule;
    int wantStart, wantEnd, wantBusiness;
    int wantLatest;  // 0: the latest business start stays unset
};

class ReportDateRules : public ::testing::TestWithParam<DatesCase> {};

TEST_P(ReportDateRules, KeepStartBeforeEndAndBusinessStartNoLater)
{
    const DatesCase& c = GetParam();
    ReportFilter filter;
    filter.startReportDate = {day(2013, 5, c.start), true};
    filter.endReportDate = {day(2013, 5, c.end), false};
    filter.businessStartDate = day(2013, 5, c.business);
    c.rule(filter);
    EXPECT_EQ(filter.startReportDate, (DatePicker{day(2013, 5, c.wantStart), true}));
    EXPECT_EQ(filter.endReportDate, (DatePicker{day(2013, 5, c.wantEnd), false}));
    EXPECT_EQ(filter.businessStartDate, day(2013, 5, c.wantBusiness));
    if (c.wantLatest == 0)
        EXPECT_FALSE(filter.businessStartLatest.has_value());
    else
        EXPECT_EQ(filter.businessStartLatest, day(2013, 5, c.wantLatest));
}

// A business start later than the start is pulled back to it. A start on or after the end moves to
// the day before the end, unless the business start sits on the start; then the end moves to the
// day after (22, 20, 22 gives 22, 23). Only startReportDateClosed sets the latest business start,
// to the start it leaves.
const DatesCase datesCases[] = {
    {"BusinessChangedLaterThanStart", 10, 20, 12, businessStartDateChanged, 10, 20, 10, 0},
    {"BusinessChangedEarlierStays", 10, 20, 3, businessStartDateChanged, 10, 20, 3, 0},
    {"StartClosedAfterEndMovesStart", 22, 20, 3, startReportDateClosed, 19, 20, 3, 19},
    {"StartClosedAfterEndOnBusinessMovesEnd", 22, 20, 22, startReportDateClosed, 22, 23, 22, 22},
    {"StartClosedBeforeBusinessTakesIt", 10, 20, 15, startReportDateClosed, 10, 20, 10, 10},
    {"StartClosedInOrderSetsLatest", 10, 20, 3, startReportDateClosed, 10, 20, 3, 10},
    {"ChangedInOrderKeepsAll", 10, 20, 3, reportDatesChanged, 10, 20, 3, 0},
    {"ChangedStartAfterEndMovesStart", 25, 20, 3, reportDatesChanged, 19, 20, 3, 0},
    {"ChangedStartOnEndMovesStart", 20, 20, 3, reportDatesChanged, 19, 20, 3, 0},
    // The start moved past the end with the business start on the start: the end follows.
    {"ChangedStartAfterEndOnBusinessMovesEnd", 25, 20, 25, reportDatesChanged, 25, 26, 25, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportDateRules, ::testing::ValuesIn(datesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pickers are passed through unchanged, the show flags become work and personal, and the time
// zone index is copied as gmtOffsetIndex.
TEST(ReportSettings, ReportFilterCountsTheReportsTrips)
{
    ReportFilter filter;
    filter.startReportDate = {day(2013, 5, 10), true};
    filter.endReportDate = {day(2013, 5, 20), false};
    filter.showWorkTrips = false;
    filter.gmtOffsetReport = 14;
    const TripFilter trips = reportTripFilter(filter);
    EXPECT_EQ(trips.start, filter.startReportDate);
    EXPECT_EQ(trips.end, filter.endReportDate);
    EXPECT_FALSE(trips.work);
    EXPECT_TRUE(trips.personal);
    EXPECT_EQ(trips.gmtOffsetIndex, 14);
}

}  // namespace
}  // namespace kilvar
