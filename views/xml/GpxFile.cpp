/*
 * Writes trips as a GPX document through XmlFile. writeGpxFile opens the gpx root with its
 * namespace, version, creator and a metadata name, then hands each selected trip to writeTrack.
 * writeTrack writes one trk holding a single trkseg and passes each point to writePoint. commit()
 * then closes the document and puts the file in place.
 */
#include "views/xml/GpxFile.h"

#include "common/CoordinateText.h"
#include "common/DateTime.h"
#include "views/MapFile.h"
#include "views/xml/XmlFile.h"

#include <optional>
#include <string>

namespace kilvar {

namespace {

const QString gpxNamespace = QStringLiteral("http://www.topografix.com/GPX/1/1");

// GPX takes longitudes from -180 up to, not including, 180: the meridian at 180 is written as -180.
std::string gpxLongitude(double longitude)
{
    std::string text = formatCoordinate(longitude);
    // The test is on the formatted text, so any longitude that formatCoordinate writes as
    // 180.000000 becomes -180.000000, and every other text passes through unchanged.
    return text == "180.000000" ? "-180.000000" : text;
}

void writePoint(QXmlStreamWriter& xml, const GpsCoordinate& point, std::optional<DateTime> time)
{
    xml.writeStartElement(QStringLiteral("trkpt"));
    xml.writeAttribute(QStringLiteral("lat"), QString::fromStdString(formatCoordinate(point.latitude)));
    xml.writeAttribute(QStringLiteral("lon"), QString::fromStdString(gpxLongitude(point.longitude)));
    // A point given no time writes no time element, as happens for the middle points of a track.
    if (time)
        xml.writeTextElement(QStringLiteral("time"), QString::fromStdString(formatIsoUtc(*time)));
    xml.writeEndElement();
}

// GPX keeps a track's elements in this order: name, desc, number, type, then the segments.
void writeTrack(XmlFile& file, const Trip& trip)
{
    QXmlStreamWriter& xml = file.xml();
    xml.writeStartElement(QStringLiteral("trk"));
    file.writeText(QStringLiteral("name"), trackName(trip));
    file.writeText(QStringLiteral("desc"), trackDescription(trip));
    // A trip id below zero writes no number element; ids from 0 up are written as they are.
    if (trip.id >= 0)
        xml.writeTextElement(QStringLiteral("number"), QString::number(trip.id));
    file.writeText(QStringLiteral("type"), trackType(trip));
    xml.writeStartElement(QStringLiteral("trkseg"));
    std::vector<GpsCoordinate> points = trackPoints(trip);
    // A trip of one point stays there from its start to its end: the point twice keeps both times.
    if (points.size() == 1)
        points.push_back(points.front());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Index 0 takes the start time and the last index the end time, so with two or more points
        // no point gets both. An empty point list writes an empty trkseg.
        std::optional<DateTime> time;
        if (i == 0)
            time = trip.startTime;
        else if (i + 1 == points.size())
            time = trip.endTime;
        writePoint(xml, points[i], time);
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

}  // namespace

Status writeGpxFile(const std::filesystem::path& file, std::span<const Trip> trips,
                    std::span<const std::size_t> indexes)
{
    XmlFile gpx(file);
    QXmlStreamWriter& xml = gpx.xml();
    xml.writeStartElement(QStringLiteral("gpx"));
    xml.writeDefaultNamespace(gpxNamespace);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Kilvar Log"));
    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Kilvar Log trips"));
    xml.writeEndElement();
    // Each index must lie inside trips, since it is used unchecked; tracks come out in the order
    // of indexes.
    for (const std::size_t index : indexes)
        writeTrack(gpx, trips[index]);
    xml.writeEndElement();
    return gpx.commit();
}

}  // namespace kilvar
