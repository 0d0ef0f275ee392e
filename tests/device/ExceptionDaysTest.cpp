#include "device/ExceptionDays.h"

#include <gtest/gtest.h>

namespace kilvar::test {
namespace {

DateTime date(int month, int day, int hour = 0)
{
    return *encodeDateTime(2013, month, day, hour);
}

LocalExceptionInterval period(int month, int firstDay, int lastDay, std::string description = {})
{
    return {date(month, firstDay), date(month, lastDay), std::move(description)};
}

ExceptionDaysCheck check(const ExceptionDays& rows)
{
    return checkExceptionDays(rows, formatStoredDateTime);
}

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

TEST(ExceptionDaysTest, TheLoggerHoldsAtMost256Periods)
{
    EXPECT_EQ(checkExceptionDayCount(256), std::nullopt);
    EXPECT_EQ(checkExceptionDayCount(257), tooManyExceptionDaysText());
    EXPECT_TRUE(descriptionStoredOnLogger(63));
    EXPECT_FALSE(descriptionStoredOnLogger(64));
}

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

TEST(ExceptionDaysTest, SortKeepsWholeRecordsAndPutsIncompleteRowsLast)
{
    const LocalExceptionInterval late = period(5, 20, 25, "Trip, north");
    const LocalExceptionInterval early = period(5, 1, 3, "Fair, \"big\", hall 2");
    const LocalExceptionInterval noEnd{date(4, 2), 0, "no end"};
    const LocalExceptionInterval empty{};
    ExceptionDays rows{late, noEnd, early, empty};
    sortExceptionDays(rows);
    EXPECT_EQ(rows, (ExceptionDays{early, late, noEnd, empty}));

    ExceptionDays sameStart{period(6, 1, 9, "b"), period(6, 1, 3, "z"), period(6, 1, 3, "a")};
    sortExceptionDays(sameStart);
    EXPECT_EQ(sameStart, (ExceptionDays{period(6, 1, 3, "a"), period(6, 1, 3, "z"), period(6, 1, 9, "b")}));
}

TEST(ExceptionDaysTest, OnlyCompleteRowsReachTheLogger)
{
    const ExceptionDays rows{{date(12, 24, 8), date(12, 26, 18), "Holidays"}, {date(12, 27), 0, ""}};
    const std::vector<ExceptionInterval> stored = exceptionDaysToDevice(rows, -5);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], (ExceptionInterval{12, 24, 13, 0, 12, 26, 23, 0, "Holidays"}));

    const std::optional<ExceptionDays> back = exceptionDaysFromDevice(stored, 2013, -5);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, ExceptionDays{rows[0]});
    EXPECT_EQ(exceptionDaysFromDevice({ExceptionInterval{2, 29, 0, 0, 3, 1, 0, 0, ""}}, 2013, 0),
              std::nullopt)
        << "29 February is no date in 2013";
}

}  // namespace
}  // namespace kilvar::test
