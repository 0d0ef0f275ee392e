/*
 * Tests exception-day rows, the local start, end and description the user edits, on their way to
 * and from a logger that stores periods without a year. checkExceptionDays finds the first fault
 * in row order. checkExceptionDaysOnLogger refuses periods the logger would keep differently once
 * they are converted to GMT and stripped of the year. Other tests cover the count limit, the
 * prefill of a new row, the sort, and the conversion both ways, including a 29 February read back
 * in a leap year.
 */
#include "device/ExceptionDays.h"

#include <gtest/gtest.h>

namespace kilvar::test {
namespace {

// Dereferences the optional from encodeDateTime, so only real dates of 2013 may be passed. With
// the default hour the value is midnight, which the formatter shows as a date alone.
DateTime date(int month, int day, int hour = 0)
{
    return *encodeDateTime(2013, month, day, hour);
}

// Runs from midnight of firstDay to midnight of lastDay in one month of 2013, so period(3, 10, 10)
// starts and ends at the same instant.
LocalExceptionInterval period(int month, int firstDay, int lastDay, std::string description = {})
{
    return {date(month, firstDay), date(month, lastDay), std::move(description)};
}

// Passes formatStoredDateTime as the formatter, so messages show dates as 3/5/2013, with a time
// only when it is not midnight.
ExceptionDaysCheck check(const ExceptionDays& rows)
{
    return checkExceptionDays(rows, formatStoredDateTime);
}

// expected is filled in the order passed, error, errorRow, message. errorRow is zero-based while
// the message counts records from 1, so errorRow 1 goes with Record 2.
struct CheckCase {
    const char* name;
    ExceptionDays rows;
    ExceptionDaysCheck expected;
};

// The case's name in test listings.
void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExceptionDaysCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ExceptionDaysCheckTest, FindsTheFirstFault)
{
    const CheckCase& c = GetParam();
    const ExceptionDaysCheck found = check(c.rows);
    EXPECT_EQ(found.passed, c.expected.passed);
    EXPECT_EQ(found.error, c.expected.error);
    EXPECT_EQ(found.errorRow, c.expected.errorRow);
    EXPECT_EQ(found.message, c.expected.message);
}

// A start must be strictly later than the previous end, and an end strictly later than its own
// start. So a day shared by two periods fails, and so does a period starting and ending at the
// same midnight. When the row before has no end date, the message quotes its empty cell.
INSTANTIATE_TEST_SUITE_P(
    Periods, ExceptionDaysCheckTest,
    ::testing::Values(
        CheckCase{"NoRows", {}, {true, false, -1, ""}},
        CheckCase{"SeparatePeriods", {period(3, 1, 5), period(3, 6, 9)}, {true, false, -1, ""}},
        CheckCase{"SharedDayFailsAtRecordTwo",
                  {period(3, 1, 5), period(3, 5, 9)},
                  {false, true, 1,
                   "Exception Days Error at Record 2: Start Date (3/5/2013) must be larger than the previous "
                   "record End Date (3/5/2013)."}},
        CheckCase{
            "OneDayPeriodFails",
            {period(3, 10, 10)},
            {false, true, 0,
             "Exception Days Error at Record 1: End Date (3/10/2013) must be larger than the Start Date "
             "(3/10/2013). Please review settings."}},
        CheckCase{
            "TimesShowWhenNotMidnight",
            {{date(12, 24, 8), date(12, 24, 6), ""}},
            {false, true, 0,
             "Exception Days Error at Record 1: End Date (12/24/2013 6:00:00 AM) must be larger than the "
             "Start Date (12/24/2013 8:00:00 AM). Please review settings."}},
        // A row missing a date is marked but not a failure; the rows after it are still checked
        // against the last complete one.
        CheckCase{"MissingDateMarksTheRowOnly",
                  {period(3, 1, 5), {date(3, 7), 0, "half"}, period(3, 10, 12)},
                  {true, true, 1, ""}},
        CheckCase{"OverlapAfterAMissingDateNamesTheEmptyCell",
                  {period(3, 1, 5), {date(3, 7), 0, ""}, period(3, 4, 12)},
                  {false, true, 2,
                   "Exception Days Error at Record 3: Start Date (3/4/2013) must be larger than the previous "
                   "record End Date ()."}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// 256 rows pass and 257 give tooManyExceptionDaysText; the description limit lies between 63 and
// 64.
TEST(ExceptionDaysTest, TheLoggerHoldsAtMost256Periods)
{
    EXPECT_EQ(checkExceptionDayCount(256), std::nullopt);
    EXPECT_EQ(checkExceptionDayCount(257), tooManyExceptionDaysText());
    EXPECT_TRUE(descriptionStoredOnLogger(63));
    EXPECT_FALSE(descriptionStoredOnLogger(64));
}

// prefillExceptionDay fills the last row only when it is empty and the row before is complete. It
// sets the start to midnight after the previous end, so 3/5 gives 3/6, and leaves the end at 0. It
// fails when the previous row has no end and when there is only one row.
TEST(ExceptionDaysTest, ANewRowStartsTheDayAfterThePreviousEnd)
{
    ExceptionDays rows{period(3, 1, 5), {}};
    EXPECT_TRUE(prefillExceptionDay(rows));
    EXPECT_EQ(rows[1].start, date(3, 6));
    EXPECT_EQ(rows[1].end, 0);

    EXPECT_FALSE(prefillExceptionDay(rows)) << "the last row has its start already";
    ExceptionDays noEnd{{date(3, 1), 0, ""}, {}};
    EXPECT_FALSE(prefillExceptionDay(noEnd));
    ExceptionDays single{{}};
    EXPECT_FALSE(prefillExceptionDay(single));
}

// Complete rows come first, ordered by start, then end, then description. The row with only a
// start comes next and the empty row last. Each row moves whole, together with its description.
TEST(ExceptionDaysTest, SortKeepsWholeRecordsAndPutsIncompleteRowsLast)
{
    const LocalExceptionInterval late = period(5, 20, 25, "Trip, north");
    const LocalExceptionInterval early = period(5, 1, 3, "Fair, \"big\", hall 2");
    const LocalExceptionInterval noEnd{date(4, 2), 0, "no end"};
    const LocalExceptionInterval empty{};
    ExceptionDays rows{late, noEnd, early, empty};
    sortExceptionDays(rows);
    EXPECT_EQ(rows, (ExceptionDays{early, late, noEnd, empty}));

    // All three start on 6/1. The two ending on 6/3 are ordered by description, a before z, and
    // the one ending on 6/9 goes last even though its description is b.
    ExceptionDays sameStart{period(6, 1, 9, "b"), period(6, 1, 3, "z"), period(6, 1, 3, "a")};
    sortExceptionDays(sameStart);
    EXPECT_EQ(sameStart, (ExceptionDays{period(6, 1, 3, "a"), period(6, 1, 3, "z"), period(6, 1, 9, "b")}));
}

TEST(ExceptionDaysTest, OnlyCompleteRowsReachTheLogger)
{
    // With offset -5, 8 AM on 24 December becomes 13:00 GMT and 6 PM on 26 December becomes 23:00.
    // The second row has no end and is dropped.
    const ExceptionDays rows{{date(12, 24, 8), date(12, 26, 18), "Holidays"}, {date(12, 27), 0, ""}};
    const std::vector<ExceptionInterval> stored = exceptionDaysToDevice(rows, -5);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], (ExceptionInterval{12, 24, 13, 0, 12, 26, 23, 0, "Holidays"}));

    const std::optional<ExceptionDays> back = exceptionDaysFromDevice(stored, 2013, -5);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, ExceptionDays{rows[0]});
    // One entry that is no date makes the whole read give nothing.
    EXPECT_EQ(exceptionDaysFromDevice({ExceptionInterval{13, 1, 0, 0, 13, 2, 0, 0, ""}}, 2013, 0),
              std::nullopt)
        << "month 13 is no date";
}

// The logger keeps no year: a 29 February it holds is read in a leap year, the nearest one, with
// every other day of the list, so that the order stays and a save writes the day back unchanged.
TEST(ExceptionDaysTest, ALoggersTwentyNinthOfFebruaryIsReadInALeapYear)
{
    // The middle entry ends at 23:00 GMT on 29 February, so the list can only be read in a leap
    // year.
    const std::vector<ExceptionInterval> stored{{1, 10, 0, 0, 1, 12, 0, 0, "Before"},
                                                {2, 28, 20, 0, 2, 29, 23, 0, "Leap"},
                                                {3, 1, 6, 0, 3, 2, 0, 0, "After"}};
    // Pairs each currentYear with the leap year expected for it. 2013 goes back one year to 2012
    // rather than forward three to 2016. 2014 lies two years from both 2012 and 2016 and gets the
    // later one. 2100, not a leap year, ties between 2096 and 2104 and gets 2104.
    const struct {
        int currentYear;
        int year;
    } years[] = {{2013, 2012}, {2015, 2016}, {2014, 2016}, {2016, 2016}, {2100, 2104}};
    for (const auto& c : years) {
        SCOPED_TRACE(c.currentYear);
        EXPECT_EQ(exceptionDaysYear(stored, c.currentYear), c.year);
        // Offset 5 moves the 23:00 GMT end on 29 February to 4:00 AM local on 1 March of the
        // chosen year.
        const std::optional<ExceptionDays> rows = exceptionDaysFromDevice(stored, c.currentYear, 5);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 3u);
        EXPECT_EQ(formatStoredDateTime((*rows)[1].end), "3/1/" + std::to_string(c.year) + " 4:00:00 AM");
        // Because every row is read in the same year, the stored order survives and the check
        // passes.
        EXPECT_TRUE(checkExceptionDays(*rows, formatStoredDateTime).passed);
        EXPECT_EQ(exceptionDaysToDevice(*rows, 5), stored) << "saved back unchanged";
    }
    EXPECT_EQ(exceptionDaysYear({{3, 1, 0, 0, 3, 2, 0, 0, ""}}, 2013), 2013) << "no 29 February, no change";
}

// row is the zero-based row the problem must name, or nullopt when the rows must be accepted.
struct LoggerCase {
    const char* name;
    ExceptionDays rows;
    int gmtOffset;
    std::optional<int> row;
    std::string message;
};

void PrintTo(const LoggerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExceptionDaysOnLoggerTest : public ::testing::TestWithParam<LoggerCase> {};

TEST_P(ExceptionDaysOnLoggerTest, RefusesWhatTheLoggerWouldKeepOtherwise)
{
    const LoggerCase& c = GetParam();
    const std::optional<ExceptionDayProblem> problem =
        checkExceptionDaysOnLogger(c.rows, c.gmtOffset, formatStoredDateTime);
    // Streams the unexpected message, so a wrong refusal shows its reason.
    ASSERT_EQ(problem.has_value(), c.row.has_value()) << (problem ? problem->message : "");
    if (!problem)
        return;
    EXPECT_EQ(problem->row, *c.row);
    EXPECT_EQ(problem->message, c.message);
}

// Unlike date(), takes the year and the time down to the second, for periods that cross a year or
// fall within one minute.
DateTime on(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return *encodeDateTime(year, month, day, hour, minute, second);
}

// Periods are judged in GMT with the year dropped. At offset -8, 3:59 PM on 31 December is 23:59
// GMT and stays in the year, while 6 PM is 2:00 on 1 January and crosses it. A period that starts
// on the day another ends, in any year, counts as overlapping. A period of exactly one year is
// refused, and a row without an end is not checked.
INSTANTIATE_TEST_SUITE_P(
    Periods, ExceptionDaysOnLoggerTest,
    ::testing::Values(
        LoggerCase{"WithinTheYear", {period(3, 1, 5), period(12, 24, 26)}, -8, std::nullopt, ""},
        LoggerCase{"UpToTheLastMinuteInGmt",
                   {{on(2013, 12, 30), on(2013, 12, 31, 15, 59), ""}},
                   -8,
                   std::nullopt,
                   ""},
        LoggerCase{"CrossingTheTurnOfTheYear",
                   {period(3, 1, 5), {on(2013, 12, 30), on(2014, 1, 2), "New Year"}},
                   0,
                   1,
                   "Exception Days Error at Record 2: the period from 12/30/2013 to 1/2/2014 crosses the "
                   "turn of the year in the logger's time (GMT), and the logger keeps no year. Please split "
                   "it into a period that ends on 31 December and one that starts on 1 January."},
        LoggerCase{
            "CrossingOnlyInGmt",
            {{on(2013, 12, 30), on(2013, 12, 31, 18), ""}},
            -8,
            0,
            "Exception Days Error at Record 1: the period from 12/30/2013 to 12/31/2013 6:00:00 PM crosses "
            "the turn of the year in the logger's time (GMT), and the logger keeps no year. Please split it "
            "into a period that ends on 31 December and one that starts on 1 January."},
        LoggerCase{"AYearOrMore",
                   {{on(2013, 3, 1), on(2014, 3, 1), ""}},
                   0,
                   0,
                   "Exception Days Error at Record 1: the period from 3/1/2013 to 3/1/2014 lasts a year or "
                   "more, and the logger keeps no year. Please shorten it to less than a year."},
        LoggerCase{"OverlappingOnceTheYearIsDropped",
                   {period(3, 1, 5, "Fair"), {on(2014, 3, 3), on(2014, 3, 4), "Fair again"}},
                   0,
                   1,
                   "Exception Days Error at Record 2: the period from 3/3/2014 to 3/4/2014 overlaps record 1 "
                   "(the period from 3/1/2013 to 3/5/2013) once the year is dropped, and the logger keeps no "
                   "year. Please review settings."},
        LoggerCase{"TouchingOnceTheYearIsDropped",
                   {period(3, 1, 5), {on(2014, 3, 5), on(2014, 3, 6), ""}},
                   0,
                   1,
                   "Exception Days Error at Record 2: the period from 3/5/2014 to 3/6/2014 overlaps record 1 "
                   "(the period from 3/1/2013 to 3/5/2013) once the year is dropped, and the logger keeps no "
                   "year. Please review settings."},
        LoggerCase{"EndingInTheMinuteItStarts",
                   {{on(2013, 6, 1, 10, 0, 10), on(2013, 6, 1, 10, 0, 50), ""}},
                   0,
                   0,
                   "Exception Days Error at Record 1: the period from 6/1/2013 10:00:10 AM to 6/1/2013 "
                   "10:00:50 AM ends in the minute it starts: the logger keeps whole minutes."},
        LoggerCase{"IncompleteRowsAreNotWritten", {{on(2013, 12, 30), 0, ""}}, 0, std::nullopt, ""}),
    [](const ::testing::TestParamInfo<LoggerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kilvar::test
