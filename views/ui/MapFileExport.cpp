/*
 * Offers the export file types and turns the chosen type back into a map format. It writes the
 * trips the grid lists, taking their points from the store. The same three filter names are used
 * to build the list and to compare the choice, so they must stay identical.
 */
#include "views/ui/MapFileExport.h"

#include "sync/DownloadManager.h"
#include "views/xml/MapFileWriter.h"

#include <vector>

namespace kilvar {

namespace {

const QString csvType = QStringLiteral("(*.csv)");
const QString gpxType = QStringLiteral("GPS Exchange (*.gpx)");
const QString kmlType = QStringLiteral("Google Earth KML (*.kml)");

}  // namespace

QString exportFileTypes()
{
    // The types are written as name|pattern pairs and converted by qtFileFilter.
    return qtFileFilter(csvType + QStringLiteral("|*.csv|") + gpxType + QStringLiteral("|*.gpx|") + kmlType +
                        QStringLiteral("|*.kml|All Files (*.*)|*.*|"));
}

std::optional<MapFormat> chosenMapFormat(const Prompter::SavedFile& chosen)
{
    if (chosen.filter == gpxType)
        return MapFormat::gpx;
    if (chosen.filter == kmlType)
        return MapFormat::kml;
    if (chosen.filter == csvType)
        return std::nullopt;
    // Any other filter, such as All Files, falls back to the file name's extension.
    return mapFormatOfFile(chosen.path.toStdString());
}

Status writeListedTracks(MapFormat format, const std::filesystem::path& file, const DetailTripsGrid& grid,
                         const DownloadManager& store)
{
    // One snapshot is used throughout, so the row indexes are checked against the same trips that
    // are written.
    const std::vector<Trip> trips = store.snapshot();
    std::vector<std::size_t> listed;
    listed.reserve(grid.size());
    // A row is kept only if its store index is in range and the trip at that index still has the
    // row's id.
    for (const DetailTripRow& row : grid.rows)
        if (row.storeIndex < trips.size() && trips[row.storeIndex].id == row.id)
            listed.push_back(row.storeIndex);
    return writeMapFile(format, file, trips, listed);
}

}  // namespace kilvar
