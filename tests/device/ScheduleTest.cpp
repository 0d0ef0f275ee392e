/*
 * Tests the code that turns a local seven-day week into the device's fourteen-entry GMT schedule,
 * with two entries per GMT day. It also tests the check that each row's start lies before its end,
 * and the clamping of stored bytes for display. Entries read {use, start hour, start minute, end
 * hour, end minute}. GMT is local time minus the offset, so at -8 a local 09:00 is 17:00 GMT. Each
 * case names the device entries that must come out in use; every other entry must have use 0.
 */
#include "device/Schedule.h"

#include <gtest/gtest.h>

#include <map>

namespace kilvar::test {
namespace {

using Week = std::array<ScheduleEntry, 7>;

// Fills every day with an unused 08:00 to 12:59 interval, then overrides the days given, with
// Monday as 0 and Sunday as 6.
Week week(std::map<int, ScheduleEntry> days)
{
    Week local{};
    for (auto& entry : local)
        entry = {0, 8, 0, 12, 59};
    for (const auto& [day, entry] : days)
        local[static_cast<std::size_t>(day)] = entry;
    return local;
}

TEST(ScheduleTest, LocalIntervalsLandInTheirGmtEntries)
{
    // Nine to five at -8 becomes 17:00 to 01:00 GMT. That splits at midnight into Monday
    // 17:00–23:59 in entry 1 and Tuesday 00:00–01:00 in entry 2. At +3, Monday 01:00–02:30 moves
    // wholly to Sunday 22:00–23:30 in entry 13.
    const ScheduleEntry nineToFive{1, 9, 0, 17, 0};
    const struct {
        const char* name;
        Week local;
        int gmtOffset;
        std::map<int, ScheduleEntry> inUse;  // every other entry has use 0
    } cases[] = {
        {"crossing midnight forwards",
         week({{0, nineToFive}}),
         -8,
         {{1, {1, 17, 0, 23, 59}}, {2, {1, 0, 0, 1, 0}}}},
        {"wholly on the previous day", week({{0, {1, 1, 0, 2, 30}}}), 3, {{13, {1, 22, 0, 23, 30}}}},
        // Monday's own (unused) interval took entry 0 first.
        {"wholly on the next day", week({{6, {1, 17, 0, 20, 15}}}), -8, {{1, {1, 1, 0, 4, 15}}}},
        {"crossing midnight backwards",
         week({{2, {1, 2, 10, 5, 0}}}),
         3,
         {{3, {1, 23, 10, 23, 59}}, {4, {1, 0, 0, 2, 0}}}},
        {"Sunday crossing into Monday",
         week({{0, nineToFive}, {6, nineToFive}}),
         -8,
         {{0, {1, 0, 0, 1, 0}}, {1, {1, 17, 0, 23, 59}}, {2, {1, 0, 0, 1, 0}}, {13, {1, 17, 0, 23, 59}}}},
        // Monday's own interval took entry 0 first; Sunday's piece after midnight finds it taken.
        {"piece with no free entry is dropped",
         week({{0, {1, 8, 0, 10, 0}}, {6, nineToFive}}),
         -8,
         {{0, {1, 16, 0, 18, 0}}, {13, {1, 17, 0, 23, 59}}}},
        {"second interval of a day",
         week({{0, {1, 16, 0, 17, 0}}, {1, {1, 1, 0, 2, 0}}}),
         -8,
         {{2, {1, 0, 0, 1, 0}}, {3, {1, 9, 0, 10, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BasicSettings settings = BasicSettings::manufacturingDefaults();
        convertScheduleToGmt(c.local, c.gmtOffset, settings);
        // The local week is kept unchanged beside the converted one.
        EXPECT_EQ(settings.localSchedule, c.local);
        // Entries 2d and 2d+1 belong to GMT day d.
        for (int i = 0; i < 14; ++i) {
            const ScheduleEntry& entry = settings.deviceSchedule[static_cast<std::size_t>(i)];
            const auto expected = c.inUse.find(i);
            if (expected != c.inUse.end())
                EXPECT_EQ(entry, expected->second) << "entry " << i;
            else
                EXPECT_EQ(entry.use, 0) << "entry " << i;
        }
    }
}

// At offset 0 nothing moves, so each day's interval, used or not, lands in entry 2*day exactly as
// given.
TEST(ScheduleTest, AtGreenwichEveryDayKeepsItsFirstEntry)
{
    Week local{};
    for (int day = 0; day < 7; ++day)
        local[static_cast<std::size_t>(day)] = {static_cast<std::uint8_t>(day % 2),
                                                static_cast<std::uint8_t>(day), 5,
                                                static_cast<std::uint8_t>(day + 10), 45};
    BasicSettings settings = BasicSettings::manufacturingDefaults();
    // Every entry starts in use with times 1:02 to 3:04, so any entry the conversion leaves alone
    // is easy to spot.
    settings.deviceSchedule.fill({1, 1, 2, 3, 4});
    convertScheduleToGmt(local, 0, settings);
    for (std::size_t day = 0; day < 7; ++day) {
        EXPECT_EQ(settings.deviceSchedule[2 * day], local[day]);
        // Not taken: out of use, the old times stay.
        EXPECT_EQ(settings.deviceSchedule[2 * day + 1], (ScheduleEntry{0, 1, 2, 3, 4}));
    }
}

struct RowCase {
    const char* name;
    int row;
    ScheduleEntry day;
    const char* message;  // empty: the row passes
};

// The case's name in test listings.
void PrintTo(const RowCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScheduleRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(ScheduleRowTest, EndMustLieAfterStart)
{
    const RowCase& c = GetParam();
    WorkWeek week = defaultWorkWeek();
    week[static_cast<std::size_t>(c.row)] = c.day;
    const std::optional<std::string> message = checkScheduleRow(week, c.row);
    if (*c.message == '\0')
        EXPECT_EQ(message, std::nullopt);
    else
        EXPECT_EQ(message, std::optional<std::string>(c.message));
}

// Rows count from Monday as 0, so row 2 is Wednesday and row 6 is Sunday. Equal start and end
// fail, while one minute apart passes.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScheduleRowTest,
    ::testing::Values(
        RowCase{
            "WednesdayEndingBeforeItsStart",
            2,
            {1, 17, 0, 8, 0},
            "The Wednesday Work Schedule Start Time must be smaller than End Time. Please review settings."},
        RowCase{"EqualTimesFail",
                6,
                {1, 9, 30, 9, 30},
                "The Sunday Work Schedule Start Time must be smaller than End Time. Please review settings."},
        RowCase{"DaysNotInUseAreCheckedToo",
                0,
                {0, 12, 0, 11, 59},
                "The Monday Work Schedule Start Time must be smaller than End Time. Please review settings."},
        RowCase{"OneMinuteIsEnough", 3, {1, 9, 30, 9, 31}, ""},
        RowCase{"WholeDay", 4, {1, 0, 0, 23, 59}, ""}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(ScheduleTest, CheckScheduleStopsAtTheFirstBadDay)
{
    WorkWeek week = defaultWorkWeek();
    EXPECT_EQ(checkSchedule(week), std::nullopt);
    // Saturday's row is bad though not in use, and Thursday's is bad and in use. Thursday, row 3,
    // is the one reported, because checking goes from Monday onward and stops at the first bad
    // row.
    week[5] = {0, 10, 0, 9, 0};
    week[3] = {1, 18, 0, 17, 0};
    const std::optional<ScheduleProblem> problem = checkSchedule(week);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->row, 3);
    EXPECT_EQ(problem->message,
              "The Thursday Work Schedule Start Time must be smaller than End Time. Please review settings.");
}

// An hour of 30 or a minute of 60 is clamped to 23 or 59, and that day shows as not in use. A use
// byte of 7 shows as 1, and an untouched day keeps the default.
TEST(ScheduleTest, TheTableShowsStoredNumbersInRange)
{
    Week stored =
        week({{0, {1, 8, 30, 17, 0}}, {1, {1, 30, 0, 17, 0}}, {2, {1, 8, 60, 17, 0}}, {3, {7, 6, 0, 7, 0}}});
    const WorkWeek shown = workWeekFromDevice(stored);
    EXPECT_EQ(shown[0], (ScheduleEntry{1, 8, 30, 17, 0}));
    EXPECT_EQ(shown[1], (ScheduleEntry{0, 23, 0, 17, 0})) << "an hour above 23 shows as 23, not in use";
    EXPECT_EQ(shown[2], (ScheduleEntry{0, 8, 59, 17, 0})) << "a minute above 59 shows as 59, not in use";
    EXPECT_EQ(shown[3], (ScheduleEntry{1, 6, 0, 7, 0})) << "any use byte but 0 ticks the day";
    EXPECT_EQ(shown[4], (ScheduleEntry{0, 8, 0, 12, 59}));
}

}  // namespace
}  // namespace kilvar::test
