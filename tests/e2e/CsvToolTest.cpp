// kilvar-tool csv on data files: the listed trips, their comments and the filter of the trips page.

#include "sync/DataFile.h"
#include "tests/support/DataFiles.h"
#include "tests/support/ToolProcess.h"
#include "views/CsvExport.h"

#include <gtest/gtest.h>

namespace kilvar {
namespace {

using test::readBytes;
using test::writeBytes;

// Every date falls in 2013, and the result of encodeDateTime is dereferenced as it comes, so
// callers give only real dates.
DateTime at(int month, int day, int hour, int minute, int second = 0)
{
    return *encodeDateTime(2013, month, day, hour, minute, second);
}

// The line the page's example trip gives: number 7 of car 2, work, 12.3 miles, 15 March 2013.
constexpr std::string_view tripSeven =
    "7,2,Work,12.3000001907349,3/15/2013 8:05:00 AM,3/15/2013 8:41:10 AM,A St,B Ave,\r\n";

// Each test gets its own TempFolder, which is both the tool's working folder and its
// XDG_DATA_HOME, so one test's data file, comment files and Kilvar settings never meet another's.
class CsvToolTest : public ::testing::Test {
protected:
    // The Kilvar folder under XDG_DATA_HOME is where a test puts 12345.cfg for the tool to find.
    CsvToolTest() { std::filesystem::create_directories(folder / "Kilvar"); }

    // The stem 12345 ties the data file to 12345.cmf and Kilvar/12345.cfg in the tests below.
    std::filesystem::path dataFile() const { return folder / "12345.dat"; }
    std::filesystem::path out() const { return folder / "export.csv"; }

    // A trip too short to count, then trips 1 to 7, one a day from 9 March (UTC); 2, 4 and 6 are
    // personal, 4 with its places withheld.
    void writeTrips() const
    {
        std::vector<Trip> trips;
        // Days 8 to 15 give eight trips. The 0.3-mile trip on day 8 is too short to count, so the
        // tool numbers the day-9 trip as 1 and the day-15 trip as 7.
        for (int day = 8; day <= 15; ++day) {
            Trip trip;
            trip.carId = 1;
            // Odd days are work (trips 1, 3, 5 and 7), day 12 is PersonalHidden (trip 4), and the
            // other even days are personal; day 8 is personal too, but it is never listed.
            trip.tripType = day % 2 == 1 ? Work : day == 12 ? PersonalHidden : Personal;
            // 1 + day gives each trip a whole-number distance that tells its day: trip 1, on day
            // 9, is 10 miles.
            trip.distance = day == 8 ? 0.3 : 1 + day;
            // With --time-zone 12, the exported lines show these UTC times unchanged: 8:05:00 AM
            // to 8:41:10 AM.
            trip.startTime = at(3, day, 8, 5);
            trip.endTime = at(3, day, 8, 41, 10);
            trip.startAddress = "Start " + std::to_string(day);
            trip.endAddress = "End " + std::to_string(day);
            trip.coordinates = {{47.6, -122.3}, {47.7, -122.4}};
            trips.push_back(trip);
        }
        // The last trip becomes the one tripSeven describes. Its 12.3 miles come out as
        // 12.3000001907349, which is 12.3 rounded to a float and shown to 15 significant digits.
        trips.back().carId = 2;
        trips.back().distance = 12.3;
        trips.back().startAddress = "A St";
        trips.back().endAddress = "B Ave";
        // A failed ASSERT here returns only from this helper; the calling test goes on.
        ASSERT_TRUE(test::writeDataFile(dataFile(), trips).ok());
    }

    // The command line is the tool, then csv, then the words splitArguments makes of the string.
    test::ProgramRun runTool(const std::string& arguments) const
    {
        std::vector<std::string> words{KILVAR_BUILD_DIR "/tools/kilvar-tool", "csv"};
        for (std::string& word : test::splitArguments(arguments))
            words.push_back(std::move(word));
        // XDG_DATA_HOME points at the temporary folder, so the tool reads its settings from
        // folder/Kilvar.
        return test::runProgram(words, {{"XDG_DATA_HOME", folder.path().string()}}, folder.path());
    }

    // The record lines of the export, without the header.
    std::vector<std::string> lines() const
    {
        const std::string text = readBytes(out());
        // This is EXPECT rather than ASSERT because the helper returns a value; a missing header
        // is reported, and the split still runs.
        EXPECT_TRUE(text.starts_with(csvHeaderLine));
        std::vector<std::string> result;
        // Inside the loop, at is an offset into the text and hides the helper at(). Each record
        // keeps its \r\n, so it compares directly with strings such as tripSeven.
        for (std::size_t at = csvHeaderLine.size(); at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            result.push_back(text.substr(at, end + 2 - at));
            at = end + 2;
        }
        return result;
    }

    std::string arguments(const std::string& options) const
    {
        // The data file comes first and --out last, so the options sit between them.
        return dataFile().string() + " " + options + " --out " + out().string();
    }

    test::TempFolder folder;
};

TEST_F(CsvToolTest, ListsTheTripsAsTheProgramLoadsThemWithTheirComments)
{
    writeTrips();
    // Each comment line holds a trip number, a comma and the comment. Everything after the first
    // comma is the comment, so trip 2 keeps its comma and quotes, and the export must quote the
    // field and double the inner quotes; trip 1's empty comment gives an empty last field.
    writeBytes(folder / "12345.cmf", "1,\r\n2,lunch, then \"depot\"\r\n3,x\r\n");
    const test::ProgramRun run = runTool(arguments("--time-zone 12"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "trips written: 7\n");
    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), 7U);
    EXPECT_EQ(written[0], "1,1,Work,10,3/9/2013 8:05:00 AM,3/9/2013 8:41:10 AM,Start 9,End 9,\r\n");
    EXPECT_EQ(written[1], "2,1,Personal,11,3/10/2013 8:05:00 AM,3/10/2013 8:41:10 AM,Start 10,End 10,"
                          "\"lunch, then \"\"depot\"\"\"\r\n");
    EXPECT_EQ(written[2], "3,1,Work,12,3/11/2013 8:05:00 AM,3/11/2013 8:41:10 AM,Start 11,End 11,x\r\n");
    // Trip 4 is PersonalHidden: it is listed as Personal, with both places left empty.
    EXPECT_EQ(written[3], "4,1,Personal,13,3/12/2013 8:05:00 AM,3/12/2013 8:41:10 AM,,,\r\n");
    EXPECT_EQ(written[6], tripSeven);
}

TEST_F(CsvToolTest, FilterOfTheTripsPage)
{
    writeTrips();
    struct Case {
        const char* options;
        std::vector<int> numbers;
    };
    // Trip n falls on 8 + n March. From 13 March gives days 13 to 15, which are trips 5 to 7. The
    // combined case keeps the personal days 10 and 12, because day 14 is the excluded end day.
    const Case cases[] = {
        {"--work", {1, 3, 5, 7}},
        {"--personal", {2, 4, 6}},
        {"--from 2013-03-13", {5, 6, 7}},
        {"--to 2013-03-11", {1, 2}},  // the end day is not included, as on the page
        {"--from 2013-03-10 --to 2013-03-14 --personal", {2, 4}},
    };
    // Each run writes export.csv afresh, and lines() reads it back.
    for (const Case& c : cases) {
        const test::ProgramRun run = runTool(arguments(std::string(c.options) + " --time-zone 12"));
        ASSERT_EQ(run.exitCode, 0) << c.options << run.err;
        std::vector<int> numbers;
        for (const std::string& line : lines())
            numbers.push_back(std::stoi(line));
        EXPECT_EQ(numbers, c.numbers) << c.options;
    }
}

TEST_F(CsvToolTest, TimeZoneAndCommentsFromWhereTheProgramKeepsThem)
{
    writeTrips();
    // The program shows this data file's trips one hour east of UTC.
    writeBytes(folder / "Kilvar" / "12345.cfg", "[MapView]\r\nGMTOffset=13\r\n");
    writeBytes(folder / "other.cmf", "1,from elsewhere\r\n");
    // No --time-zone is given, so the offset comes from the cfg file: trip 1 starts at 9:05 here,
    // against 8:05 under --time-zone 12. Its comment comes from the file named by --comments.
    const test::ProgramRun run = runTool(arguments("--comments " + (folder / "other.cmf").string()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(lines().at(0),
              "1,1,Work,10,3/9/2013 9:05:00 AM,3/9/2013 9:41:10 AM,Start 9,End 9,from elsewhere\r\n");
}

// A comment file asked for must be read: an export without its comments would pass for a whole one.
TEST_F(CsvToolTest, ACommentFileThatCannotBeReadIsRefusedAndLinesThatCannotBeReadAreNamed)
{
    writeTrips();
    // A folder named folder.cmf exists but cannot be read as a comment file.
    std::filesystem::create_directories(folder / "folder.cmf");
    const std::pair<std::filesystem::path, std::string> refused[] = {
        {folder / "missing.cmf", "no such comment file"},
        {folder / "folder.cmf", "is not a comment file"},
    };
    for (const auto& [file, why] : refused) {
        const test::ProgramRun run = runTool(arguments("--comments " + file.string()));
        EXPECT_EQ(run.exitCode, 64) << file;
        EXPECT_EQ(run.err, "kilvar-tool csv: " + file.string() + ": " + why + "\n");
        // The refusal comes before the export is opened, so no export.csv is left behind.
        EXPECT_FALSE(std::filesystem::exists(out()));
    }

    writeBytes(folder / "damaged.cmf", "1,one\r\nsecond line of one\r\n3,three\r\n");
    const test::ProgramRun run =
        runTool(arguments("--time-zone 12 --comments " + (folder / "damaged.cmf").string()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Line 2 of the comment file " + (folder / "damaged.cmf").string() +
                           " could not be read"),
              std::string::npos)
        << run.err;
    // Index 2 is trip 3, whose comment comes from the line after the damaged one.
    EXPECT_TRUE(lines().at(2).ends_with(",three\r\n"));
}

TEST_F(CsvToolTest, DamagedDataFileGivesTheTripsBeforeTheDamageAndSaysSo)
{
    writeTrips();
    // The extra trip is dated 20 March. tripLine gives its data-file line, and putting xx in place
    // of the day leaves a line the tool cannot read.
    Trip damaged;
    damaged.distance = 3;
    damaged.startTime = at(3, 20, 8, 0);
    damaged.endTime = at(3, 20, 9, 0);
    damaged.coordinates = {{47.6, -122.3}, {47.7, -122.4}};
    std::string line = tripLine(damaged);
    line.replace(line.find("3/20/2013"), 9, "3/xx/2013");
    // The damaged line goes after the seven good trips, so exit code 4 comes with all seven trips
    // still written.
    writeBytes(dataFile(), readBytes(dataFile()) + line);
    const test::ProgramRun run = runTool(arguments("--time-zone 12"));
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find(dataFile().string()), std::string::npos) << run.err;
    EXPECT_EQ(lines().size(), 7U);
}

TEST_F(CsvToolTest, ProblemsEndWithTheirExitCode)
{
    writeTrips();
    // The first case has no --out. Then come two options that cannot go together, a date without
    // leading zeros, a day February lacks, an offset of 25, a hexadecimal offset and an unknown
    // option. A missing data file gives 4 instead of 64.
    const std::pair<std::string, int> cases[] = {
        {dataFile().string(), 64},
        {arguments("--work --personal"), 64},
        {arguments("--from 2013-3-1"), 64},
        {arguments("--to 2013-02-30"), 64},
        {arguments("--time-zone 25"), 64},
        {arguments("--time-zone 0x0c"), 64},  // a decimal entry only
        {arguments("--colour red"), 64},
        {(folder / "missing.dat").string() + " --out " + out().string(), 4},
    };
    for (const auto& [words, code] : cases)
        EXPECT_EQ(runTool(words).exitCode, code) << words;

    // An empty regular file stands where the output's folder should be, so saving fails with exit
    // code 1.
    writeBytes(folder / "not-a-folder", "");
    const test::ProgramRun run =
        runTool(dataFile().string() + " --out " + (folder / "not-a-folder" / "x.csv").string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Unable to save file: "), std::string::npos) << run.err;
}

// An output that is one of the files the export reads, by its name or through any link, is refused
// before anything is read or written: the data file keeps every trip.
TEST_F(CsvToolTest, AnOutputThatIsAnInputIsRefused)
{
    writeTrips();
    writeBytes(folder / "12345.cmf", "1,lunch\r\n");
    writeBytes(folder / "12345.dat.BAK", "the backup\r\n");
    writeBytes(folder / "other.cmf", "1,x\r\n");
    // The links give the data file two more names. hard.csv shares the data file's inode, so the
    // refusal cannot rest on comparing paths.
    std::filesystem::create_symlink(dataFile(), folder / "link.csv");
    std::filesystem::create_hard_link(dataFile(), folder / "hard.csv");
    const std::string data = readBytes(dataFile());
    struct Case {
        std::string output;
        std::string input;  // what the output is, as the message names it
    };
    const Case cases[] = {
        {"12345.dat", "the data file " + dataFile().string()},
        {"link.csv", "the data file " + dataFile().string()},
        {"hard.csv", "the data file " + dataFile().string()},
        {"12345.cmf", "the comment file " + (folder / "12345.cmf").string()},
        {"12345.dat.BAK", "the backup of the data file " + (folder / "12345.dat.BAK").string()},
    };
    for (const Case& c : cases) {
        // No --comments is given, yet 12345.cmf is refused: the comment file beside the data file
        // is an input too, as is its .BAK backup.
        const test::ProgramRun run = runTool(dataFile().string() + " --out " + (folder / c.output).string());
        EXPECT_EQ(run.exitCode, 64) << c.output;
        EXPECT_EQ(run.err, "kilvar-tool csv: The output " + (folder / c.output).string() + " is " + c.input +
                               ": nothing was written. Give another output file.\n");
        // Nothing appears on standard output, not even the trip count.
        EXPECT_EQ(run.out, "") << c.output;
    }
    // Here other.cmf is an input only because --comments names it.
    const test::ProgramRun otherComments =
        runTool(dataFile().string() + " --comments " + (folder / "other.cmf").string() + " --out " +
                (folder / "other.cmf").string());
    EXPECT_EQ(otherComments.exitCode, 64);
    // Every input keeps its bytes, so none of the refused runs wrote anything.
    EXPECT_EQ(readBytes(dataFile()), data);
    EXPECT_EQ(readBytes(folder / "12345.cmf"), "1,lunch\r\n");
    EXPECT_EQ(readBytes(folder / "12345.dat.BAK"), "the backup\r\n");
    EXPECT_EQ(readBytes(folder / "other.cmf"), "1,x\r\n");
}

// "-" is the standard output; a device is written to and stays a device.
TEST_F(CsvToolTest, StandardOutputAndDevices)
{
    writeTrips();
    // When the CSV goes to standard output, the trip count moves to standard error and stays out
    // of the export.
    const test::ProgramRun toStandardOutput = runTool(dataFile().string() + " --time-zone 12 --out -");
    ASSERT_EQ(toStandardOutput.exitCode, 0) << toStandardOutput.err;
    EXPECT_TRUE(toStandardOutput.out.starts_with(csvHeaderLine)) << toStandardOutput.out;
    EXPECT_TRUE(toStandardOutput.out.ends_with(tripSeven)) << toStandardOutput.out;
    EXPECT_EQ(toStandardOutput.err, "trips written: 7\n");

    const test::ProgramRun toNull = runTool(dataFile().string() + " --out /dev/null");
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err;
    // The tool writes into /dev/null without replacing it by a regular file.
    EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
    // A folder given as the output is refused with exit code 1, and the message says why.
    const test::ProgramRun toFolder = runTool(dataFile().string() + " --out " + folder.path().string());
    EXPECT_EQ(toFolder.exitCode, 1);
    EXPECT_NE(toFolder.err.find("is a folder, not a file"), std::string::npos) << toFolder.err;
}

}  // namespace
}  // namespace kilvar
