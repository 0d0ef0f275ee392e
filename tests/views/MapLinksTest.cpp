/*
 * Tests that buildMapLink turns an ordered list of GPS points into a route link, and that
 * readMapService takes the map service address from the [Maps] section of the preferences file.
 * The route link uses the first point as start and the second as destination, and it appends any
 * further points with "+to:". The geocoding host is read separately from the [Geocoding] section.
 * A final test requires formatCoordinate to match formatGrouped(value, 6) exactly.
 */
#include "views/MapLinks.h"

#include "common/CoordinateText.h"
#include "common/NumberText.h"
#include "tests/support/TempFolder.h"
#include "views/Geocoder.h"

#include <gtest/gtest.h>

#include <random>

namespace kilvar {
namespace {

// Base address given to buildMapLink; every expected non-empty link begins with it.
constexpr std::string_view service = "https://maps.google.com";

TEST(MapLinks, RouteThroughEveryPointInOrder)
{
    struct Case {
        const char* name;
        std::vector<GpsCoordinate> points;
        std::string link;
    };
    // Fewer than two points give an empty link. Each coordinate is printed with six decimals and
    // keeps its sign, so 10.5 becomes 10.500000.
    const Case cases[] = {
        {"no points", {}, ""},
        {"one point cannot make a route", {{10.5, 20.25}}, ""},
        {"two points",
         {{10.5, 20.25}, {10.75, 20.5}},
         "https://maps.google.com/maps?saddr=10.500000,20.250000&daddr=10.750000,20.500000"},
        {"south and west are negative",
         {{-33.8688, 151.2093}, {40.712776, -74.005974}},
         "https://maps.google.com/maps?saddr=-33.868800,151.209300&daddr=40.712776,-74.005974"},
        {"further points follow with +to:",
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
         "https://maps.google.com/maps?saddr=1.000000,2.000000&daddr=3.000000,4.000000"
         "+to:5.000000,6.000000+to:7.000000,8.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildMapLink(c.points, service), c.link) << c.name;
}

TEST(MapLinks, ServiceAddressFromThePreferencesFile)
{
    const test::TempFolder folder;
    // Every case overwrites this one file, so each read sees only that case's content.
    const auto file = folder / "kilvar-log.prg";
    struct Case {
        const char* content;
        std::string service;
    };
    const Case cases[] = {
        {"", "https://maps.google.com"},
        {"[Maps]\r\nHost=\r\n", "https://maps.google.com"},
        {"[Maps]\r\nHost= http://127.0.0.1:8080/ \r\n", "http://127.0.0.1:8080"},
        {"[Maps]\r\nHost=localhost:9000\r\n", "http://localhost:9000"},
        {"[Maps]\r\nHost=https://maps.example.org\r\n", "https://maps.example.org"},
        {"[Geocoding]\r\nHost=127.0.0.1:5000\r\n", "https://maps.google.com"},
    };
    for (const Case& c : cases) {
        test::writeBytes(file, c.content);
        EXPECT_EQ(readMapService(file), c.service) << c.content;
    }
    // A preferences file that does not exist also gives the default address.
    std::filesystem::remove(file);
    EXPECT_EQ(readMapService(file), "https://maps.google.com");
}

TEST(MapLinks, MapsKeyLeavesTheGeocodingHostAlone)
{
    const test::TempFolder folder;
    const auto file = folder / "kilvar-log.prg";
    // The [Maps] Host must not be taken for the geocoding host; without a [Geocoding] section the
    // default geocoding text is used.
    test::writeBytes(file, "[Maps]\r\nHost=http://127.0.0.1:8080\r\n[Geocoding]\r\nHost=127.0.0.1:5000\r\n");
    EXPECT_EQ(readGeocodeHost(file), GeocodeHost::parse("127.0.0.1:5000"));
    test::writeBytes(file, "[Maps]\r\nHost=http://127.0.0.1:8080\r\n");
    EXPECT_EQ(readGeocodeHost(file).text, defaultGeocodeHostText);
}

// The fast coordinate text must give exactly the general number text, ties included.
TEST(MapLinks, CoordinateTextMatchesTheGeneralNumberText)
{
    // Signed zeros, values near the rounding point of the sixth decimal, and extreme magnitudes.
    std::vector<double> values = {0.0,        -0.0,      0.0078125,    -0.0078125, 1.0078125, 179.9999995,
                                  -0.0000004, 0.0000005, 9999.9999996, 10000.0,    12345.5,   -122.0840005,
                                  1e-300,     1e300,     47.606209,    -122.332071};
    // Fixed seed, so every run checks the same random values.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> degrees(-180, 180);
    for (int i = 0; i < 200000; ++i)
        values.push_back(degrees(random));
    // Each value is (2k+1)/256, exactly representable with eight decimals; k = 0 gives 0.00390625.
    for (int k = -4000; k < 4000; ++k)
        values.push_back(k / 128.0 + 1 / 256.0);  // exact ties at the seventh decimal and beyond
    // ASSERT stops at the first mismatch instead of reporting thousands of failures.
    for (const double value : values)
        ASSERT_EQ(formatCoordinate(value), formatGrouped(value, 6)) << value;
}

}  // namespace
}  // namespace kilvar
