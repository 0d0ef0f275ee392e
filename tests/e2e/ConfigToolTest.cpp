// kilvar-tool config export and import against simulated loggers with images from kilvar-sim-gen.

#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kilvar {
namespace {

const std::string buildDir = KILVAR_BUILD_DIR;

using test::ProgramRun;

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

class ConfigToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, serial] : {std::pair{"a.img", "111"}, std::pair{"b.img", "222"}}) {
            const ProgramRun generated =
                test::runProgram({buildDir + "/sim/kilvar-sim-gen", "--serial", serial, "--days", "1",
                                  "--out", (folder / name).string()},
                                 {}, folder.path());
            ASSERT_EQ(generated.exitCode, 0) << generated.err;
        }
    }

    // The tool with the image's logger in front of libusb; an empty name means no logger.
    ProgramRun tool(const std::string& image, std::vector<std::string> arguments,
                    const std::string& faults = {})
    {
        arguments.insert(arguments.begin(), buildDir + "/tools/kilvar-tool");
        return test::runProgram(
            arguments,
            test::simulatedLogger(buildDir, image.empty() ? std::filesystem::path() : folder / image, faults),
            folder.path());
    }

    std::string file(const char* name, const std::string& text)
    {
        test::writeBytes(folder / name, text);
        return (folder / name).string();
    }

    // Block 0 as the host uses it: the settings sector and pages 57 to 62.
    std::string blockZero(const char* image) const
    {
        const std::string bytes = test::readBytes(folder / image);
        std::string used = bytes.substr(0, sectorBytes);
        used += bytes.substr(57 * 4 * sectorBytes, 6 * 4 * sectorBytes);
        return used;
    }

    test::TempFolder folder;
};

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

    std::string a = blockZero("a.img");
    std::string b = blockZero("b.img");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a.substr(1, 4), b.substr(1, 4)) << "each logger keeps its serial number";
    a.replace(1, 4, 4, '\0');
    b.replace(1, 4, 4, '\0');
    EXPECT_TRUE(a == b) << "block 0 of the copy differs";

    run = tool("b.img", {"config", "export", (folder / "b.ini").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::readBytes(folder / "b.ini"), exported);
}

std::string withManyCars(int count)
{
    std::string text = preparedFile;
    text = text.substr(0, text.find("[Car1]"));
    for (int i = 1; i <= count; ++i)
        text += "[Car" + std::to_string(i) + "]\r\nId=" + std::to_string(i) +
                "\r\nMake=FORD\r\nModel=FOCUS\r\nVIN=\r\nMileage=1\r\nUnit=Miles\r\n";
    return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST_F(ConfigToolTest, AnImportThatBreaksARuleNamesItAndWritesNothing)
{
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
    };
    const std::string before = test::readBytes(folder / "a.img");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = tool("a.img", {"config", "import", file("broken.ini", c.text)});
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(test::readBytes(folder / "a.img") == before) << "the logger was written";
    }
    EXPECT_EQ(withManyCars(128).find("[Car129]"), std::string::npos);
    const ProgramRun full = tool("a.img", {"config", "import", file("full.ini", withManyCars(128))});
    EXPECT_EQ(full.exitCode, 0) << full.err;
}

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
         "Cannot read " + (folder / "none.ini").string() + "\n"},
        {"settings write fails",
         "a.img",
         {"config", "import", prepared},
         "write-fails 0/0/0 3",
         3,
         "There was an error saving the settings ! Please contact the manufacturer !\n\nThe logger now holds "
         "no "
         "settings, no cars and no exception days: they were erased before the write. Saving again writes "
         "them "
         "back.\n"},
        {"car write fails",
         "b.img",
         {"config", "import", prepared},
         "write-fails 0/59/0 3",
         3,
         "There was an error saving the cars.\n"},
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
    EXPECT_FALSE(std::filesystem::exists(folder / "x.ini"));
}

}  // namespace
}  // namespace kilvar
