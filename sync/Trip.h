#pragma once

#include "common/DateTime.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kilvar {

// The trip type that comes with every GPS record. Only Work counts as work; 3 has no meaning of
// its own and is treated as Personal.
enum TripType : std::uint8_t {
    Personal = 0,
    Work = 1,
    PersonalHidden = 2,  // personal, places withheld: no addresses, no map link
};

// "Work", "PersonalHidden" or "Personal" (for every other value), as kilvar-tool lists trip types.
inline const char* tripTypeName(std::uint8_t tripType)
{
    switch (tripType) {
    case Work:
        return "Work";
    case PersonalHidden:
        return "PersonalHidden";
    default:
        return "Personal";
    }
}

struct GpsCoordinate {
    double latitude = 0;   // decimal degrees, south negative
    double longitude = 0;  // decimal degrees, west negative

    friend bool operator==(const GpsCoordinate&, const GpsCoordinate&) = default;
};

// A point on the earth: latitude within 90 degrees of the equator, longitude within 180 of the
// prime meridian (not a number is neither).
inline bool isOnEarth(const GpsCoordinate& point)
{
    return std::abs(point.latitude) <= 90 && std::abs(point.longitude) <= 180;
}

// Where in the logger's memory a trip's record was read.
struct LogPosition {
    std::uint32_t block = 0;
    std::uint8_t page = 0;
    std::uint8_t sector = 0;
    std::uint32_t recordTag = 0;

    friend bool operator==(const LogPosition&, const LogPosition&) = default;
};

struct LogPositionHash {
    std::size_t operator()(const LogPosition& position) const
    {
        const std::uint64_t sector =
            (std::uint64_t{position.block} << 16) | (std::uint64_t{position.page} << 8) | position.sector;
        return std::hash<std::uint64_t>{}(sector * 0x9E3779B97F4A7C15ULL ^ position.recordTag);
    }
};

// A trip known by where its first and last records lie in the logger's memory: what matches a data
// file line to a trip, whatever the numbers of either.
struct TripEnds {
    LogPosition start;
    LogPosition end;

    friend bool operator==(const TripEnds&, const TripEnds&) = default;
};

struct TripEndsHash {
    std::size_t operator()(const TripEnds& ends) const
    {
        return LogPositionHash{}(ends.start) * 31 + LogPositionHash{}(ends.end);
    }
};

struct Trip {
    std::int32_t id = 0;
    std::int32_t carId = 0;
    std::uint8_t tripType = Personal;
    double distance = 0;  // miles
    DateTime startTime = 0;
    DateTime endTime = 0;
    std::string startAddress;
    std::string endAddress;
    std::string comment;
    LogPosition startPosition;
    LogPosition endPosition;
    std::vector<GpsCoordinate> coordinates;  // thinned: at most 19, first and last always kept
    // The logger recorded the trip as PersonalHidden and the user has since marked it otherwise: its
    // places stay withheld. Not part of the data file's line; the trip corrections set it.
    bool placesWithheld = false;

    bool isWork() const { return tripType == Work; }
    // Places withheld: no addresses looked up or shown, no map link, no track.
    bool isHidden() const { return tripType == PersonalHidden || placesWithheld; }
    TripEnds ends() const { return {startPosition, endPosition}; }

    friend bool operator==(const Trip&, const Trip&) = default;
};

}  // namespace kilvar
