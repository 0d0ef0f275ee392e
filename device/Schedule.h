#pragma once

#include "device/BasicSettings.h"

#include <span>

namespace kilvar {

// Stores the week as entered (local time, Monday first) in localSchedule and derives the logger's
// fourteen GMT intervals in deviceSchedule; local time = GMT + gmtOffset hours. Each day's end must
// lie after its start, so that an interval crosses at most one midnight.
void convertScheduleToGmt(std::span<const ScheduleEntry, 7> localWeek, int gmtOffset,
                          BasicSettings& settings);

}  // namespace kilvar
