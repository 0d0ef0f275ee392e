/*
 * Converts a week of local working hours into the logger's GMT schedule, and checks a local week.
 * convertScheduleToGmt copies each local day into localSchedule and passes it to placeDay.
 * placeDay shifts it by the offset into the fourteen deviceSchedule entries, two per day, and
 * splits a day that crosses midnight after the shift into two pieces. GmtWeek records which
 * entries were filled, so that releaseUntaken marks the rest unused once all seven days are
 * placed.
 */
#include "device/Schedule.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace kilvar {

namespace {

constexpr int daysPerWeek = 7;
constexpr int hoursPerDay = 24;

// Entries 2d and 2d+1 belong to day d, with Monday as day 0, as in dayName.
class GmtWeek {
public:
    explicit GmtWeek(std::array<ScheduleEntry, 14>& entries) : entries_(entries) {}

    // Into the first free entry of the candidates; a piece with no free entry is dropped.
    void place(std::initializer_list<int> candidates, std::uint8_t use, int startHour, int startMin,
               int endHour, int endMin)
    {
        // Candidates are tried in the order given, and the first free one takes the piece.
        for (const int index : candidates) {
            if (taken_[index])
                continue;
            entries_[index] = {use, static_cast<std::uint8_t>(startHour), static_cast<std::uint8_t>(startMin),
                               static_cast<std::uint8_t>(endHour), static_cast<std::uint8_t>(endMin)};
            taken_[index] = true;
            return;
        }
    }

    // Entries no day landed in keep their times but are not in use.
    void releaseUntaken()
    {
        for (std::size_t index = 0; index < entries_.size(); ++index)
            if (!taken_[index])
                entries_[index].use = 0;
    }

private:
    std::array<ScheduleEntry, 14>& entries_;
    std::array<bool, 14> taken_{};
};

void placeDay(GmtWeek& week, int day, const ScheduleEntry& local, int gmtOffset)
{
    // For example, offset +2 and Monday 01:00 to 17:00 give start -1 and end 15. Entry 13
    // (Sunday's second) gets 23:00 to 23:59, and entry 0 gets 00:00 to 15:00.
    const int start = local.startHour - gmtOffset;
    const int end = local.endHour - gmtOffset;
    const int next = (day + 1) % daysPerWeek;
    // Adding 6 gives the day before without a negative remainder: Monday 0 gives Sunday 6.
    const int previous = (day + 6) % daysPerWeek;
    const int m1 = local.startMin;
    const int m2 = local.endMin;
    const std::uint8_t use = local.use;

    if (start >= 0 && end < hoursPerDay) {
        week.place({2 * day, 2 * day + 1}, use, start, m1, end, m2);
    } else if (start >= hoursPerDay) {
        week.place({2 * next, 2 * next + 1}, use, start - hoursPerDay, m1, end - hoursPerDay, m2);
    } else if (start >= 0 && start < hoursPerDay && end >= hoursPerDay) {
        week.place({2 * day + 1}, use, start, m1, 23, 59);
        week.place({2 * next}, use, 0, 0, end - hoursPerDay, m2);
    } else if (end < 0) {
        // The whole day shifted before midnight: the previous day's second entry is tried first,
        // then its first.
        week.place({2 * previous + 1, 2 * previous}, use, start + hoursPerDay, m1, end + hoursPerDay, m2);
    } else if (start < 0 && end >= 0 && end < hoursPerDay) {
        week.place({2 * previous + 1}, use, start + hoursPerDay, m1, 23, 59);
        week.place({2 * day}, use, 0, 0, end, m2);
    }
}

int minutesOfDay(int hour, int minute)
{
    // For example, 17:30 gives 1050.
    return hour * 60 + minute;
}

}  // namespace

std::string_view dayName(int day)
{
    static constexpr std::array<std::string_view, daysPerWeek> names{
        "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // at throws std::out_of_range for a day outside 0 to 6.
    return names.at(static_cast<std::size_t>(day));
}

WorkWeek defaultWorkWeek()
{
    WorkWeek week;
    // Every day starts unused, at 08:00 to 17:00.
    week.fill({0, 8, 0, 17, 0});
    return week;
}

WorkWeek workWeekFromDevice(std::span<const ScheduleEntry, 7> localSchedule)
{
    WorkWeek week;
    for (std::size_t day = 0; day < week.size(); ++day) {
        const ScheduleEntry& stored = localSchedule[day];
        // A stored day with any field out of range is shown as not in use, and each field is
        // clamped: a startHour of 0xFF shows 23.
        const bool inRange =
            stored.startHour <= 23 && stored.endHour <= 23 && stored.startMin <= 59 && stored.endMin <= 59;
        week[day] = {static_cast<std::uint8_t>(stored.use != 0 && inRange ? 1 : 0),
                     std::min<std::uint8_t>(stored.startHour, 23),
                     std::min<std::uint8_t>(stored.startMin, 59), std::min<std::uint8_t>(stored.endHour, 23),
                     std::min<std::uint8_t>(stored.endMin, 59)};
    }
    return week;
}

std::optional<std::string> checkScheduleRow(const WorkWeek& week, int row)
{
    const ScheduleEntry& day = week.at(static_cast<std::size_t>(row));
    // End must be strictly later than start, so 08:00 to 08:00 is rejected.
    if (minutesOfDay(day.endHour, day.endMin) > minutesOfDay(day.startHour, day.startMin))
        return std::nullopt;
    return "The " + std::string(dayName(row)) +
           " Work Schedule Start Time must be smaller than End Time. Please review settings.";
}

std::optional<ScheduleProblem> checkSchedule(const WorkWeek& week)
{
    // Only the first failing day is reported, Monday first.
    for (int row = 0; row < daysPerWeek; ++row)
        if (std::optional<std::string> message = checkScheduleRow(week, row))
            return ScheduleProblem{row, std::move(*message)};
    return std::nullopt;
}

void convertScheduleToGmt(std::span<const ScheduleEntry, 7> localWeek, int gmtOffset, BasicSettings& settings)
{
    GmtWeek week(settings.deviceSchedule);
    for (int day = 0; day < daysPerWeek; ++day) {
        const ScheduleEntry& local = localWeek[static_cast<std::size_t>(day)];
        settings.localSchedule[static_cast<std::size_t>(day)] = local;
        placeDay(week, day, local, gmtOffset);
    }
    // Runs after all seven days, so an entry taken by any day is kept in use.
    week.releaseUntaken();
}

}  // namespace kilvar
