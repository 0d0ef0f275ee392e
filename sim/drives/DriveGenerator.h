#pragma once

#include "common/DateTime.h"
#include "sync/GpsData.h"
#include "sync/Trip.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kilvar::sim {

// Work hours of one weekday, local time, in minutes after midnight: [start, end).
struct WorkHours {
    int startMinute = 8 * 60;
    int endMinute = 17 * 60;
};

struct LocalDay {
    int month = 1;
    int day = 1;
};

struct DriveOptions {
    int days = 30;
    unsigned seed = 1;
    std::uint32_t serial = 0;  // two loggers with the same seed still drive differently
    // Local date of the first day. A log that would run past the logger's last year starts earlier
    // instead, so that it ends on lastDriveDay().
    int firstYear = 2013;
    int firstMonth = 1;
    int firstDay = 7;
    int gmtOffsetHours = -8;  // local time = logger time + offset
    GpsCoordinate home{45.5231, -122.6765};
    // 0 = Monday; a day without work hours is personal all day.
    std::array<std::optional<WorkHours>, 7> schedule{WorkHours{}, WorkHours{},  WorkHours{}, WorkHours{},
                                                     WorkHours{}, std::nullopt, std::nullopt};
    // Days off: personal all day.
    std::vector<LocalDay> exceptionDays{{1, 1},   {1, 21},  {2, 18},  {5, 27},  {7, 4},  {9, 2},
                                        {11, 28}, {11, 29}, {12, 24}, {12, 25}, {12, 26}};
    std::uint8_t workCar = 1;    // commutes and client visits
    std::uint8_t familyCar = 2;  // errands and outings, sometimes with places withheld
    std::uint32_t firstRecordTag = 0x00010000;
    std::uint32_t startDataBlock = 1;  // where the log lies, for the expected trips' positions
};

struct GeneratedLog {
    std::vector<GpsData> records;  // in log order: record i lies where recordPosition(i) says
    // Each drive, or part of one, that is long enough to count, as the generator drove it: the
    // car, the trip type, the time and place in the log of its first and last record, the length
    // of the route (on the generator's own flat map of the area) and the first and last point.
    std::vector<Trip> expectedTrips;
};

// How far the distance the logger's software gives a trip may lie from the length of the route
// the generator drove: receiver noise, corners cut where points closer than the minimum step are
// left out, and the earth measured as a sphere.
inline double tripDistanceTolerance(double routeMiles)
{
    return 0.002 * routeMiles + 0.05;
}

// The local days a generated log may cover: the logger's years (2010 to 2015) less a day at each
// end, so that no time zone offset carries a record into a year the logger cannot write.
DateTime firstDriveDay();
DateTime lastDriveDay();
int mostDriveDays();

// Drives around the home position over the given days, a record every 3 seconds while moving,
// with short stops, changes between work and personal at the edges of the work hours, stray time
// stamps, single stray records and hops too short to count. At most mostDriveDays() days are
// driven. The expected trips follow from the generator's own knowledge of the drives; no drive,
// nor part of one, comes out within a few hundredths of a mile of the shortest trip that counts.
GeneratedLog generateDrives(const DriveOptions& options);

}  // namespace kilvar::sim
