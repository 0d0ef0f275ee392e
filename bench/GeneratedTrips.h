#pragma once

// The trips the benchmarks store, load and show: 37-minute trips of 19 points around one city,
// every one with both addresses, one in three PersonalHidden.

#include "common/DateTime.h"
#include "sync/Trip.h"

#include <cstdint>
#include <random>

namespace kilvar::bench {

inline constexpr int pointsPerTrip = 19;

// The trip at `index` (from 0); `time` is its start and moves on to the next trip's.
inline Trip generatedTrip(int index, double& time, std::mt19937& random)
{
    std::uniform_real_distribution<double> step(-0.01, 0.01);
    std::uniform_real_distribution<double> miles(0.5, 60);
    Trip trip;
    trip.id = index + 1;
    trip.tripType = static_cast<std::uint8_t>(index % 3);
    trip.carId = 1 + index % 3;
    trip.startTime = time;
    time += 37.0 / 1440;
    trip.endTime = time;
    time += 163.0 / 1440;
    trip.distance = miles(random);
    trip.startAddress = "1234 Example Boulevard/ Springfield/ CA 94110/ USA";
    trip.endAddress = "77 Main Street/ Oakland/ CA 94607/ USA";
    trip.startPosition = {static_cast<std::uint32_t>(1 + index / 400), static_cast<std::uint8_t>(index % 64),
                          1, static_cast<std::uint32_t>(index * 40)};
    trip.endPosition = trip.startPosition;
    trip.endPosition.recordTag += 39;
    GpsCoordinate point{37.7749 + step(random), -122.4194 + step(random)};
    for (int k = 0; k < pointsPerTrip; ++k) {
        trip.coordinates.push_back(point);
        point.latitude += step(random) / 10;
        point.longitude += step(random) / 10;
    }
    return trip;
}

}  // namespace kilvar::bench
