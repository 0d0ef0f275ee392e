#pragma once

#include "device/BasicSettings.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kilvar {

// The work schedule as the user enters it: one interval per day in local time, Monday first.
using WorkWeek = std::array<ScheduleEntry, 7>;

// "Monday" for day 0 through "Sunday" for day 6.
std::string_view dayName(int day);

// The schedule table before anything was read: no day in use, 8:00 to 17:00.
WorkWeek defaultWorkWeek();

// The table a read shows for the logger's local schedule: an hour above 23 shows as 23 and a minute
// above 59 as 59, and a day with such a number is not in use.
WorkWeek workWeekFromDevice(std::span<const ScheduleEntry, 7> localSchedule);

// The message when the day's end is not later than its start (whether or not the day is in use).
std::optional<std::string> checkScheduleRow(const WorkWeek& week, int row);

struct ScheduleProblem {
    int row = 0;
    std::string message;
};

// The first day, Monday on, whose check fails.
std::optional<ScheduleProblem> checkSchedule(const WorkWeek& week);

// Stores the week as entered (local time, Monday first) in localSchedule and derives the logger's
// fourteen GMT intervals in deviceSchedule; local time = GMT + gmtOffset hours. Each day's end must
// lie after its start, so that an interval crosses at most one midnight.
void convertScheduleToGmt(std::span<const ScheduleEntry, 7> localWeek, int gmtOffset,
                          BasicSettings& settings);

}  // namespace kilvar
