// The GPX and KML files of the listed trips, read back with Qt's XML reader and checked with
// xmllint as other map tools would read them.

#include "views/xml/MapFileWriter.h"

#include "common/DateTime.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"
#include "views/xml/XmlFile.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace kilvar {
namespace {

using test::readBytes;

// An element of the file read back: its attributes, its own text and its children.
struct Element {
    QString name;
    QString namespaceUri;
    std::map<QString, QString> attributes;
    QString text;
    std::vector<Element> children;

    // The pointers point into children and stay valid only while this Element is alive and its
    // children are left unchanged.
    std::vector<const Element*> all(const QString& childName) const
    {
        std::vector<const Element*> found;
        for (const Element& child : children)
            if (child.name == childName)
                found.push_back(&child);
        return found;
    }
    // The text of the first child of that name; empty when there is none.
    QString textOf(const QString& childName) const
    {
        const std::vector<const Element*> found = all(childName);
        return found.empty() ? QString() : found.front()->text;
    }
    bool has(const QString& childName) const { return !all(childName).empty(); }
};

// Reads until the end element that closes parent, recursing for each child. Text from every
// character event is appended to parent.text, including the whitespace between children.
void readChildren(QXmlStreamReader& reader, Element& parent)
{
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            Element& child = parent.children.emplace_back();
            child.name = reader.name().toString();
            child.namespaceUri = reader.namespaceUri().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                child.attributes[attribute.qualifiedName().toString()] = attribute.value().toString();
            // The recursive call consumes everything up to and including the child's own end
            // element.
            readChildren(reader, child);
        } else if (reader.isCharacters()) {
            parent.text += reader.text();
        } else if (reader.isEndElement()) {
            return;
        }
    }
}

// The document's root element; fails the test when the file is not well-formed.
Element readXml(const std::filesystem::path& file)
{
    const std::string bytes = readBytes(file);
    QXmlStreamReader reader(QByteArray::fromStdString(bytes));
    Element document;
    // document is a pseudo-root; the file's real root is its only child.
    readChildren(reader, document);
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();
    // A well-formed file has exactly one root; returning an empty Element lets the caller's checks
    // fail without crashing.
    if (document.children.size() != 1) {
        ADD_FAILURE() << "no single root element in " << file;
        return {};
    }
    return document.children.front();
}

// What xmllint says of the file; empty when it is well-formed.
std::string xmllintComplaints(const std::filesystem::path& file, const test::TempFolder& folder)
{
    // xmllint with --noout only checks the file. A non-zero exit is reported with its code and
    // error output.
    const test::ProgramRun run = test::runProgram({"/usr/bin/xmllint", "--noout", file.string()}, {}, folder.path());
    return run.exitCode == 0 ? std::string() : "exit " + std::to_string(run.exitCode) + ": " + run.err;
}

DateTime at(int day, int hour, int minute, int second = 0)
{
    // The result is dereferenced without a check, so callers must pass a valid time in that month.
    return *encodeDateTime(2013, 3, day, hour, minute, second);
}

Trip tripOf(std::int32_t id, std::uint8_t type, std::vector<GpsCoordinate> points)
{
    Trip trip;
    trip.id = id;
    trip.carId = 2;
    trip.tripType = type;
    trip.distance = 12.3;
    // The start and end times are what the writer puts on a track's first and last point.
    trip.startTime = at(15, 16, 5);
    trip.endTime = at(15, 16, 41, 10);
    trip.coordinates = std::move(points);
    return trip;
}

// Markup characters, quotes, non-ASCII letters, a CDATA terminator and an already escaped entity,
// all of which must come back exactly as written.
constexpr const char* specialComment = "Dépôt <Nord> & \"Zoë's\" café — ½ ¥ 日本 ]]> &amp;";

class MapFileWriterTest : public ::testing::Test {
protected:
    MapFileWriterTest()
    {
        // Trip 2 is PersonalHidden and must never be written; trip 3 has a single point, and trip
        // 4 has none.
        trips = {tripOf(1, Work, {{47.606209, -122.332071}, {47.61, -122.34}, {47.62, -122.35}}),
                 tripOf(2, PersonalHidden, {{45.1, -122.1}, {45.2, -122.2}}),
                 tripOf(3, Personal, {{-33.8688, 151.2093}}),
                 tripOf(4, Personal, {})};
        trips[0].startAddress = "A St";
        trips[0].endAddress = "B Ave";
        trips[0].comment = specialComment;
    }

    // Each write must succeed and also pass xmllint, so every test checks well-formedness too.
    std::filesystem::path write(MapFormat format, const std::vector<std::size_t>& listed)
    {
        const std::filesystem::path file = folder / (format == MapFormat::gpx ? "trips.gpx" : "trips.kml");
        const Status written = writeMapFile(format, file, trips, listed);
        EXPECT_TRUE(written.ok()) << written.message();
        EXPECT_EQ(xmllintComplaints(file, folder), "");
        return file;
    }

    test::TempFolder folder;
    std::vector<Trip> trips;
};

TEST_F(MapFileWriterTest, GpxTrackPerListedTripWithTheTimesAtItsEnds)
{
    // Listed in reverse with trip 2 left out, so the tracks come out as trips 4, 3 and 1.
    const Element gpx = readXml(write(MapFormat::gpx, {3, 2, 1, 0}));
    EXPECT_EQ(gpx.name, "gpx");
    EXPECT_EQ(gpx.attributes.at("version"), "1.1");
    EXPECT_EQ(gpx.namespaceUri, "http://www.topografix.com/GPX/1/1");

    const std::vector<const Element*> tracks = gpx.all("trk");
    ASSERT_EQ(tracks.size(), 3U);  // trip 2 keeps its places private
    EXPECT_EQ(tracks[0]->textOf("name"), "Trip 4");
    EXPECT_EQ(tracks[1]->textOf("name"), "Trip 3");
    const Element& first = *tracks[2];
    EXPECT_EQ(first.textOf("name"), "Trip 1");
    EXPECT_EQ(first.textOf("number"), "1");
    EXPECT_EQ(first.textOf("type"), "Work");
    EXPECT_EQ(first.textOf("desc"),
              QString::fromUtf8("Work trip, car 2, 12.3 miles\nFrom: A St\nTo: B Ave\nNote: ") +
                  QString::fromUtf8(specialComment));

    ASSERT_EQ(first.all("trkseg").size(), 1U);
    const std::vector<const Element*> points = first.all("trkseg")[0]->all("trkpt");
    ASSERT_EQ(points.size(), 3U);
    // Coordinates are written with six decimals.
    EXPECT_EQ(points[0]->attributes.at("lat"), "47.606209");
    EXPECT_EQ(points[0]->attributes.at("lon"), "-122.332071");
    EXPECT_EQ(points[0]->textOf("time"), "2013-03-15T16:05:00Z");
    // Only the first and last points carry a time.
    EXPECT_FALSE(points[1]->has("time"));
    EXPECT_EQ(points[2]->textOf("time"), "2013-03-15T16:41:10Z");

    // A single point is written twice, carrying the start and the end; a trip without points keeps
    // an empty segment.
    const std::vector<const Element*> single = tracks[1]->all("trkseg")[0]->all("trkpt");
    ASSERT_EQ(single.size(), 2U);
    for (const Element* point : single) {
        EXPECT_EQ(point->attributes.at("lat"), "-33.868800");
        EXPECT_EQ(point->attributes.at("lon"), "151.209300");
    }
    EXPECT_EQ(single[0]->textOf("time"), "2013-03-15T16:05:00Z");
    EXPECT_EQ(single[1]->textOf("time"), "2013-03-15T16:41:10Z");
    EXPECT_TRUE(tracks[0]->all("trkseg")[0]->children.empty());
}

// GPX takes longitudes from -180 up to, not including, 180; KML takes 180 itself.
TEST_F(MapFileWriterTest, TheMeridianAt180IsWrittenAsMinus180InGpx)
{
    // 179.9999999 rounds to 180.000000, so it too is written as -180 in GPX; 179.5 stays as it is.
    trips = {tripOf(1, Work, {{-16.5, 180.0}, {-16.6, 179.9999999}, {-16.7, -180.0}, {-16.8, 179.5}})};
    const Element gpx = readXml(write(MapFormat::gpx, {0}));
    const std::vector<const Element*> points = gpx.all("trk")[0]->all("trkseg")[0]->all("trkpt");
    std::vector<QString> longitudes;
    for (const Element* point : points)
        longitudes.push_back(point->attributes.at("lon"));
    EXPECT_EQ(longitudes, (std::vector<QString>{"-180.000000", "-180.000000", "-180.000000", "179.500000"}));

    const Element kml = readXml(write(MapFormat::kml, {0}));
    const Element& placemark = *kml.all("Document")[0]->all("Placemark")[0];
    EXPECT_TRUE(placemark.all("LineString")[0]->textOf("coordinates").startsWith("180.000000,"));
}

TEST_F(MapFileWriterTest, KmlPlacemarkPerListedTripLongitudeFirst)
{
    const Element kml = readXml(write(MapFormat::kml, {0, 1, 2, 3}));
    EXPECT_EQ(kml.name, "kml");
    EXPECT_EQ(kml.namespaceUri, "http://www.opengis.net/kml/2.2");
    ASSERT_EQ(kml.all("Document").size(), 1U);
    const Element& document = *kml.all("Document")[0];
    // Two styles, which placemarks refer to as "#work" and "#personal".
    EXPECT_EQ(document.all("Style").size(), 2U);

    const std::vector<const Element*> placemarks = document.all("Placemark");
    ASSERT_EQ(placemarks.size(), 3U);
    const Element& first = *placemarks[0];
    EXPECT_EQ(first.textOf("name"), "Trip 1");
    EXPECT_TRUE(first.textOf("description").endsWith(QString::fromUtf8(specialComment)));
    EXPECT_EQ(first.textOf("styleUrl"), "#work");
    ASSERT_TRUE(first.has("TimeSpan"));
    EXPECT_EQ(first.all("TimeSpan")[0]->textOf("begin"), "2013-03-15T16:05:00Z");
    EXPECT_EQ(first.all("TimeSpan")[0]->textOf("end"), "2013-03-15T16:41:10Z");
    ASSERT_TRUE(first.has("LineString"));
    // KML writes longitude,latitude pairs separated by single spaces.
    EXPECT_EQ(first.all("LineString")[0]->textOf("coordinates"),
              "-122.332071,47.606209 -122.340000,47.610000 -122.350000,47.620000");

    EXPECT_EQ(placemarks[1]->textOf("name"), "Trip 3");
    EXPECT_EQ(placemarks[1]->textOf("styleUrl"), "#personal");
    ASSERT_TRUE(placemarks[1]->has("Point"));  // one point makes no line
    EXPECT_EQ(placemarks[1]->all("Point")[0]->textOf("coordinates"), "151.209300,-33.868800");
    // A trip without points gets a placemark with no geometry.
    EXPECT_FALSE(placemarks[2]->has("LineString"));
    EXPECT_FALSE(placemarks[2]->has("Point"));
}

TEST_F(MapFileWriterTest, CommentsComeBackAsWrittenInBothFormats)
{
    struct Case {
        const char* name;
        std::string comment;
        QString readBack;
    };
    const Case cases[] = {
        {"markup, ampersands, quotes and letters beyond ASCII", specialComment, QString::fromUtf8(specialComment)},
        {"a line break", "first\nsecond", "first\nsecond"},
        {"control characters XML cannot hold are left out", "a\x01" "b\x0b" "c\tz", "abc\tz"},
    };
    for (const MapFormat format : {MapFormat::gpx, MapFormat::kml}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format == MapFormat::gpx ? "GPX: " : "KML: ") + c.name);
            trips[0].comment = c.comment;
            const Element root = readXml(write(format, {0}));
            const QString description = format == MapFormat::gpx
                                            ? root.all("trk").at(0)->textOf("desc")
                                            : root.all("Document").at(0)->all("Placemark").at(0)->textOf("description");
            // Only the text after "Note: " is compared, so the leading trip summary does not
            // matter. The control characters 0x01 and 0x0B are dropped, while the tab is kept.
            EXPECT_EQ(description.section(QStringLiteral("Note: "), 1), c.readBack);
        }
    }
}

TEST_F(MapFileWriterTest, LinesEndInCrLf)
{
    trips[0].comment = "first\nsecond\r\nthird";
    for (const MapFormat format : {MapFormat::gpx, MapFormat::kml}) {
        const std::string bytes = readBytes(write(format, {0, 2}));
        std::size_t lineFeeds = 0;
        // Each line feed must follow a carriage return, including those from the comment's "\n"
        // and "\r\n". at - 1 is never negative because the file starts with '<'.
        for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
            ++lineFeeds;
            EXPECT_EQ(bytes[at - 1], '\r') << "line feed at byte " << at;
        }
        // More than ten lines, so the check covered a real document and not just a line or two.
        EXPECT_GT(lineFeeds, 10U);
        EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    }
}

TEST_F(MapFileWriterTest, ManyTripsInPieces)
{
    // Several megabytes, written in pieces: each trip of the full 19 points is one track.
    trips.clear();
    // Trips with i % 7 == 3 are hidden. In 0 to 2999 there are 428 full groups of seven plus the
    // remainders 0 to 3, so 429 trips are hidden.
    for (int i = 0; i < 3000; ++i) {
        std::vector<GpsCoordinate> points;
        for (int p = 0; p < 19; ++p)
            points.push_back({45 + i * 1e-4, -122 - p * 1e-3});
        trips.push_back(tripOf(i + 1, i % 7 == 3 ? PersonalHidden : Work, points));
        trips.back().comment = i % 2 ? "Zoë's\nnote" : "";
    }
    std::vector<std::size_t> listed(trips.size());
    std::iota(listed.begin(), listed.end(), 0);
    const std::filesystem::path file = write(MapFormat::gpx, listed);
    // Over two million bytes, so the writer must handle output far larger than a single piece.
    EXPECT_GT(std::filesystem::file_size(file), 2'000'000U);
    const Element gpx = readXml(file);
    const std::vector<const Element*> tracks = gpx.all("trk");
    ASSERT_EQ(tracks.size(), 3000U - 429U);
    for (const Element* track : tracks)
        ASSERT_EQ(track->all("trkseg").at(0)->all("trkpt").size(), 19U) << track->textOf("name").toStdString();
}

TEST_F(MapFileWriterTest, FailureLeavesNoPartOfTheFile)
{
    // A plain file named like a folder makes the target's parent unusable, so the write has to
    // fail.
    test::writeBytes(folder / "not-a-folder", "");
    const std::vector<std::size_t> listed = {0};
    const Status written = writeMapFile(MapFormat::gpx, folder / "not-a-folder" / "trips.gpx", trips, listed);
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.message().empty());
    // The only file left is the one the test made, so no partial or temporary file remains.
    EXPECT_EQ(test::fileCount(folder.path()), 1);
}

TEST(XmlText, KeepsWhatXmlCanHold)
{
    // Tab, line feed and carriage return are kept. The other C0 controls are dropped, but DEL
    // (0x7F) is kept.
    EXPECT_EQ(xmlText("tab\tline\ncr\r"), "tab\tline\ncr\r");
    EXPECT_EQ(xmlText("\x01\x1f\x7f"), "\x7f");
    // U+FFFE and U+FFFF are not allowed in XML and are dropped.
    EXPECT_EQ(xmlText("\xef\xbf\xbe\xef\xbf\xbf!"), "!");  // U+FFFE and U+FFFF
    // UTF-8 input comes back as the same characters in a QString.
    EXPECT_EQ(xmlText("Zo\xc3\xab"), QString::fromUtf8("Zoë"));
}

}  // namespace
}  // namespace kilvar
