#pragma once

#include "sync/Trip.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kilvar {

inline constexpr std::string_view defaultMapServiceText = "https://maps.google.com";

// The address every map link starts with: scheme and host, a port may follow, no "/" at the end.
// Key Host of section [Maps] in the program preferences file; a value without a scheme gets
// "http://" in front of it.
std::string readMapService(const std::filesystem::path& preferencesFile);
std::string configuredMapService();

// A route through the points on the map service: "<service>/maps?saddr=P1&daddr=P2+to:P3...+to:Pn",
// each point as latitude "," longitude with six decimals. Empty for fewer than two points, which
// cannot make a route.
std::string buildMapLink(std::span<const GpsCoordinate> points, std::string_view mapService);

}  // namespace kilvar
