#pragma once

#include "common/Status.h"
#include "common/ui/Prompter.h"
#include "views/DetailTrips.h"
#include "views/MapFile.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace kilvar {

class DownloadManager;

// The file types "Export..." offers, CSV first: "(*.csv)", "GPS Exchange (*.gpx)",
// "Google Earth KML (*.kml)", "All Files (*.*)".
QString exportFileTypes();

// The map format of the type chosen in the save dialog; none for CSV. Under "All Files" the name's
// extension decides, CSV unless it is ".gpx" or ".kml".
std::optional<MapFormat> chosenMapFormat(const Prompter::SavedFile& chosen);

// The map file of the trips the grid lists, in record order, with their points from the store;
// PersonalHidden trips left out. A record whose trip is no longer at its place in the store (the
// store was refilled after the grid) is left out too.
Status writeListedTracks(MapFormat format, const std::filesystem::path& file, const DetailTripsGrid& grid,
                         const DownloadManager& store);

}  // namespace kilvar
