/*
 * Turns the trips a grid lists into what a GPX or KML file needs. It picks the format from a name
 * or from a file's extension and fits the file name to that format. mapFileTrips chooses which
 * store indexes go in, keeping the listing order. The track functions each take one trip and give
 * its name, type, description and points. The functions share no state.
 */
#include "views/MapFile.h"

#include "common/NumberText.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace kilvar {

namespace {

constexpr std::string_view gpxExtension = ".gpx";
constexpr std::string_view kmlExtension = ".kml";

// Compares letter by letter without regard to case, so strings of different lengths never match.
// The cast to unsigned char keeps tolower defined for bytes above 127.
bool sameLetters(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The bounds are inclusive, so the poles and the 180th meridian count. A NaN fails every
// comparison and is dropped.
bool onTheEarth(const GpsCoordinate& point)
{
    return point.latitude >= -90 && point.latitude <= 90 && point.longitude >= -180 && point.longitude <= 180;
}

// Each part starts a new line after the first. A trip without an end address adds nothing, not an
// empty "To: " line.
void appendLine(std::string& out, std::string_view label, std::string_view text)
{
    if (text.empty())
        return;
    out += '\n';
    out += label;
    out += text;
}

}  // namespace

std::optional<MapFormat> mapFormatNamed(std::string_view name)
{
    if (name == "gpx")
        return MapFormat::gpx;
    if (name == "kml")
        return MapFormat::kml;
    return std::nullopt;
}

std::optional<MapFormat> mapFormatOfFile(const std::filesystem::path& file)
{
    // extension() keeps the dot and takes only the last one. "trips.tar.gpx" gives ".gpx", and a
    // name without a dot gives an empty text and no format.
    const std::string extension = file.extension().string();
    if (sameLetters(extension, gpxExtension))
        return MapFormat::gpx;
    if (sameLetters(extension, kmlExtension))
        return MapFormat::kml;
    return std::nullopt;
}

std::filesystem::path mapFileName(const std::filesystem::path& chosen, MapFormat format)
{
    // The user's spelling is kept when it already names the format. "trips.GPX" for gpx comes back
    // unchanged, while "trips.kml" for gpx becomes "trips.gpx".
    if (mapFormatOfFile(chosen) == format)
        return chosen;
    std::filesystem::path name = chosen;
    return name.replace_extension(format == MapFormat::gpx ? gpxExtension : kmlExtension);
}

std::vector<std::size_t> mapFileTrips(std::span<const Trip> trips, std::span<const std::size_t> listed)
{
    std::vector<std::size_t> onMap;
    onMap.reserve(listed.size());
    // listed holds indexes into trips, each below trips.size(). Hidden trips are skipped and the
    // others keep their listing order.
    for (const std::size_t index : listed)
        if (!trips[index].isHidden())
            onMap.push_back(index);
    return onMap;
}

std::string trackName(const Trip& trip)
{
    return "Trip " + std::to_string(trip.id);
}

std::string_view trackType(const Trip& trip)
{
    return trip.isWork() ? "Work" : "Personal";
}

std::string trackDescription(const Trip& trip)
{
    std::string text(trackType(trip));
    text += " trip, car ";
    text += std::to_string(trip.carId);
    text += ", ";
    // One decimal place, with digit groups.
    text += formatGrouped(trip.distance, 1);
    text += " miles";
    appendLine(text, "From: ", trip.startAddress);
    appendLine(text, "To: ", trip.endAddress);
    appendLine(text, "Note: ", trip.comment);
    return text;
}

std::vector<GpsCoordinate> trackPoints(const Trip& trip)
{
    std::vector<GpsCoordinate> points;
    points.reserve(trip.coordinates.size());
    // Points off the earth are skipped, not clamped, so the remaining points keep their order.
    std::ranges::copy_if(trip.coordinates, std::back_inserter(points), onTheEarth);
    return points;
}

}  // namespace kilvar
