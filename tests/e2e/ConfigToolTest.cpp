// kilvar-tool config export and import against simulated loggers with images from kilvar-sim-gen.

#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kilvar {
namespace {

// Held as a std::string so that tool and generator paths can be joined with +, as in buildDir +
// "/tools/kilvar-tool".
const std::string buildDir = KILVAR_BUILD_DIR;

using test::ProgramRun;

// A page is four of these sectors, so page 57 starts at byte 57 * 4 * 512 = 116736 of an image,
// and page 59 at 120832.
constexpr std::size_t sectorBytes = 512;

// The configuration a user would prepare: three cars, a week, two exception days.
const char* const preparedFile =
    "[Logger]\r\nTimeZone=-5\r\nDontLogPersonalMiles=1\r\n"
    "[WorkSchedule]\r\nMonday=on 09:00-17:00\r\nTuesday=on 08:30-16:30\r\nWednesday=on 22:00-23:30\r\n"
    "Thursday=on 01:00-03:00\r\nFriday=on 09:00-12:00\r\nSaturday=off 08:00-17:00\r\n"
    "Sunday=off 08:00-17:00\r\n"
    "[Car1]\r\nId=4\r\nMake=SAAB\r\nModel=9-3\r\nVIN=YS3FD49Y\r\nMileage=77\r\nUnit=Miles\r\n"
    "[Car2]\r\nId=1\r\nMake=FORD\r\nModel=FOCUS\r\nVIN=1FAFP34N65W123456\r\nMileage=12345\r\nUnit=Miles\r\n"
    "[Car3]\r\nId=3\r\nMake=ŠKODA\r\nModel=OCTAVIA\r\nVIN=\r\nMileage=800\r\nUnit=Km\r\n"
    "[ExceptionDay1]\r\nStart=3/1/2013\r\nEnd=3/5/2013\r\nDescription=Fair, hall 2\r\n"
    "[ExceptionDay2]\r\nStart=12/24/2013 8:00:00 AM\r\nEnd=12/26/2013 6:00:00 PM\r\nDescription=Holidays\r\n";

// Each test gets a fresh fixture, and with it its own TempFolder holding two generated logger
// images: a.img with serial 111 and b.img with serial 222. All tool runs work on those images, and
// a save's pending file lands under the folder's data subfolder.
class ConfigToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both images come from the generator with one day of data. An ASSERT in SetUp ends the
        // test before its body runs if either generation fails.
        for (const auto& [name, serial] : {std::pair{"a.img", "111"}, std::pair{"b.img", "222"}}) {
            const ProgramRun generated =
                test::runProgram({buildDir + "/sim/kilvar-sim-gen", "--serial", serial, "--days", "1",
                                  "--out", (folder / name).string()},
                                 {}, folder.path());
            ASSERT_EQ(generated.exitCode, 0) << generated.err;
        }
    }

    // The tool with the image's logger in front of libusb; an empty name means no logger. Its
    // application data folder, where a save keeps its pending save, is the test's "data".
    ProgramRun tool(const std::string& image, std::vector<std::string> arguments,
                    const std::string& faults = {})
    {
        // The tool path goes in front, so callers pass only the subcommand words, such as
        // {"config", "export", FILE}.
        arguments.insert(arguments.begin(), buildDir + "/tools/kilvar-tool");
        std::map<std::string, std::string> environment =
            test::simulatedLogger(buildDir, image.empty() ? std::filesystem::path() : folder / image, faults);
        // Assigned after simulatedLogger builds the map, so the data folder is folder/data
        // whatever that map held. pendingSave depends on this path.
        environment["XDG_DATA_HOME"] = (folder / "data").string();
        return test::runProgram(arguments, environment, folder.path());
    }

    // Builds the path a save leaves when it does not finish, following the XDG_DATA_HOME that tool
    // sets. For example, serial "111" gives folder/data/Kilvar/111.pending-save.
    std::filesystem::path pendingSave(const char* serial) const
    {
        return folder / "data" / "Kilvar" / (std::string(serial) + ".pending-save");
    }

    // Overwrites any earlier file of that name, which is how the broken.ini cases reuse one path.
    // It returns the path as a string, ready to pass as a tool argument.
    std::string file(const char* name, const std::string& text)
    {
        test::writeBytes(folder / name, text);
        return (folder / name).string();
    }

    // Block 0 as the host uses it: the settings sector and pages 57 to 62.
    std::string blockZero(const char* image) const
    {
        const std::string bytes = test::readBytes(folder / image);
        // Sector 0 is taken whole, then six pages from page 57 are added: 512 + 6 * 2048 = 12800
        // bytes. substr throws if the image is shorter than 116736 bytes.
        std::string used = bytes.substr(0, sectorBytes);
        used += bytes.substr(57 * 4 * sectorBytes, 6 * 4 * sectorBytes);
        return used;
    }

    test::TempFolder folder;
};

// Import into a, export a, import that export into b. Block 0 of both loggers must then match
// apart from bytes 1 to 4, and b's export must equal a's byte for byte.
TEST_F(ConfigToolTest, ExportThenImportCopiesTheConfigurationToAnotherLogger)
{
    ProgramRun run = tool("a.img", {"config", "import", file("prepared.ini", preparedFile)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Settings were saved to device.\n");

    run = tool("a.img", {"config", "export", (folder / "a.ini").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Serial No: 111\n");
    const std::string exported = test::readBytes(folder / "a.ini");
    EXPECT_NE(exported.find("[Car1]\r\nId=4\r\nMake=SAAB\r\n"), std::string::npos) << exported;
    EXPECT_NE(exported.find("Make=ŠKODA\r\n"), std::string::npos);
    EXPECT_NE(exported.find("Wednesday=on 22:00-23:30\r\n"), std::string::npos);
    EXPECT_NE(exported.find("Description=Fair, hall 2\r\n"), std::string::npos);

    run = tool("b.img", {"config", "import", (folder / "a.ini").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Both are taken after the import into b, so each holds the same configuration written by one
    // tool.
    std::string a = blockZero("a.img");
    std::string b = blockZero("b.img");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a.substr(1, 4), b.substr(1, 4)) << "each logger keeps its serial number";
    // Bytes 1 to 4 are zeroed in both copies, so the remaining 12796 bytes are required to be
    // identical.
    a.replace(1, 4, 4, '\0');
    b.replace(1, 4, 4, '\0');
    // Compared with EXPECT_TRUE, so a failure shows the message instead of printing two 12800-byte
    // binary strings.
    EXPECT_TRUE(a == b) << "block 0 of the copy differs";

    run = tool("b.img", {"config", "export", (folder / "b.ini").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // An identical export from b shows the exported file carries nothing that depends on the
    // logger's serial.
    EXPECT_EQ(test::readBytes(folder / "b.ini"), exported);
}

// Keeps the prepared text up to [Car1], that is the Logger and WorkSchedule sections, which drops
// the three cars and both exception days. It then adds count cars with Ids 1 to count. With 129,
// every Id stays within 1 to 255, so the count is the only rule broken.
std::string withManyCars(int count)
{
    std::string text = preparedFile;
    text = text.substr(0, text.find("[Car1]"));
    for (int i = 1; i <= count; ++i)
        text += "[Car" + std::to_string(i) + "]\r\nId=" + std::to_string(i) +
                "\r\nMake=FORD\r\nModel=FOCUS\r\nVIN=\r\nMileage=1\r\nUnit=Miles\r\n";
    return text;
}

// Replaces only the first match. If from is absent, find gives npos and replace throws, so each
// case's text must occur in its input. "Id=1\r\n" first matches in [Car2], since [Car1] has Id=4.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST_F(ConfigToolTest, AnImportThatBreaksARuleNamesItAndWritesNothing)
{
    // Since 7919 is odd, each run of 256 values of i gives every byte value once, zero and control
    // bytes included. The input is the same on every run.
    std::string randomBytes;
    for (int i = 0; i < 4096; ++i)
        randomBytes += static_cast<char>((i * 7919 + 13) % 256);
    // Both the not-a-text-file and the larger-than-1-MiB messages name this path, which
    // file("broken.ini", ...) writes each case to.
    const std::string broken = (folder / "broken.ini").string();
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"overlapping exception days",
         replaced(preparedFile, "Start=12/24/2013 8:00:00 AM", "Start=3/5/2013"),
         "Exception Days Error at Record 2: Start Date (3/5/2013) must be larger than the previous record "
         "End "
         "Date (3/5/2013).\n"},
        {"129 cars", withManyCars(129), "The logger holds at most 128 cars; this list has 129.\n"},
        {"schedule end before start",
         replaced(preparedFile, "Friday=on 09:00-12:00", "Friday=on 12:00-09:00"),
         "The Friday Work Schedule Start Time must be smaller than End Time. Please review settings.\n"},
        {"empty make", replaced(preparedFile, "Make=SAAB", "Make= "), "[Car1] Make must have a value\n"},
        // The logger keeps exception days without a year.
        {"exception day across the turn of the year",
         replaced(preparedFile, "End=12/26/2013 6:00:00 PM", "End=1/2/2014"),
         "Exception Days Error at Record 2: the period from 12/24/2013 8:00:00 AM to 1/2/2014 crosses the "
         "turn of the year in the logger's time (GMT), and the logger keeps no year. Please split it into a "
         "period that ends on 31 December and one that starts on 1 January.\n"},
        {"exception day across the turn of the year in GMT only",
         replaced(preparedFile, "End=12/26/2013 6:00:00 PM", "End=12/31/2013 8:00:00 PM"),
         "Exception Days Error at Record 2: the period from 12/24/2013 8:00:00 AM to 12/31/2013 8:00:00 PM "
         "crosses the turn of the year in the logger's time (GMT), and the logger keeps no year. Please "
         "split it into a period that ends on 31 December and one that starts on 1 January.\n"},
        {"exception day of a year",
         replaced(preparedFile, "End=12/26/2013 6:00:00 PM", "End=12/26/2014 6:00:00 PM"),
         "Exception Days Error at Record 2: the period from 12/24/2013 8:00:00 AM to 12/26/2014 6:00:00 PM "
         "lasts a year or more, and the logger keeps no year. Please shorten it to less than a year.\n"},
        {"exception days overlapping without their years",
         replaced(replaced(preparedFile, "Start=12/24/2013 8:00:00 AM", "Start=3/3/2014"),
                  "End=12/26/2013 6:00:00 PM", "End=3/4/2014"),
         "Exception Days Error at Record 2: the period from 3/3/2014 to 3/4/2014 overlaps record 1 (the "
         "period from 3/1/2013 to 3/5/2013) once the year is dropped, and the logger keeps no year. Please "
         "review settings.\n"},
        // Cars as the car editor numbers them.
        {"two cars of one number", replaced(preparedFile, "Id=1\r\n", "Id=4\r\n"),
         "[Car2] Id 4 is the Id of [Car1] already: each car needs a number of its own\n"},
        {"car number 0", replaced(preparedFile, "Id=4", "Id=0"),
         "[Car1] Id must be a car number from 1 to 255, written in decimal digits\n"},
        {"car number in hexadecimal", replaced(preparedFile, "Id=4", "Id=0x10"),
         "[Car1] Id must be a car number from 1 to 255, written in decimal digits\n"},
        {"car number with a sign", replaced(preparedFile, "Id=4", "Id=+7"),
         "[Car1] Id must be a car number from 1 to 255, written in decimal digits\n"},
        // Texts the logger's Windows-1252 bytes cannot hold.
        {"make outside Windows-1252", replaced(preparedFile, "Make=FORD", "Make=ŁADA丰"),
         "[Car2] Make holds \"Ł\" (U+0141), a character the logger cannot store\n"},
        {"control character", replaced(preparedFile, "Model=FOCUS", "Model=FOC\tUS"),
         "[Car2] Model holds a control character (U+0009), which the logger cannot store\n"},
        // Files that are not what they should be.
        {"repeated section", std::string(preparedFile) + "[Car2]\r\nId=9\r\n",
         "[Car2] is written twice: each section and key may be written once\n[Car2] Id is written twice: "
         "each section and key may be written once\n"},
        {"random bytes", randomBytes, broken + " is not a logger configuration: it is not a text file.\n"},
        {"larger than 1 MiB", std::string(preparedFile) + std::string(1 << 20, ';'),
         "The settings file " + broken +
             " is larger than 1 MiB and was not read; nothing was done with it.\n"},
    };
    const std::string before = test::readBytes(folder / "a.img");
    // For each case: exit code 64, exactly the expected stderr, nothing on stdout, and an image
    // identical to its state before the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = tool("a.img", {"config", "import", file("broken.ini", c.text)});
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(test::readBytes(folder / "a.img") == before) << "the logger was written";
    }
    // A folder named like a settings file must fail with its own message and leave the logger
    // unwritten.
    std::filesystem::create_directories(folder / "folder.ini");
    const ProgramRun folderRun = tool("a.img", {"config", "import", (folder / "folder.ini").string()});
    EXPECT_EQ(folderRun.exitCode, 64);
    EXPECT_EQ(folderRun.err,
              "Cannot read " + (folder / "folder.ini").string() + ": it is a folder, not a file\n");
    EXPECT_TRUE(test::readBytes(folder / "a.img") == before);

    // The edge of the limit: 128 cars must import with exit 0, where 129 failed above.
    EXPECT_EQ(withManyCars(128).find("[Car129]"), std::string::npos);
    const ProgramRun full = tool("a.img", {"config", "import", file("full.ini", withManyCars(128))});
    EXPECT_EQ(full.exitCode, 0) << full.err;
}

// What an import changes and makes of texts the logger keeps otherwise is said, and still written.
TEST_F(ConfigToolTest, AnImportSaysWhatTheLoggerKeepsOtherwise)
{
    // The new Make is 21 characters. The warnings expect it upper-cased and then cut to its first
    // 20 characters, dropping the final '.'.
    const ProgramRun run =
        tool("a.img", {"config", "import",
                       file("cut.ini", replaced(preparedFile, "Make=FORD", "Make=Ford Motor Company L."))});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(
        run.err,
        "Warning: [Car2] Make Ford Motor Company L. is stored in capitals: FORD MOTOR COMPANY L.\n"
        "Warning: [Car2] Make has 21 characters; the logger keeps the first 20: FORD MOTOR COMPANY L\n");
    // The first sector of page 59, at offset 120832. Car2's Make is read at bytes 65 to 84 of it,
    // so the cut text must also have reached the image.
    const std::string cars = test::readBytes(folder / "a.img").substr(59 * 4 * sectorBytes, sectorBytes);
    EXPECT_EQ(cars.substr(64 + 1, 20), "FORD MOTOR COMPANY L");
}

// The exit codes in this table: 2 when no logger is present, 64 for bad input or a usage error,
// and 3 when the logger fails during a read or save. Each fault string is passed as it stands to
// simulatedLogger.
TEST_F(ConfigToolTest, FailuresHaveTheirExitCodes)
{
    const std::string prepared = file("prepared.ini", preparedFile);
    const struct {
        const char* name;
        std::string image;
        std::vector<std::string> arguments;
        std::string faults;
        int exitCode;
        std::string error;
    } cases[] = {
        {"export without a logger",
         "",
         {"config", "export", (folder / "x.ini").string()},
         "",
         2,
         "Device not connected.\n"},
        {"import without a logger", "", {"config", "import", prepared}, "", 2, "Device not connected.\n"},
        {"missing file",
         "a.img",
         {"config", "import", (folder / "none.ini").string()},
         "",
         64,
         "Cannot read " + (folder / "none.ini").string() + ": No such file or directory\n"},
        {"settings write fails",
         "a.img",
         {"config", "import", prepared},
         "write-fails 0/0/0 3",
         3,
         "There was an error saving the settings !\n\nThe logger now holds no settings, no cars and no "
         "exception days. Everything the save writes is kept in " +
             pendingSave("111").string() + ": run kilvar-tool config import " + pendingSave("111").string() +
             " to finish the save.\n"},
        {"car write fails",
         "b.img",
         {"config", "import", prepared},
         "write-fails 0/59/0 3",
         3,
         "There was an error saving the cars.\n\nThe logger holds the new settings and exception days, but "
         "not all of the cars. Everything the save writes is kept in " +
             pendingSave("222").string() + ": run kilvar-tool config import " + pendingSave("222").string() +
             " to finish the save.\n"},
        {"unreadable cars",
         "b.img",
         {"config", "export", (folder / "x.ini").string()},
         "bad-data 0/59/0",
         3,
         "Unable to read the cars. A sector of the logger's records could not be read: check the USB cable, "
         "plug the logger in again and retry.\n"},
        {"no subcommand",
         "a.img",
         {"config", "show", prepared},
         "",
         64,
         "usage: kilvar-tool config export FILE | import FILE\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = tool(c.image, c.arguments, c.faults);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.error);
    }
    // Neither export case that targets x.ini may leave a file behind when it fails.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.ini"));
}

// One interrupted import: the fault to inject, whether a pending save must remain, and a text the
// error output must contain.
struct Interruption {
    const char* name;
    std::string faults;
    bool pendingKept;
    std::string holding;  // what the message says the logger holds
};

// gtest prints a parameter with this function, so failure output shows the case name and not the
// struct's bytes.
void PrintTo(const Interruption& c, std::ostream* out)
{
    *out << c.name;
}

class ConfigToolInterruptionTest : public ConfigToolTest,
                                   public ::testing::WithParamInterface<Interruption> {};

// An import interrupted at each of its steps (the tool reads the settings first, 3 transfers; the
// erase takes 2, each sector written 3): the logger is never left without a way back to the new
// configuration and its serial number.
TEST_P(ConfigToolInterruptionTest, IsFinishedFromItsPendingSave)
{
    // reference.img is a copy of a.img on which the same import runs without faults. Its block 0
    // is what a finished save must produce, serial 111 included.
    const Interruption& c = GetParam();
    const std::string prepared = file("prepared.ini", preparedFile);
    std::filesystem::copy_file(folder / "a.img", folder / "reference.img");
    ASSERT_EQ(tool("reference.img", {"config", "import", prepared}).exitCode, 0);
    const std::string before = blockZero("a.img");
    const std::string pending = pendingSave("111").string();

    // The interrupted import must always exit 3, and its message must hold the case's description
    // of what the logger now holds.
    ProgramRun run = tool("a.img", {"config", "import", prepared}, c.faults);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find(c.holding), std::string::npos) << run.err;
    EXPECT_EQ(std::filesystem::exists(pending), c.pendingKept);
    // With no pending save, the logger's block 0 must be unchanged, and there is nothing to
    // finish.
    if (!c.pendingKept) {
        EXPECT_TRUE(blockZero("a.img") == before) << "the logger was changed";
        return;
    }
    // The notice that info, and a refused import, print while the pending save remains.
    const std::string finish =
        "A save of the configuration of Serial No: 111 did not finish; what it writes is kept in " + pending +
        ". Finish it with: kilvar-tool config import " + pending + "\n";
    EXPECT_TRUE(run.err.ends_with("Everything the save writes is kept in " + pending +
                                  ": run kilvar-tool config import " + pending + " to finish the save.\n"))
        << run.err;

    // What the logger holds now, and how to finish: info says it. A logger without settings does not
    // take the file again, as it has no serial number to keep.
    run = tool("a.img", {"info"});
    EXPECT_TRUE(run.err.ends_with(finish)) << run.err;
    const std::string interrupted = blockZero("a.img");
    // When block 0 no longer starts with 0xA5, info is expected to report serial 4294967295 (2^32
    // - 1). A fresh import of the prepared file must then be refused with exit 3 and leave block 0
    // untouched.
    if (interrupted[0] != static_cast<char>(0xA5)) {
        EXPECT_NE(run.out.find("serialNumber=4294967295\n"), std::string::npos);
        run = tool("a.img", {"config", "import", prepared});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, "The device has no settings. Please contact the manufacturing.\n" + finish);
        EXPECT_TRUE(blockZero("a.img") == interrupted);
    }

    // The pending save is not another logger's to take.
    run = tool("b.img", {"config", "import", pending});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "The logger connected now (Serial No: 222) is not the one this pending save was made "
                       "for (Serial No: 111). Nothing was written.\n");

    // Finishing from the pending file must exit 0 and delete that file. It must leave block 0
    // equal to the reference, and info must again report serial 111 with no notice on stderr.
    run = tool("a.img", {"config", "import", pending});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Settings were saved to device.\n");
    EXPECT_FALSE(std::filesystem::exists(pending));
    EXPECT_TRUE(blockZero("a.img") == blockZero("reference.img"))
        << "the new configuration, serial number 111";
    run = tool("a.img", {"info"});
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("Serial No: 111\n"));
}

// The text shared by every case in which the logger went away after the erase began.
const std::string unknownHolding =
    "The logger could not be read back, so what it holds now is not known: it may have been unplugged.";

// Following the counts in the test's comment: 3 transfers read the settings and the erase takes 2,
// so unplugging after 3 stops before the erase and after 5 stops just after it. Each sector write
// adds 3, so 8 comes after the settings sector and 11 after the cars sector. Instances are named
// by the case name.
INSTANTIATE_TEST_SUITE_P(
    Steps, ConfigToolInterruptionTest,
    ::testing::Values(
        Interruption{
            "BeforeTheErase", "unplug-after 3", false,
            "There was an error saving the settings !\n\nThe erase of its settings did not reach the logger, "
            "so nothing was written: it holds its configuration as it was before the save.\n"},
        Interruption{"AfterTheErase", "unplug-after 5", true,
                     "There was an error saving the settings !\n\n" + unknownHolding},
        Interruption{"SettingsRefused", "write-fails 0/0/0 0x11", true,
                     "The logger now holds no settings, no cars and no exception days."},
        Interruption{
            "AfterTheSettings", "unplug-after 8", true,
            "There was an error saving the cars.\nThere was an error saving the exception days.\n\n" +
                unknownHolding},
        Interruption{"AfterTheCars", "unplug-after 11", true,
                     "There was an error saving the exception days.\n\n" + unknownHolding}),
    [](const ::testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

// The logger keeps no year: a 29 February it holds is read as the day it is in a leap year, so that
// info, export and an import of the export keep every day.
TEST_F(ConfigToolTest, ALoggerHoldingTheTwentyNinthOfFebruaryExportsAndSavesEveryDay)
{
    // A third exception day on 29 February 2016 is added, and record 2 moves to the evening of 28
    // February. Record 1 stays at 1 to 5 March, so the file lists March before February.
    std::string text = preparedFile;
    text += "[ExceptionDay3]\r\nStart=2/29/2016\r\nEnd=2/29/2016 11:00:00 PM\r\nDescription=Leap day\r\n";
    text = replaced(text, "Start=12/24/2013 8:00:00 AM", "Start=2/28/2016 6:00:00 PM");
    text = replaced(text, "End=12/26/2013 6:00:00 PM", "End=2/28/2016 8:00:00 PM");
    ProgramRun run = tool("a.img", {"config", "import", file("leap.ini", text)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = tool("a.img", {"info"});
    // info must show the 29 February record, with its description.
    EXPECT_NE(run.out.find("Exception  2 29 5 0 3 1 4 0  Leap day\n"), std::string::npos) << run.out;
    const std::string saved = blockZero("a.img");

    run = tool("a.img", {"config", "export", (folder / "leap-export.ini").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string exported = test::readBytes(folder / "leap-export.ini");
    // The export lists the days as the logger holds them, in the order of the year: 28 February,
    // then 29 February as record 2, then March.
    EXPECT_NE(exported.find("[ExceptionDay2]\r\nStart=2/29/"), std::string::npos)
        << "in the order of the year, as the logger keeps them\n"
        << exported;
    EXPECT_NE(exported.find("Description=Leap day\r\n"), std::string::npos);

    // Importing the export must write back exactly the block 0 saved from the original file.
    run = tool("a.img", {"config", "import", (folder / "leap-export.ini").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(blockZero("a.img") == saved) << "every day saved back as it was";
}

}  // namespace
}  // namespace kilvar
