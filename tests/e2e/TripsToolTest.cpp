// kilvar-tool trips on what a user may hand it: the trips of a file, and why a path gives none.

#include "sync/DataFile.h"
#include "sync/DataFileLock.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace kilvar {
namespace {

// Builds one trip record as tripLine writes it, then inserts ",1.5" pieces before its last two
// characters (the CR LF) until at least length characters come before them, and cuts back to
// exactly length characters plus the CR LF. For length 80 and a padded line of 100 characters,
// erase(80, 18) leaves 82. The cut may fall inside a piece.
std::string tripLineOfLength(std::int32_t id, std::size_t length)
{
    Trip trip;
    trip.id = id;
    trip.tripType = Work;
    trip.carId = 1;
    trip.startTime = 41337.25;
    trip.endTime = 41337.5;
    trip.distance = 12.5;
    trip.coordinates = {{37.5, -122.25}};
    std::string line = tripLine(trip);
    while (line.size() < length + 2)
        line.insert(line.size() - 2, ",1.5");
    line.erase(length, line.size() - 2 - length);  // the CR LF stays
    return line;
}

TEST(TripsToolTest, SaysWhyAPathGivesNoTrips)
{
    test::TempFolder folder;
    const std::string first = tripLineOfLength(1, 80);
    // A line of exactly maxLineLength characters must still be read, so good.dat yields both
    // trips.
    const std::string longest = tripLineOfLength(2, TripFileReader::maxLineLength);
    test::writeBytes(folder / "good.dat", first + longest);
    // The overlong second line stops the reading: the first line's trip is printed, and the third
    // line is not read even though it is valid.
    test::writeBytes(folder / "long.dat",
                     first + tripLineOfLength(2, TripFileReader::maxLineLength + 1) + first);
    std::filesystem::create_directories(folder / "folder.dat");
    struct Case {
        const char* name;
        std::string file;
        int exitCode;
        std::size_t trips;
        std::string err;
    };
    // The line-too-long message writes out the limit as a literal number, so it has to change
    // along with TripFileReader::maxLineLength. It is also the one message here without the
    // "kilvar-tool: " prefix.
    const Case cases[] = {
        {"a file of trips, one of the longest line", "good.dat", 0, 2, ""},
        {"a folder", "folder.dat", 4, 0,
         "kilvar-tool: " + (folder / "folder.dat").string() + ": is a folder, not a data file\n"},
        {"a missing file", "missing.dat", 4, 0,
         "kilvar-tool: " + (folder / "missing.dat").string() + ": no such data file\n"},
        {"a line too long", "long.dat", 4, 1,
         "The local data file " + (folder / "long.dat").string() +
             ", line 2: longer than 5095 characters; the lines from there on were not read.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs the built tool on one path, with the temporary folder as working
        // directory.
        const test::ProgramRun run = test::runProgram(
            {KILVAR_BUILD_DIR "/tools/kilvar-tool", "trips", (folder / c.file).string()}, {}, folder.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Each printed trip takes one line, so counting newlines on standard output counts the
        // trips.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), static_cast<long>(c.trips)) << run.out;
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(TripsToolTest, WaitsForASyncWritingTheFileAndThenGivesUp)
{
    test::TempFolder folder;
    const std::filesystem::path dataFile = folder / "12345.dat";
    test::writeBytes(dataFile, tripLineOfLength(1, 80));
    // The test holds this lock on the file for the whole run, because it lives until the test
    // ends.
    const DataFileLock other = DataFileLock::acquire(dataFile, DataFileLock::Missing::fail);
    ASSERT_TRUE(other.held());

    const test::ProgramRun run = test::runProgram(
        {KILVAR_BUILD_DIR "/tools/kilvar-tool", "trips", dataFile.string()}, {}, folder.path());

    // The tool gives up with 75 and prints no trip at all. Its message is built from the same
    // dataFileInUseText the test uses, so the wording lives in one place.
    EXPECT_EQ(run.exitCode, 75);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kilvar-tool: " + dataFileInUseText(dataFile) + "\n");
}

}  // namespace
}  // namespace kilvar
