/*
 * Checks how prepareReportPrint turns trips and report settings into a print plan: which preview
 * it picks, which information or error message it gives, and which footnotes it fills. Each test
 * builds a ReportInput from trips and settings and reads the returned ReportPrint. The shared
 * trips fall on 11 and 12 January 2013, inside the fixture's January report, so moving or ticking
 * the report dates decides whether any trip counts. The table-driven cases cover the summary and
 * detail ticks with and without counted trips; separate tests cover the no-trip-kind error, an
 * empty store and the dates named in the footnotes.
 */
#include "reports/PrintReport.h"
#include "tests/reports/ReportFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace kilvar {
namespace {

using test::day;
using test::reportTrip;
using test::utcReportSettings;

// One work trip of 10 miles on 11 January and one personal trip of 5 miles on 12 January, both on
// car 1; printWith copies them into every input.
const std::vector<Trip> trips{reportTrip(1, 1, true, 10, day(2013, 1, 11, 9)),
                              reportTrip(2, 1, false, 5, day(2013, 1, 12, 9))};

// Leaves every other ReportInput member at its default, so each plan here has no cars or odometer
// rows.
ReportPrint printWith(const ReportSettings& settings)
{
    ReportInput input;
    input.trips = trips;
    input.settings = settings;
    return prepareReportPrint(input);
}

// One row of the preview table; the expected preview and message are checked against the plan
// built from the ticks below.
struct PrintCase {
    const char* name;
    bool summary;
    bool detail;
    // False ticks a start date after both trips so nothing counts.
    bool tripsInRange;
    // Only read when trips are in range: then it ticks an end date that still lies after both
    // trips.
    bool dateTicked;
    PreviewKind preview;
    const char* information;
};

class PrintReportPlan : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintReportPlan, ChoosesThePreviewAndTheMessage)
{
    const PrintCase& c = GetParam();
    ReportSettings settings = utcReportSettings();
    settings.summaryReport = c.summary;
    settings.detailReport = c.detail;
    // A ticked start of 1 June leaves both January trips out; a ticked end of 1 February keeps
    // both, so the two branches separate "nothing counted" from "dates ticked but trips found".
    if (!c.tripsInRange)
        settings.filter.startReportDate = {day(2013, 6, 1), true};
    else if (c.dateTicked)
        settings.filter.endReportDate = {day(2013, 2, 1), true};
    const ReportPrint print = printWith(settings);
    EXPECT_EQ(print.error, "");
    EXPECT_EQ(print.preview, c.preview);
    EXPECT_EQ(print.information, c.information);
    // A footnote is expected to be filled exactly when its part is previewed: the summary footnote
    // for summary or summaryThenDetail, the detail footnote for detail or summaryThenDetail.
    EXPECT_EQ(print.summaryFootnote.empty(),
              c.preview != PreviewKind::summary && c.preview != PreviewKind::summaryThenDetail);
    EXPECT_EQ(print.detailFootnote.empty(),
              c.preview != PreviewKind::detail && c.preview != PreviewKind::summaryThenDetail);
}

const char* const none = "";
// Expected whenever ticked dates leave out every trip; an empty store with unticked dates gets
// only the first sentence.
const char* const inRange =
    "There are no records to print. If used please review the Report Date Range. You can see the available "
    "data in the Details Trips / Maps Tab.";

// With neither part ticked the plan still previews the summary. With no trip in range only the
// summary-only case still previews, carrying the message; detail and both fall back to
// PreviewKind::none.
const PrintCase printCases[] = {
    {"SummaryOnly", true, false, true, false, PreviewKind::summary, none},
    {"NeitherTickedStillShowsTheSummary", false, false, true, false, PreviewKind::summary, none},
    {"DetailOnly", false, true, true, false, PreviewKind::detail, none},
    {"Both", true, true, true, true, PreviewKind::summaryThenDetail, none},
    {"SummaryOfARangeWithoutTrips", true, false, false, true, PreviewKind::summary, inRange},
    {"DetailOfARangeWithoutTrips", false, true, false, true, PreviewKind::none, inRange},
    {"BothOfARangeWithoutTrips", true, true, false, true, PreviewKind::none, inRange},
};

INSTANTIATE_TEST_SUITE_P(Cases, PrintReportPlan, ::testing::ValuesIn(printCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With both trip kinds turned off the plan stops with an error: no preview and no rows in either
// grid.
TEST(PrintReport, NoTripKindSelectedBuildsNothing)
{
    ReportSettings settings = utcReportSettings();
    settings.filter.showPersonalTrips = false;
    settings.filter.showWorkTrips = false;
    const ReportPrint print = printWith(settings);
    EXPECT_EQ(print.error, "You must select what miles to show on Report. Please review Report Settings.");
    EXPECT_EQ(print.preview, PreviewKind::none);
    EXPECT_TRUE(print.summary.rows.empty());
    EXPECT_TRUE(print.detail.rows.empty());
}

// No trips at all and no ticked dates give the short message, without the hint about the date
// range.
TEST(PrintReport, EmptyStoreWithoutTickedDatesHasNothingToPrint)
{
    ReportInput input;
    input.settings = utcReportSettings();
    input.settings.detailReport = true;
    const ReportPrint print = prepareReportPrint(input);
    EXPECT_EQ(print.preview, PreviewKind::none);
    EXPECT_EQ(print.information, "There are no records to print.");
}

// With estimation on, only the summary footnote names the business start day, here the fixture's 1
// January.
TEST(PrintReport, OnlyTheSummaryFootnoteNamesTheBusinessStartDay)
{
    ReportSettings settings = utcReportSettings();
    settings.detailReport = true;
    settings.useMileEstimation = true;
    const ReportPrint print = printWith(settings);
    // The dates are unticked: the footnote names the days of the counted trips.
    EXPECT_EQ(print.summaryFootnote,
              "Parameters used: Business Start Day (1/1/2013), Start Day (1/11/2013), End Date (1/12/2013)");
    EXPECT_EQ(print.detailFootnote, "Parameters used: Start Day (1/11/2013), End Date (1/12/2013)");
}

// Unticked pickers are ignored: the footnotes name the first and last counted trip days (7 January
// to 5 February).
TEST(PrintReport, FootnotesNameTheDatesTheReportApplied)
{
    ReportInput input;
    const std::vector<Trip> winter{reportTrip(1, 1, true, 10, day(2013, 1, 7, 9)),
                                   reportTrip(2, 1, true, 10, day(2013, 1, 20, 9)),
                                   reportTrip(3, 1, true, 10, day(2013, 2, 5, 9))};
    input.trips = winter;
    input.settings = utcReportSettings();
    input.settings.summaryReport = input.settings.detailReport = true;
    // The pickers show 29 and 30 January, unticked: every trip counts.
    input.settings.filter.startReportDate = {day(2013, 1, 29), false};
    input.settings.filter.endReportDate = {day(2013, 1, 30), false};
    ReportPrint print = prepareReportPrint(input);
    EXPECT_EQ(print.summaryFootnote, "Parameters used: Start Day (1/7/2013), End Date (2/5/2013)");
    EXPECT_EQ(print.detailFootnote, print.summaryFootnote);

    // Ticking the 30 January end leaves out the 5 February trip: two trips remain and the
    // footnote's end date becomes the picker's.
    input.settings.filter.endReportDate.checked = true;
    print = prepareReportPrint(input);
    EXPECT_EQ(print.detail.tripCount, 2u);
    EXPECT_EQ(print.detailFootnote, "Parameters used: Start Day (1/7/2013), End Date (1/30/2013)");
}

}  // namespace
}  // namespace kilvar
