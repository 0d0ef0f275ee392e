#pragma once

#include "sync/Trip.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar {

// The trips the grid lists, as tracks for other map tools: GPX (GPS Exchange) and KML (Google
// Earth) files with one track per trip, named "Trip N", its stored points in order, the first
// stamped with the trip's start and the last with its end (UTC; in GPX a trip of one point has it
// twice, so that both times are kept). PersonalHidden trips never go into a map file: their places
// are private.

enum class MapFormat { gpx, kml };

// "gpx" or "kml", as kilvar-tool export's --format names them.
std::optional<MapFormat> mapFormatNamed(std::string_view name);
// The format a file's extension names (".gpx", ".KML"), if it names one.
std::optional<MapFormat> mapFormatOfFile(const std::filesystem::path& file);
// The chosen name with its extension replaced by the format's, as the CSV export does with ".csv":
// "trips.txt" gives "trips.gpx"; "trips.GPX" stays as it is.
std::filesystem::path mapFileName(const std::filesystem::path& chosen, MapFormat format);

// The listed trips (store indexes in listing order) that go into a map file: all but the
// PersonalHidden ones.
std::vector<std::size_t> mapFileTrips(std::span<const Trip> trips, std::span<const std::size_t> listed);

// "Trip 7"
std::string trackName(const Trip& trip);
// "Work" or "Personal"
std::string_view trackType(const Trip& trip);
// "Work trip, car 2, 12.3 miles", then "From: A St", "To: B Ave" and "Note: <comment>" on lines
// of their own, each only when the trip has it. Distances in the English form ("1,234.6").
std::string trackDescription(const Trip& trip);
// The trip's points that lie on the earth (latitude -90 to 90, longitude -180 to 180), in order;
// a damaged data file may hold others, which no map tool could place. Being that small, they are
// written by formatCoordinate without digit groups.
std::vector<GpsCoordinate> trackPoints(const Trip& trip);

}  // namespace kilvar
