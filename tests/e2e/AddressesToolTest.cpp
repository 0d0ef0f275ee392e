// kilvar-tool addresses on data files, against the local geocoding service.

#include "sync/DataFile.h"
#include "tests/support/ToolProcess.h"
#include "tests/views/GeocoderProcess.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kilvar {
namespace {

using ToolRun = test::ProgramRun;

class AddressesToolTest : public ::testing::Test {
protected:
    AddressesToolTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("kilvar-addresses-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(folder_ / "Kilvar");
    }
    ~AddressesToolTest() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path dataFile() const { return folder_ / "4711.dat"; }

    // Eight trips of every kind, with two or three points each, as the file gives them back.
    std::vector<Trip> writeTrips() const
    {
        std::vector<Trip> trips;
        for (int i = 0; i < 8; ++i) {
            Trip trip;
            trip.id = i + 1;
            trip.carId = 2;
            trip.tripType = static_cast<std::uint8_t>(i % 3);
            trip.distance = 3.5 + i;
            trip.startTime = 41337.25 + i;
            trip.endTime = 41337.5 + i;
            trip.startPosition = {5, 17, 2, static_cast<std::uint32_t>(88 + i)};
            trip.endPosition = {5, 19, 1, static_cast<std::uint32_t>(107 + i)};
            for (int p = 0; p < 2 + i % 2; ++p)
                trip.coordinates.push_back({37.77 + i * 0.01 + p * 0.001, -122.42 + p * 0.002});
            trips.push_back(trip);
        }
        EXPECT_TRUE(rewriteDataFile(dataFile(), trips).ok());
        return readDataFile(dataFile()).trips;
    }

    // Runs the tool with the application data folder in the test's folder.
    ToolRun runTool(const std::string& arguments) const
    {
        std::vector<std::string> words{KILVAR_BUILD_DIR "/tools/kilvar-tool", "addresses",
                                       dataFile().string()};
        for (std::string& word : test::splitArguments(arguments))
            words.push_back(std::move(word));
        return test::runProgram(words, {{"XDG_DATA_HOME", folder_.string()}}, folder_);
    }

    void setPreferredHost(const std::string& host) const
    {
        std::ofstream(folder_ / "Kilvar" / "kilvar-log.prg", std::ios::binary)
            << "[MapView]\r\nGMTOffset=4\r\n[Geocoding]\r\nHost=" << host << "\r\n";
    }

private:
    std::filesystem::path folder_;
};

TEST_F(AddressesToolTest, FillsEveryAddressButHiddenOnesAndASecondRunLooksUpNothing)
{
    const std::vector<Trip> written = writeTrips();
    test::GeocoderProcess server;
    setPreferredHost(server.hostText());

    const ToolRun first = runTool("");
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.err.find("1 of 8\n"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("8 of 8\n"), std::string::npos) << first.err;
    EXPECT_EQ(first.out, "addresses found: 12\nlookups failed: 0\nended: completed\n");

    const LoadedTrips loaded = readDataFile(dataFile());
    ASSERT_EQ(loaded.trips.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Trip& trip = loaded.trips[i];
        if (trip.isHidden()) {
            EXPECT_EQ(trip.startAddress, "") << i;
            EXPECT_EQ(trip.endAddress, "") << i;
        } else {
            EXPECT_NE(trip.startAddress, "") << i;
            EXPECT_NE(trip.endAddress, "") << i;
            EXPECT_EQ(trip.startAddress.find(','), std::string::npos) << trip.startAddress;
        }
        Trip unchanged = trip;
        unchanged.startAddress.clear();
        unchanged.endAddress.clear();
        EXPECT_EQ(unchanged, written[i]) << i;
    }
    const std::vector<std::string> requests = server.requestLines();
    ASSERT_EQ(requests.size(), 12u);
    EXPECT_EQ(requests[0], "GET /maps/api/geocode/xml?latlng=37.770000,-122.420000&sensor=false");
    EXPECT_EQ(requests[1], "GET /maps/api/geocode/xml?latlng=37.771000,-122.418000&sensor=false");

    const std::string content = test::readBytes(dataFile());
    const ToolRun second = runTool("--geocode-host " + server.hostText());
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, "addresses found: 0\nlookups failed: 0\nended: completed\n");
    EXPECT_EQ(server.requestLines().size(), 12u);
    EXPECT_EQ(test::readBytes(dataFile()), content);
}

// The command-line host wins over the preferences file, and a failing service ends the run with
// every trip written back as it was.
TEST_F(AddressesToolTest, ServiceFailuresEndTheRunAndKeepTheTrips)
{
    struct Case {
        std::string fault;
        std::string out;
        std::size_t requests;
    };
    const Case cases[] = {
        {"over-query-limit", "addresses found: 0\nlookups failed: 1\nended: network error\n", 1},
        {"refuse", "addresses found: 0\nlookups failed: 1\nended: network error\n", 0},
    };
    setPreferredHost("127.0.0.1:1");
    for (const Case& c : cases) {
        const std::vector<Trip> written = writeTrips();
        test::GeocoderProcess server(c.fault);
        const ToolRun run = runTool("--geocode-host " + server.hostText());
        EXPECT_EQ(run.exitCode, 1) << c.fault;
        EXPECT_EQ(run.out, c.out) << c.fault;
        EXPECT_EQ(server.requestLines().size(), c.requests) << c.fault;
        EXPECT_EQ(readDataFile(dataFile()).trips, written) << c.fault;
    }
}

TEST_F(AddressesToolTest, MissingFileAndBadArguments)
{
    EXPECT_EQ(runTool("").exitCode, 4);
    writeTrips();
    EXPECT_EQ(runTool("--geocode-host").exitCode, 64);
    EXPECT_EQ(runTool("--bogus x").exitCode, 64);
}

}  // namespace
}  // namespace kilvar
