#pragma once

#include "common/Status.h"
#include "sync/Trip.h"

#include <cstddef>
#include <filesystem>
#include <span>

namespace kilvar {

// A KML 2.2 file (Google Earth) of the trips at `indexes`, in that order: one <Placemark> per trip
// with its name, description, time span (UTC) and a <LineString> through its points (a <Point>
// for a trip of one point), work and personal trips in colours of their own.
Status writeKmlFile(const std::filesystem::path& file, std::span<const Trip> trips,
                    std::span<const std::size_t> indexes);

}  // namespace kilvar
