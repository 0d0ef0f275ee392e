/*
 * Reads which map service to use from the preferences file and builds route links on it from a
 * trip's points. readMapService normalises the configured host once, and buildMapLink joins that
 * text with the points in the saddr/daddr form.
 */
#include "views/MapLinks.h"

#include "common/CoordinateText.h"
#include "views/Geocoder.h"

namespace kilvar {

namespace {

void appendPoint(std::string& out, const GpsCoordinate& point)
{
    appendCoordinate(out, point.latitude);
    out += ',';
    appendCoordinate(out, point.longitude);
}

}  // namespace

std::string readMapService(const std::filesystem::path& preferencesFile)
{
    std::string service = readServiceHost(preferencesFile, "Maps", defaultMapServiceText);
    while (!service.empty() && service.back() == '/')
        service.pop_back();
    if (service.empty())
        service = defaultMapServiceText;
    if (service.find("://") == std::string::npos)
        service.insert(0, "http://");
    return service;
}

std::string configuredMapService()
{
    return readMapService(programPreferencesPath());
}

std::string buildMapLink(std::span<const GpsCoordinate> points, std::string_view mapService)
{
    if (points.size() < 2)
        return {};
    // Built in a reused buffer and copied out at its exact size: a grid holds one link per trip.
    thread_local std::string link;
    // The buffer keeps its capacity across calls on the same thread. clear() drops the last link's
    // text, and the return copies the link out.
    link.clear();
    link.append(mapService).append("/maps?saddr=");
    appendPoint(link, points[0]);
    link += "&daddr=";
    appendPoint(link, points[1]);
    // With exactly two points the subspan is empty and no "+to:" part is added.
    for (const GpsCoordinate& point : points.subspan(2)) {
        link += "+to:";
        appendPoint(link, point);
    }
    return link;
}

}  // namespace kilvar
