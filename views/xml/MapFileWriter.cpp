/*
 * Turns the listed indexes into the trips to write with mapFileTrips, then hands them to the
 * writer for the chosen format.
 */
#include "views/xml/MapFileWriter.h"

#include "views/xml/GpxFile.h"
#include "views/xml/KmlFile.h"

#include <vector>

namespace kilvar {

Status writeMapFile(MapFormat format, const std::filesystem::path& file, std::span<const Trip> trips,
                    std::span<const std::size_t> listed)
{
    const std::vector<std::size_t> indexes = mapFileTrips(trips, listed);
    switch (format) {
    case MapFormat::gpx:
        return writeGpxFile(file, trips, indexes);
    case MapFormat::kml:
        // kml, and any value outside both cases, falls through to the KML writer, so every path
        // returns a status.
        break;
    }
    return writeKmlFile(file, trips, indexes);
}

}  // namespace kilvar
