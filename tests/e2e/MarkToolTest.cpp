// kilvar-tool mark: trips corrected to work or personal and to another car, what every reader of
// the data file makes of it (the reports, CSV, GPX), what it refuses, a file another program holds,
// and synchronizations after it, which never undo a correction.

#include "sim/drives/DriveGenerator.h"
#include "sim/drives/LogImage.h"
#include "sync/DataFile.h"
#include "sync/DataFileLock.h"
#include "tests/support/DataFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kilvar {
namespace {

using test::ProgramRun;
using test::readBytes;
using test::writeBytes;

const std::string buildDir = KILVAR_BUILD_DIR;

Trip trip(std::int32_t carId, std::uint8_t tripType, double miles, DateTime utcStart, std::uint32_t tag)
{
    Trip t;
    t.carId = carId;
    t.tripType = tripType;
    t.distance = miles;
    t.startTime = utcStart;
    t.endTime = utcStart + 0.5 / 24;
    t.startAddress = tripType == PersonalHidden ? "" : "1 Harbour Road";
    t.endAddress = tripType == PersonalHidden ? "" : "2 Mill Lane";
    t.startPosition = {3, 1, 0, tag};
    t.endPosition = {3, 2, 0, tag + 1};
    t.coordinates = {{45.5, -122.6}, {45.6, -122.7}};
    return t;
}

// The file's lines, each with its line end.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at) + 2;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

class MarkToolTest : public ::testing::Test {
protected:
    // A hop too short to count, then five work trips of 20 miles in car 1 from 11 January 2013,
    // 17:00 UTC, numbered 1 to 5 as the program shows them, and a private trip of 10 miles, 6.
    void writeJanuary() const
    {
        std::vector<Trip> trips{trip(1, Work, 0.3, *encodeDateTime(2013, 1, 10, 17), 10)};
        for (int i = 0; i < 5; ++i)
            trips.push_back(trip(1, Work, 20, *encodeDateTime(2013, 1, 11 + i, 17), 100 + 10 * i));
        trips.push_back(trip(2, PersonalHidden, 10, *encodeDateTime(2013, 1, 16, 17), 200));
        ASSERT_TRUE(test::writeDataFile(dataFile(), trips).ok());
    }

    std::filesystem::path dataFile() const { return folder / "12345.dat"; }
    std::filesystem::path marksFile() const { return folder / "12345.marks"; }

    ProgramRun tool(const std::string& command, const std::string& arguments,
                    std::map<std::string, std::string> environment = {}) const
    {
        std::vector<std::string> words{buildDir + "/tools/kilvar-tool", command};
        for (std::string& word : test::splitArguments(arguments))
            words.push_back(word == "DATA" ? dataFile().string() : std::move(word));
        environment["LC_ALL"] = "en_US.UTF-8";
        environment["XDG_DATA_HOME"] = (folder / "data").string();
        return test::runProgram(words, environment, folder.path());
    }

    test::TempFolder folder;
};

TEST_F(MarkToolTest, ChangesTheTypeAndCarOfTheNumberedTripsAndSaysWhat)
{
    writeJanuary();
    const std::vector<std::string> before = linesOf(readBytes(dataFile()));

    const ProgramRun run = tool("mark", "DATA 2 4 3 --personal --car 3");

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "trip 2, 1/12/2013 5:00:00 PM: Work, car 1 -> Personal, car 3\n"
                       "trip 4, 1/14/2013 5:00:00 PM: Work, car 1 -> Personal, car 3\n"
                       "trip 3, 1/13/2013 5:00:00 PM: Work, car 1 -> Personal, car 3\n");
    EXPECT_EQ(run.err, "");
    std::vector<std::string> expected = before;
    for (const std::size_t line : {2, 3, 4})  // trips 2 to 4, after the hop
        expected[line].replace(expected[line].find(",1,1,"), 5, ",0,3,");
    EXPECT_EQ(linesOf(readBytes(dataFile())), expected);
    EXPECT_EQ(readBytes(marksFile()), "3,1,0,110,3,2,0,111,1,1\r\n"
                                      "3,1,0,120,3,2,0,121,1,1\r\n"
                                      "3,1,0,130,3,2,0,131,1,1\r\n");

    const ProgramRun again = tool("mark", "DATA 2 5 --work");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "trip 2, 1/12/2013 5:00:00 PM: Personal, car 3 -> Work, car 3\n"
                         "trip 5, 1/15/2013 5:00:00 PM: Work, car 1 (unchanged)\n");
}

// The reports, CSV and GPX read the data file: a work trip marked Personal moves its miles from
// the work totals to the personal ones, and a private trip marked Work counts as work but keeps
// its places withheld.
TEST_F(MarkToolTest, ReportsCsvAndMapsShowTheCorrection)
{
    writeJanuary();
    const std::string summary = "DATA --text --summary --detail --estimate --business-start 2013-01-01 "
                                "--to 2013-01-31 --time-zone 12";
    const ProgramRun before = tool("report", summary);
    ASSERT_EQ(before.exitCode, 0) << before.err;
    EXPECT_NE(before.out.find("1\tUNKNOWN\tUNKNOWN\tUNKNOWN\t0\t\t0.0\t100.0\t100.0\n"), std::string::npos)
        << before.out;

    ASSERT_EQ(tool("mark", "DATA 2 --personal").exitCode, 0);
    ASSERT_EQ(tool("mark", "DATA 6 --work").exitCode, 0);
    const ProgramRun after = tool("report", summary);

    ASSERT_EQ(after.exitCode, 0) << after.err;
    // Car 1: 20 personal, 80 work; car 2: 10 work.
    EXPECT_NE(after.out.find("1\tUNKNOWN\tUNKNOWN\tUNKNOWN\t0\t\t20.0\t80.0\t100.0\n"), std::string::npos)
        << after.out;
    EXPECT_NE(after.out.find("2\tUNKNOWN\tUNKNOWN\tUNKNOWN\t0\t\t0.0\t10.0\t10.0\n"), std::string::npos)
        << after.out;
    // From 1 January to the first trip on the 11th: 10 days at the rate of 20 days from the 11th.
    EXPECT_NE(after.out.find("\nWORK ESTIMATED MILES\t45.0\n"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("\nPERSONAL ESTIMATED MILES\t10.0\n"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("\n2\t1\t0\t20.0\t1/12/2013 5:00:00 PM"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("\n6\t2\t1\t10.0\t1/16/2013 5:00:00 PM"), std::string::npos) << after.out;

    const std::string csv = (folder / "trips.csv").string();
    ASSERT_EQ(tool("csv", "DATA --time-zone 12 --out " + csv).exitCode, 0);
    const std::string csvText = readBytes(csv);
    EXPECT_NE(csvText.find("\r\n2,1,Personal,20,1/12/2013 5:00:00 PM"), std::string::npos) << csvText;
    EXPECT_NE(csvText.find("\r\n6,2,Work,10,1/16/2013 5:00:00 PM,1/16/2013 5:30:00 PM,,,\r\n"),
              std::string::npos)
        << csvText;

    const std::string gpx = (folder / "trips.gpx").string();
    ASSERT_EQ(tool("export", "DATA --format gpx --work --out " + gpx).exitCode, 0);
    const std::string gpxText = readBytes(gpx);
    EXPECT_NE(gpxText.find("<name>Trip 1</name>"), std::string::npos) << gpxText;
    EXPECT_EQ(gpxText.find("<name>Trip 2</name>"), std::string::npos) << "personal now";
    EXPECT_EQ(gpxText.find("<name>Trip 6</name>"), std::string::npos) << "its places stay withheld";
}

// Bad arguments and a damaged file: the file is left as it was where nothing could be done.
TEST_F(MarkToolTest, RefusesWhatItCannotDo)
{
    writeJanuary();
    const std::string original = readBytes(dataFile());
    const std::string usage = "usage: kilvar-tool mark DATAFILE TRIP...";
    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
        std::string err;  // the start of standard error
    };
    const Case cases[] = {
        {"no trip", "DATA --work", 64, usage},
        {"nothing to change", "DATA 1", 64, usage},
        {"trip 0", "DATA 0 --work", 64, usage},
        {"not a number", "DATA 1x --work", 64, usage},
        {"work and personal", "DATA 1 --work --personal", 64, usage},
        {"a car out of range", "DATA 1 --car 256", 64, usage},
        {"a car without its number", "DATA 1 --car", 64, usage},
        {"a trip the file does not hold", "DATA 2 7 --work", 64,
         "kilvar-tool mark: " + dataFile().string() + " has no trip 7 (its trips are numbered 1 to 6)\n"},
        {"no such file", (folder / "none.dat").string() + " 1 --work", 4,
         "kilvar-tool mark: " + (folder / "none.dat").string() + ": no such data file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = tool("mark", c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readBytes(dataFile()), original);
        EXPECT_FALSE(std::filesystem::exists(marksFile()));
    }

    // Trips before damage are marked; the file says where it is damaged, and exits 4.
    std::vector<std::string> lines = linesOf(original);
    lines.insert(lines.begin() + 3, "garbage\r\n");
    std::string damaged;
    for (const std::string& line : lines)
        damaged += line;
    writeBytes(dataFile(), damaged);
    const ProgramRun beyond = tool("mark", "DATA 3 --personal");
    EXPECT_EQ(beyond.exitCode, 4);
    EXPECT_NE(beyond.err.find("has no trip 3 (its trips are numbered 1 to 2)\n"), std::string::npos)
        << beyond.err;
    EXPECT_NE(beyond.err.find("line 4: not a trip"), std::string::npos) << beyond.err;
    EXPECT_EQ(readBytes(dataFile()), damaged);

    const ProgramRun before = tool("mark", "DATA 2 --personal");
    EXPECT_EQ(before.exitCode, 4);
    EXPECT_EQ(before.out, "trip 2, 1/12/2013 5:00:00 PM: Work, car 1 -> Personal, car 1\n");
    EXPECT_NE(before.err.find("line 4: not a trip"), std::string::npos) << before.err;
    lines[2].replace(lines[2].find(",1,1,"), 5, ",0,1,");
    std::string expected;
    for (const std::string& line : lines)
        expected += line;
    EXPECT_EQ(readBytes(dataFile()), expected);
}

TEST_F(MarkToolTest, WaitsForAnotherProgramThenExits75ChangingNothing)
{
    writeJanuary();
    const std::string original = readBytes(dataFile());
    const DataFileLock other = DataFileLock::acquire(dataFile(), DataFileLock::Missing::fail);
    ASSERT_TRUE(other.held());

    const ProgramRun run = tool("mark", "DATA 2 --personal");

    EXPECT_EQ(run.exitCode, 75);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kilvar-tool mark: " + dataFileInUseText(dataFile()) + "\n");
    EXPECT_EQ(readBytes(dataFile()), original);
    EXPECT_FALSE(std::filesystem::exists(marksFile()));
}

// Synchronizing again appends the new trips and leaves the corrected lines as they are;
// "Download the whole log again" adds only the trip the file lacks.
TEST_F(MarkToolTest, SynchronizingAgainNeverUndoesACorrection)
{
    const std::filesystem::path image = folder / "logger.img";
    ASSERT_EQ(
        test::runProgram({buildDir + "/sim/kilvar-sim-gen", "--serial", "12345", "--out", image.string()}, {},
                         folder.path())
            .exitCode,
        0);
    sim::DriveOptions options;
    options.days = 30;
    options.seed = 11;
    options.serial = 12345;
    const sim::GeneratedLog log = sim::generateDrives(options);
    const auto writeLog = [&](std::size_t count) {
        const auto records = std::span(log.records).first(count);
        ASSERT_TRUE(sim::writeImage(image, records, log.expectedTrips.front().startPosition.block).ok());
    };
    const auto sync = [&](const std::string& options) {
        return tool("sync", "--data-file DATA " + options, test::simulatedLogger(buildDir, image));
    };
    writeLog(log.records.size() / 2);
    ASSERT_EQ(sync("").exitCode, 0);
    const std::vector<std::string> firstHalf = linesOf(readBytes(dataFile()));
    ASSERT_GT(firstHalf.size(), 4u);

    const std::string last = std::to_string(firstHalf.size());
    ASSERT_EQ(tool("mark", "DATA 1 " + last + " --car 9 --work").exitCode, 0);
    ASSERT_EQ(tool("mark", "DATA 2 --personal --car 8").exitCode, 0);
    const std::string marked = readBytes(dataFile());

    writeLog(log.records.size());
    const ProgramRun rest = sync("");
    ASSERT_EQ(rest.exitCode, 0) << rest.err;
    const std::string synchronized = readBytes(dataFile());
    ASSERT_GT(synchronized.size(), marked.size());
    EXPECT_EQ(synchronized.substr(0, marked.size()), marked) << "only appended to";

    // The whole log again, with an uncorrected trip missing from the file.
    std::vector<std::string> lines = linesOf(synchronized);
    std::string gapped;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != 3)
            gapped += lines[i];
    writeBytes(dataFile(), gapped);
    const ProgramRun full = sync("--full");
    ASSERT_EQ(full.exitCode, 0) << full.err;
    const std::string whole = readBytes(dataFile());
    EXPECT_EQ(whole.substr(0, gapped.size()), gapped);
    const std::vector<std::string> added = linesOf(whole.substr(gapped.size()));
    ASSERT_EQ(added.size(), 1u);
    // The same trip, numbered at the end of the file.
    EXPECT_EQ(added[0].substr(added[0].find(',')), lines[3].substr(lines[3].find(',')));

    const std::vector<Trip> trips = readDataFile(dataFile()).trips;
    EXPECT_EQ((std::pair{trips.front().tripType, trips.front().carId}), (std::pair{std::uint8_t{Work}, 9}));
    EXPECT_EQ((std::pair{trips[1].tripType, trips[1].carId}), (std::pair{std::uint8_t{Personal}, 8}));
}

}  // namespace
}  // namespace kilvar
