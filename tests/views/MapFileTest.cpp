/*
 * Tests the helpers that prepare trips for map files: format names and file extensions, which
 * listed trips may be written, the name, type and description of a track, and which points a map
 * can place. tripOf gives every trip car 2, 12.34 miles and two valid points, which is what the
 * expected descriptions rely on.
 */
#include "views/MapFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kilvar {
namespace {

// The fixed car and distance show up in every expected description, as "car 2" and "12.3 miles".
Trip tripOf(std::int32_t id, std::uint8_t type)
{
    Trip trip;
    trip.id = id;
    trip.carId = 2;
    trip.tripType = type;
    trip.distance = 12.34;
    trip.coordinates = {{47.6, -122.3}, {47.7, -122.4}};
    return trip;
}

TEST(MapFile, FormatsByNameAndExtension)
{
    EXPECT_EQ(mapFormatNamed("gpx"), MapFormat::gpx);
    EXPECT_EQ(mapFormatNamed("kml"), MapFormat::kml);
    // Format names match only in lower case.
    EXPECT_EQ(mapFormatNamed("GPX"), std::nullopt);  // the tool's option is written in lower case
    EXPECT_EQ(mapFormatNamed("csv"), std::nullopt);

    struct Case {
        const char* chosen;
        std::optional<MapFormat> ofFile;
        const char* asGpx;
        const char* asKml;
    };
    // A recognised extension is matched without regard to case and kept as the user spelled it
    // when it fits the format. Any other last extension is replaced, and a name with none gets
    // one, so "gpx" with no dot is a stem. Only the last dot counts, as in "my.trips.csv".
    const Case cases[] = {
        {"trips.gpx", MapFormat::gpx, "trips.gpx", "trips.kml"},
        {"trips.KML", MapFormat::kml, "trips.gpx", "trips.KML"},  // the user's spelling stays
        {"trips.txt", std::nullopt, "trips.gpx", "trips.kml"},
        {"trips", std::nullopt, "trips.gpx", "trips.kml"},
        {"/home/d/my.trips.csv", std::nullopt, "/home/d/my.trips.gpx", "/home/d/my.trips.kml"},
        {"gpx", std::nullopt, "gpx.gpx", "gpx.kml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(mapFormatOfFile(c.chosen), c.ofFile);
        EXPECT_EQ(mapFileName(c.chosen, MapFormat::gpx), c.asGpx);
        EXPECT_EQ(mapFileName(c.chosen, MapFormat::kml), c.asKml);
    }
}

TEST(MapFile, ListedTripsWithoutThePrivateOnes)
{
    const std::vector<Trip> trips = {tripOf(1, Work), tripOf(2, PersonalHidden), tripOf(3, Personal),
                                     tripOf(4, 3), tripOf(5, PersonalHidden)};
    // Indexes refer to trips and their order is kept, but PersonalHidden trips are dropped: from
    // {4, 3, 2, 1, 0}, indexes 4 and 1 go, leaving {3, 2, 0}.
    const std::vector<std::size_t> listed = {4, 3, 2, 1, 0};
    EXPECT_EQ(mapFileTrips(trips, listed), (std::vector<std::size_t>{3, 2, 0}));
    EXPECT_TRUE(mapFileTrips(trips, {}).empty());
}

TEST(MapFile, NameTypeAndDescription)
{
    struct Case {
        const char* name;
        Trip trip;
        std::string description;
    };
    Trip full = tripOf(7, Work);
    full.distance = 1234.56;
    full.startAddress = "A St";
    full.endAddress = "B Ave";
    full.comment = "lunch, then <depot> & Zoë's café";
    Trip onlyEnd = tripOf(8, Personal);
    onlyEnd.endAddress = "B Ave";
    // The distance gets one decimal and thousands separators: 1234.56 gives "1,234.6". From, To
    // and Note lines appear only when there is something to show. Any type other than Work, such
    // as 3, is written as Personal.
    const Case cases[] = {
        {"everything", full, "Work trip, car 2, 1,234.6 miles\nFrom: A St\nTo: B Ave\nNote: lunch, then <depot> & Zoë's café"},
        {"no addresses, no comment", tripOf(3, Personal), "Personal trip, car 2, 12.3 miles"},
        {"one address", onlyEnd, "Personal trip, car 2, 12.3 miles\nTo: B Ave"},
        {"type 3 counts as personal", tripOf(4, 3), "Personal trip, car 2, 12.3 miles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trackDescription(c.trip), c.description);
        EXPECT_EQ(trackName(c.trip), "Trip " + std::to_string(c.trip.id));
        EXPECT_EQ(trackType(c.trip), c.trip.isWork() ? "Work" : "Personal");
    }
}

TEST(MapFile, PointsNoMapCanPlaceAreLeftOut)
{
    Trip trip = tripOf(1, Work);
    // Points are kept only when both values are finite, latitude lies within ±90 and longitude
    // within ±180; the bounds themselves count as inside.
    trip.coordinates = {{90, 180},       {-90, -180},  {90.000001, 0}, {0, -180.5},
                        {NAN, 10},       {10, INFINITY}, {45.5, -122.6}, {1234.5, 10}};
    EXPECT_EQ(trackPoints(trip), (std::vector<GpsCoordinate>{{90, 180}, {-90, -180}, {45.5, -122.6}}));
}

}  // namespace
}  // namespace kilvar
