#pragma once

#include "common/Status.h"
#include "sync/Trip.h"

#include <cstddef>
#include <filesystem>
#include <span>

namespace kilvar {

// A GPX 1.1 file (GPS Exchange) of the trips at `indexes`, in that order: one <trk> per trip with
// its name, description, number and type, and one <trkseg> of its points, the first stamped with
// the start time and the last with the end time (UTC).
Status writeGpxFile(const std::filesystem::path& file, std::span<const Trip> trips,
                    std::span<const std::size_t> indexes);

}  // namespace kilvar
