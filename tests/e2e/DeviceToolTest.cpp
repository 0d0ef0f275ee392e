// kilvar-tool info and read-sector against the simulated logger, on an image from kilvar-sim-gen.

#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kilvar {
namespace {

// The tool and simulator paths are built from this folder.
const std::string buildDir = KILVAR_BUILD_DIR;

// std::getline drops each '\n'. A last line without one is still kept, and a final newline adds no
// empty entry.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

using test::ProgramRun;

// Each test gets a temporary folder named after the process and the test, and the destructor
// removes it again.
class DeviceToolTest : public ::testing::Test {
protected:
    DeviceToolTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("kilvar-device-tool-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(folder_);
    }
    ~DeviceToolTest() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path image() const { return folder_ / "logger.img"; }

    // The image carries serial 12345, which the info test expects to see.
    void generateImage() const
    {
        const ProgramRun generated = test::runProgram(
            {buildDir + "/sim/kilvar-sim-gen", "--serial", "12345", "--out", image().string()}, {}, folder_);
        ASSERT_EQ(generated.exitCode, 0) << generated.err;
    }

    // The tool with the simulated logger in front of libusb; no image means no logger.
    ProgramRun tool(const std::string& arguments, const std::string& faults = "", bool withImage = true) const
    {
        std::vector<std::string> words{buildDir + "/tools/kilvar-tool"};
        for (std::string& word : test::splitArguments(arguments))
            words.push_back(std::move(word));
        // The faults string goes to the simulator as given, as in "flagged 0/59/0" below.
        return test::runProgram(
            words, test::simulatedLogger(buildDir, withImage ? image() : std::filesystem::path(), faults),
            folder_);
    }

    std::filesystem::path folder_;
};

TEST_F(DeviceToolTest, InfoShowsSerialNumberSettingsCarsAndExceptionDay)
{
    generateImage();
    const ProgramRun info = tool("info");
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const std::vector<std::string> out = lines(info.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "Serial No: 12345");
    // Each expected line may appear anywhere in the output; only the first and last lines are
    // checked by position.
    for (const char* expected : {
             "validityFlag=165",
             "serialNumber=12345",
             "startDataBlock=1",
             "gmtOffset=-8",
             "voltageThreshold=2900",
             "modeFlags=112",
             "deviceSchedule[13]=0,8,0,12,59",
             "reserved=255,255,255,255,255,255,255,255,255,255",
             "localSchedule[0]=0,8,0,12,59",
             "[id=1, make=Ford, model=Focus, VIN=1FAFP34N65W123456, millage=12345, useMiles=0]",
             "[id=2, make=Škoda, model=Octavia Combi, VIN=TMBJF41U0X1234567, millage=80467, useMiles=1]",
             "Exception  12 24 13 0 12 26 23 0  Christmas holidays",
         })
        EXPECT_NE(std::find(out.begin(), out.end(), expected), out.end()) << expected;
    // The exception day must be the last line printed.
    EXPECT_EQ(out.back(), "Exception  12 24 13 0 12 26 23 0  Christmas holidays");
}

TEST_F(DeviceToolTest, WithoutALoggerBothCommandsExitTwo)
{
    // Without an image, neither command reaches a device. Both exit with 2, print the same single
    // line on standard error and print nothing on standard output.
    for (const char* arguments : {"info", "read-sector 0 0 0"}) {
        const ProgramRun result = tool(arguments, "", false);
        EXPECT_EQ(result.exitCode, 2) << arguments;
        EXPECT_EQ(result.err, "Device not connected.\n") << arguments;
        EXPECT_EQ(result.out, "") << arguments;
    }
}

TEST_F(DeviceToolTest, ReadSectorDumpsTheSettingsRecord)
{
    generateImage();
    const ProgramRun result = tool("read-sector 0 0 0");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> out = lines(result.out);
    // The output is one Result line, then 32 rows of 16 bytes, 512 bytes in all, so the last row
    // starts at offset 01F0, which is 496.
    ASSERT_EQ(out.size(), 1u + 32u);
    EXPECT_EQ(out[0], "Result: 0");
    EXPECT_EQ(out[1], "0000  A5 39 30 00 00 00 01 F8 03 00 00 01 2C 05 00 3B  .90.........,..;");
    EXPECT_EQ(out[32].substr(0, 6), "01F0  ");
}

TEST_F(DeviceToolTest, ReadSectorReportsDeviceErrors)
{
    generateImage();
    // The fault marks block 0, page 59, sector 0 as bad. The tool still prints the result, -4, and
    // then exits with 3.
    const ProgramRun result = tool("read-sector 0 59 0", "flagged 0/59/0");
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(lines(result.out).at(0), "Result: -4");
    EXPECT_EQ(result.err, "The logger marked the sector as bad; its data may be incomplete.\n");
}

TEST_F(DeviceToolTest, ReadSectorRefusesBadAddresses)
{
    // The cases leave out or add a number, go past the range with block 2048, page 64 or sector 4,
    // or give a negative or non-numeric value. Each one gets exit code 64 and the usage line.
    for (const char* arguments : {"", "0 0", "0 0 0 0", "2048 0 0", "0 64 0", "0 0 4", "-1 0 0", "x 0 0"}) {
        const ProgramRun result = tool(std::string("read-sector ") + arguments);
        EXPECT_EQ(result.exitCode, 64) << arguments;
        EXPECT_NE(result.err.find("usage: kilvar-tool read-sector BLOCK PAGE SECTOR"), std::string::npos)
            << arguments;
    }
}

// The logger's records cannot date a drive after 2015: a log longer than its years hold is refused
// rather than written with dates the logger never gives.
TEST_F(DeviceToolTest, TheImageGeneratorRefusesMoreDaysThanTheLoggersYearsHold)
{
    // The generator is asked for 3000 days, more than the 2189 the message gives as the most it
    // can date.
    const ProgramRun refused = test::runProgram(
        {buildDir + "/sim/kilvar-sim-gen", "--serial", "1", "--days", "3000", "--out", image().string()}, {},
        folder_);
    EXPECT_EQ(refused.exitCode, 64);
    EXPECT_NE(
        refused.err.find("--days 3000 is more than the logger can date: its records hold the years 2010 "
                         "to 2015, room for at most 2189 days of drives."),
        std::string::npos)
        << refused.err;
    // The refusal leaves no image behind.
    EXPECT_FALSE(std::filesystem::exists(image()));
}

}  // namespace
}  // namespace kilvar
