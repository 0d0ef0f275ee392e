#pragma once

#include "reports/ReportSettings.h"
#include "sync/Trip.h"

#include <cstdint>

namespace kilvar::test {

inline DateTime day(int year, int month, int dayOfMonth, int hour = 0, int minute = 0)
{
    return *encodeDateTime(year, month, dayOfMonth, hour, minute);
}

// A trip of an hour from the given local start; report settings built with utcReportSettings keep
// local time equal to logger time.
inline Trip reportTrip(std::int32_t id, std::int32_t carId, bool work, double miles, DateTime start)
{
    Trip trip;
    trip.id = id;
    trip.carId = carId;
    trip.tripType = work ? Work : Personal;
    trip.distance = miles;
    trip.startTime = start;
    trip.endTime = start + 1.0 / 24;
    return trip;
}

// January 2013, both trip kinds, local time = UTC, no dates ticked, business start on 1 January.
inline ReportSettings utcReportSettings()
{
    ReportSettings settings = defaultReportSettings(day(2013, 1, 31));
    settings.filter.gmtOffsetReport = 12;
    return settings;
}

}  // namespace kilvar::test
