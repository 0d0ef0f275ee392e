/*
 * Writes trips as a KML document through XmlFile. writeKmlFile opens kml and one Document, writes
 * the two line styles once, then one Placemark per selected trip. writePlacemark writes the name,
 * description and time span, refers to a style by its id and leaves the shape to writeGeometry,
 * whose coordinate text comes from coordinatesText. The ids written by writeStyle and the ones
 * named in styleUrl must match for a placemark to take its colour.
 */
#include "views/xml/KmlFile.h"

#include "common/CoordinateText.h"
#include "common/DateTime.h"
#include "views/MapFile.h"
#include "views/xml/XmlFile.h"

namespace kilvar {

namespace {

const QString kmlNamespace = QStringLiteral("http://www.opengis.net/kml/2.2");

// A shared line style: the id that placemarks name after a '#', and the colour as eight hex
// digits.
struct TrackStyle {
    QString id;
    QString colour;  // KML's order: alpha, blue, green, red
};

const TrackStyle workStyle{QStringLiteral("work"), QStringLiteral("ffd06010")};
const TrackStyle personalStyle{QStringLiteral("personal"), QStringLiteral("ff20a040")};

void writeStyle(QXmlStreamWriter& xml, const TrackStyle& style)
{
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("id"), style.id);
    xml.writeStartElement(QStringLiteral("LineStyle"));
    xml.writeTextElement(QStringLiteral("color"), style.colour);
    xml.writeTextElement(QStringLiteral("width"), QStringLiteral("3"));
    xml.writeEndElement();
    xml.writeEndElement();
}

// KML writes longitude first: "-122.332071,47.606209 -122.3,47.7".
QString coordinatesText(const std::vector<GpsCoordinate>& points)
{
    std::string text;
    // About 24 characters per point is only a size guess to spare regrowing; the string still
    // grows past it if needed.
    text.reserve(24 * points.size());
    for (const GpsCoordinate& point : points) {
        // A space goes before every tuple but the first, so the text neither starts nor ends with
        // one.
        if (!text.empty())
            text += ' ';
        appendCoordinate(text, point.longitude);
        text += ',';
        appendCoordinate(text, point.latitude);
    }
    return QString::fromStdString(text);
}

void writeGeometry(QXmlStreamWriter& xml, const std::vector<GpsCoordinate>& points)
{
    // With no points the placemark gets no geometry at all, but it keeps its name, time span and
    // style.
    if (points.empty())
        return;
    if (points.size() == 1) {
        xml.writeStartElement(QStringLiteral("Point"));
    } else {
        xml.writeStartElement(QStringLiteral("LineString"));
        // A tessellate value of 1 asks viewers to lay the line along the ground between its
        // points.
        xml.writeTextElement(QStringLiteral("tessellate"), QStringLiteral("1"));
    }
    xml.writeTextElement(QStringLiteral("coordinates"), coordinatesText(points));
    xml.writeEndElement();
}

// KML keeps a placemark's elements in this order: name, description, time, style, geometry.
void writePlacemark(XmlFile& file, const Trip& trip)
{
    QXmlStreamWriter& xml = file.xml();
    xml.writeStartElement(QStringLiteral("Placemark"));
    file.writeText(QStringLiteral("name"), trackName(trip));
    file.writeText(QStringLiteral("description"), trackDescription(trip));
    xml.writeStartElement(QStringLiteral("TimeSpan"));
    xml.writeTextElement(QStringLiteral("begin"), QString::fromStdString(formatIsoUtc(trip.startTime)));
    xml.writeTextElement(QStringLiteral("end"), QString::fromStdString(formatIsoUtc(trip.endTime)));
    xml.writeEndElement();
    // isWork() picks the style, so a work trip refers to '#work' and every other trip to
    // '#personal'.
    xml.writeTextElement(QStringLiteral("styleUrl"),
                         QLatin1Char('#') + (trip.isWork() ? workStyle : personalStyle).id);
    writeGeometry(xml, trackPoints(trip));
    xml.writeEndElement();
}

}  // namespace

Status writeKmlFile(const std::filesystem::path& file, std::span<const Trip> trips,
                    std::span<const std::size_t> indexes)
{
    XmlFile kml(file);
    QXmlStreamWriter& xml = kml.xml();
    xml.writeStartElement(QStringLiteral("kml"));
    xml.writeDefaultNamespace(kmlNamespace);
    xml.writeStartElement(QStringLiteral("Document"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Kilvar Log trips"));
    writeStyle(xml, workStyle);
    writeStyle(xml, personalStyle);
    // Each index must lie inside trips, since it is used unchecked; placemarks follow the order of
    // indexes.
    for (const std::size_t index : indexes)
        writePlacemark(kml, trips[index]);
    xml.writeEndElement();
    xml.writeEndElement();
    return kml.commit();
}

}  // namespace kilvar
