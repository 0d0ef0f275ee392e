// kilvar-tool export on a generated month of drives: the GPX file read back by xmllint and
// GPSBabel, the KML file's placemarks, a comment with markup and letters beyond ASCII, the filter
// and the exit codes.

#include "sim/drives/DriveGenerator.h"
#include "sync/DataFile.h"
#include "sync/DataFileLock.h"
#include "sync/DownloadWorker.h"
#include "tests/support/DataFiles.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kilvar {
namespace {

using test::ProgramRun;
using test::readBytes;
using test::writeBytes;

constexpr const char* specialComment = "Dépôt <Nord> & \"Zoë's\" café, 日本";

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

bool onTheEarth(const GpsCoordinate& point)
{
    return std::abs(point.latitude) <= 90 && std::abs(point.longitude) <= 180;
}

class ExportToolTest : public ::testing::Test {
protected:
    // The trips of a generated month as a data file; the first trip on the map carries a comment.
    ExportToolTest()
    {
        sim::DriveOptions options;
        options.days = 30;
        options.seed = 5;
        trips_ = sim::generateDrives(options).expectedTrips;
        std::erase_if(trips_, [](const Trip& trip) { return trip.distance < minimumStoredTripMiles; });
        EXPECT_TRUE(test::writeDataFile(dataFile(), trips_).ok());
        writeBytes(folder / "12345.cmf", std::to_string(number(*tracks().front())) + "," + specialComment + "\r\n");
    }

    // The trip's number as the program gives it: its place in the file, from 1.
    std::int32_t number(const Trip& trip) const { return static_cast<std::int32_t>(&trip - trips_.data()) + 1; }

    std::filesystem::path dataFile() const { return folder / "12345.dat"; }

    ProgramRun run(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> words{KILVAR_BUILD_DIR "/tools/kilvar-tool", "export"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return test::runProgram(words, {{"XDG_DATA_HOME", folder.path().string()}}, folder.path());
    }

    // Writes the file and expects it to be done.
    std::filesystem::path exportAs(const std::string& format, const std::vector<std::string>& filter = {})
    {
        const std::filesystem::path out = folder / ("trips." + format);
        std::vector<std::string> arguments{dataFile().string(), "--format", format, "--out", out.string()};
        arguments.insert(arguments.end(), filter.begin(), filter.end());
        const ProgramRun done = run(arguments);
        EXPECT_EQ(done.exitCode, 0) << done.err;
        EXPECT_EQ(done.out, "trips written: " + std::to_string(tracks(filter).size()) + "\n");
        return out;
    }

    // The trips a map file holds for the filter: those listed, less the ones with private places.
    std::vector<const Trip*> tracks(const std::vector<std::string>& filter = {}) const
    {
        const bool workOnly = std::ranges::find(filter, "--work") != filter.end();
        std::vector<const Trip*> result;
        for (const Trip& trip : trips_)
            if (!trip.isHidden() && (!workOnly || trip.isWork()))
                result.push_back(&trip);
        return result;
    }

    std::size_t pointsOf(const std::vector<const Trip*>& tracks) const
    {
        std::size_t points = 0;
        for (const Trip* trip : tracks)
            points += std::ranges::count_if(trip->coordinates, onTheEarth);
        return points;
    }

    // What xmllint finds at the XPath in the file (--xpath), without the line end it adds.
    std::string xpath(const std::filesystem::path& file, const std::string& expression) const
    {
        ProgramRun found =
            test::runProgram({"/usr/bin/xmllint", "--xpath", expression, file.string()}, {}, folder.path());
        EXPECT_EQ(found.exitCode, 0) << expression << ": " << found.err;
        if (found.out.ends_with('\n'))
            found.out.pop_back();
        return found.out;
    }

    test::TempFolder folder;
    std::vector<Trip> trips_;
};

TEST_F(ExportToolTest, GpxOfAMonthReadsBackInOtherToolsWithEveryTrackAndPoint)
{
    const std::filesystem::path gpx = exportAs("gpx");
    const std::vector<const Trip*> expected = tracks();
    ASSERT_GT(expected.size(), 50U);
    ASSERT_LT(expected.size(), trips_.size());  // the month holds trips with private places

    const ProgramRun lint = test::runProgram({"/usr/bin/xmllint", "--noout", gpx.string()}, {}, folder.path());
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    // GPSBabel reads tracks only when asked to (-t); as unicsv each point is one line after the header.
    const ProgramRun points = test::runProgram(
        {"/usr/bin/gpsbabel", "-t", "-i", "gpx", "-f", gpx.string(), "-o", "unicsv", "-F", "-"}, {}, folder.path());
    ASSERT_EQ(points.exitCode, 0) << points.err;
    EXPECT_TRUE(points.out.starts_with("No,Latitude,Longitude,")) << points.out.substr(0, 200);
    EXPECT_EQ(count(points.out, "\n") - 1, pointsOf(expected));
    // Its own GPX of what it read keeps the tracks.
    const ProgramRun again = test::runProgram(
        {"/usr/bin/gpsbabel", "-t", "-i", "gpx", "-f", gpx.string(), "-o", "gpx", "-F", "-"}, {}, folder.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(count(again.out, "<trk>"), expected.size());
    EXPECT_EQ(count(again.out, "<trkpt "), pointsOf(expected));

    EXPECT_EQ(xpath(gpx, "string(//*[local-name()='trk'][1]/*[local-name()='name'])"),
              "Trip " + std::to_string(number(*expected.front())));
    const std::string description = xpath(gpx, "string(//*[local-name()='trk'][1]/*[local-name()='desc'])");
    EXPECT_TRUE(description.ends_with(std::string("\nNote: ") + specialComment)) << description;
}

TEST_F(ExportToolTest, KmlHasAPlacemarkPerListedTrip)
{
    for (const std::vector<std::string>& filter : {std::vector<std::string>{}, {"--work"}}) {
        const std::filesystem::path kml = exportAs("kml", filter);
        const std::vector<const Trip*> expected = tracks(filter);
        SCOPED_TRACE(filter.empty() ? "every trip" : "work trips");
        EXPECT_EQ(xpath(kml, "count(//*[local-name()='Placemark'])"), std::to_string(expected.size()));
        EXPECT_EQ(xpath(kml, "count(//*[local-name()='LineString'])"), std::to_string(expected.size()));
        EXPECT_EQ(xpath(kml, "string(//*[local-name()='Placemark'][1]/*[local-name()='name'])"),
                  "Trip " + std::to_string(number(*expected.front())));
        const std::string description =
            xpath(kml, "string(//*[local-name()='Placemark'][1]/*[local-name()='description'])");
        EXPECT_EQ(description.ends_with(specialComment), expected.front() == tracks().front()) << description;
    }
}

TEST_F(ExportToolTest, ProblemsEndWithTheirExitCode)
{
    const std::string out = (folder / "trips.gpx").string();
    const std::string data = dataFile().string();
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{data, "--out", out}, 64},                                      // no format
        {{data, "--format", "csv", "--out", out}, 64},                   // CSV is the csv command's
        {{data, "--format", "GPX", "--out", out}, 64},
        {{data, "--format", "gpx", "--format", "kml", "--out", out}, 64},
        {{data, "--format", "gpx"}, 64},
        {{data, "--format", "kml", "--work", "--personal", "--out", out}, 64},
        {{(folder / "missing.dat").string(), "--format", "gpx", "--out", out}, 4},
        {{data, "--format", "gpx", "--out", (folder / "12345.cmf" / "x.gpx").string()}, 1},
        {{data, "--format", "kml", "--out", data}, 64},  // an output that is an input
    };
    const std::string before = test::readBytes(dataFile());
    for (const Case& c : cases) {
        const ProgramRun done = run(c.arguments);
        EXPECT_EQ(done.exitCode, c.exitCode) << testing::PrintToString(c.arguments) << done.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(test::readBytes(dataFile()), before);

    const ProgramRun toStandardOutput = run({data, "--format", "gpx", "--out", "-"});
    EXPECT_EQ(toStandardOutput.exitCode, 0) << toStandardOutput.err;
    EXPECT_TRUE(toStandardOutput.out.starts_with("<?xml")) << toStandardOutput.out;
    EXPECT_TRUE(toStandardOutput.out.ends_with("</gpx>\r\n")) << toStandardOutput.out;

    // A sync of another program holds the data file: nothing is written.
    const DataFileLock other = DataFileLock::acquire(dataFile(), DataFileLock::Missing::fail);
    ASSERT_TRUE(other.held());
    const ProgramRun busy = run({data, "--format", "gpx", "--out", out});
    EXPECT_EQ(busy.exitCode, 75) << busy.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace kilvar
