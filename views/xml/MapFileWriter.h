#pragma once

#include "common/Status.h"
#include "sync/Trip.h"
#include "views/MapFile.h"

#include <cstddef>
#include <filesystem>
#include <span>

namespace kilvar {

// The map file of the given format with the listed trips (store indexes in listing order), the
// PersonalHidden ones left out, as the trips page's "Export..." and kilvar-tool export write it.
Status writeMapFile(MapFormat format, const std::filesystem::path& file, std::span<const Trip> trips,
                    std::span<const std::size_t> listed);

}  // namespace kilvar
