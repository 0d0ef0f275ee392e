// kilvar-tool sync against the simulated logger holding a generated month of drives: the trips
// the generator meant, a second sync that adds nothing, Ctrl-C, and SIGKILL at random moments.

#include "sim/drives/DriveGenerator.h"
#include "sim/drives/LogImage.h"
#include "sync/DataFile.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>

namespace kilvar {
namespace {

using test::ProgramRun;
using test::ToolProcess;

const std::string buildDir = KILVAR_BUILD_DIR;

struct SyncSummary {
    unsigned loaded = 0;
    unsigned added = 0;
    unsigned sectorsRead = 0;
};

SyncSummary summaryOf(const ProgramRun& run)
{
    static const std::regex line("trips loaded (\\d+), new (\\d+), sectors read (\\d+)");
    std::smatch match;
    if (!std::regex_search(run.out, match, line))
        return {};
    return {static_cast<unsigned>(std::stoul(match[1])), static_cast<unsigned>(std::stoul(match[2])),
            static_cast<unsigned>(std::stoul(match[3]))};
}

bool sameLogPosition(const LogPosition& a, const LogPosition& b)
{
    return a.block == b.block && a.page == b.page && a.sector == b.sector;
}

class SyncToolTest : public ::testing::Test {
protected:
    SyncToolTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("kilvar-sync-tool-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(folder_);
    }
    ~SyncToolTest() override { std::filesystem::remove_all(folder_); }

    // A month of drives from block 1 on; block 0 stays erased unless the serial is given.
    void generateMonth(unsigned seed = 11)
    {
        const ProgramRun generated =
            runProgram({buildDir + "/sim/kilvar-sim-gen", "--serial", "12345", "--out", image().string()});
        ASSERT_EQ(generated.exitCode, 0) << generated.err;
        sim::DriveOptions options;
        options.days = 30;
        options.seed = seed;
        options.serial = 12345;
        log_ = sim::generateDrives(options);
        ASSERT_TRUE(sim::writeImage(image(), log_.records).ok());
    }

    ProgramRun runProgram(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment = {}) const
    {
        return test::runProgram(arguments, environment, folder_);
    }

    std::map<std::string, std::string> environment(const std::string& latencyUs = {}) const
    {
        auto variables = test::simulatedLogger(buildDir, image(), {}, latencyUs);
        variables["XDG_DATA_HOME"] = (folder_ / "data").string();
        return variables;
    }

    std::vector<std::string> sync(const std::vector<std::string>& options = {}) const
    {
        std::vector<std::string> arguments{buildDir + "/tools/kilvar-tool", "sync"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }

    std::filesystem::path image() const { return folder_ / "logger.img"; }
    std::filesystem::path dataFile() const { return folder_ / "trips.dat"; }

    void expectGeneratedTrips(const std::vector<Trip>& trips) const
    {
        ASSERT_EQ(trips.size(), log_.expectedTrips.size());
        for (std::size_t i = 0; i < trips.size(); ++i) {
            SCOPED_TRACE("trip " + std::to_string(i));
            const Trip& expected = log_.expectedTrips[i];
            EXPECT_EQ(trips[i].id, expected.id);
            EXPECT_EQ(trips[i].carId, expected.carId);
            EXPECT_EQ(trips[i].tripType, expected.tripType);
            EXPECT_NEAR(trips[i].startTime, expected.startTime, 1e-9);
            EXPECT_NEAR(trips[i].endTime, expected.endTime, 1e-9);
            EXPECT_NEAR(trips[i].distance, expected.distance, 1e-6);
            EXPECT_EQ(trips[i].endPosition, expected.endPosition);
        }
    }

    // The sectors after the end of the last expected trip, up to the end of the generated log.
    unsigned sectorsAfterLastTrip() const
    {
        const LogPosition last = log_.expectedTrips.back().endPosition;
        const LogPosition logEnd = sim::recordPosition(log_.records.size() - 1, 0);
        auto index = [](const LogPosition& p) {
            return (p.block * pagesPerBlock + p.page) * sectorsPerPage + p.sector;
        };
        return index(logEnd) - index(last);
    }

    std::filesystem::path folder_;
    sim::GeneratedLog log_;
};

TEST_F(SyncToolTest, SyncWritesTheTripsTheGeneratorMeantAndASecondSyncAddsNone)
{
    generateMonth();

    const ProgramRun first = runProgram(sync({"--data-file", dataFile().string()}), environment());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const LoadedTrips loaded = readDataFile(dataFile());
    EXPECT_EQ(loaded.error, "");
    expectGeneratedTrips(loaded.trips);
    EXPECT_EQ(summaryOf(first).added, log_.expectedTrips.size());

    const ProgramRun second = runProgram(sync({"--data-file", dataFile().string()}), environment());
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const SyncSummary again = summaryOf(second);
    EXPECT_EQ(again.loaded, log_.expectedTrips.size());
    EXPECT_EQ(again.added, 0u);
    EXPECT_LE(again.sectorsRead, sectorsAfterLastTrip() + 512);
    EXPECT_EQ(readDataFile(dataFile()).trips.size(), log_.expectedTrips.size());
}

TEST_F(SyncToolTest, WithoutADataFileTheLoggersOwnFileIsBackedUpOnceAndContinued)
{
    generateMonth();
    const std::filesystem::path own = folder_ / "data" / "Kilvar" / "12345.dat";

    ASSERT_EQ(runProgram(sync(), environment()).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(own));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "data" / "Kilvar" / "12345.cfg"));

    // The first settings read that finds the file without a backup moves it aside; the whole log
    // is downloaded again into a new file, which is continued from then on.
    const SyncSummary second = summaryOf(runProgram(sync(), environment()));
    EXPECT_TRUE(std::filesystem::exists(own.string() + ".BAK"));
    EXPECT_EQ(second.loaded, 0u);
    EXPECT_EQ(second.added, log_.expectedTrips.size());

    const SyncSummary third = summaryOf(runProgram(sync(), environment()));
    EXPECT_EQ(third.loaded, log_.expectedTrips.size());
    EXPECT_EQ(third.added, 0u);
}

TEST_F(SyncToolTest, NoLoggerExitsTwoAndBadArgumentsShowTheUsage)
{
    auto noLogger = environment();
    noLogger["KILVAR_SIM_IMAGE"] = "";
    const ProgramRun missing = runProgram(sync({"--data-file", dataFile().string()}), noLogger);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "Device not connected.\n");
    EXPECT_FALSE(std::filesystem::exists(dataFile()));

    const ProgramRun usage = runProgram(sync({"--data-file"}), environment());
    EXPECT_EQ(usage.exitCode, 64);
    EXPECT_NE(usage.err.find("usage: kilvar-tool sync"), std::string::npos);
}

TEST_F(SyncToolTest, InterruptCancelsLikeTheCancelButton)
{
    generateMonth();
    ToolProcess process(sync({"--data-file", dataFile().string()}), environment("400"), folder_);
    ASSERT_TRUE(process.started());
    // Wait until the walk has written its first trips.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readDataFile(dataFile()).trips.size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    process.signal(SIGINT);
    const ProgramRun run = process.wait();

    EXPECT_EQ(run.exitCode, 130) << run.err;
    const LoadedTrips loaded = readDataFile(dataFile());
    EXPECT_EQ(loaded.error, "");
    ASSERT_GE(loaded.trips.size(), 3u);
    EXPECT_LT(loaded.trips.size(), log_.expectedTrips.size());
    EXPECT_EQ(summaryOf(run).added, loaded.trips.size());
}

// Killed at random moments of the walk, synchronized again after each kill: the file always reads
// to its end, and the final trips are those of an uninterrupted sync. The only difference a kill
// may leave is in the trip it interrupted: its records in the sector where the trip before it
// ended are not read again, so it may start later.
TEST_F(SyncToolTest, KilledAtRandomMomentsLosesNoTripAndDuplicatesNone)
{
    generateMonth();
    const char* killsText = std::getenv("KILVAR_CRASH_KILLS");
    const int kills = killsText ? std::atoi(killsText) : 8;
    std::mt19937 random(20131);
    // Each run pauses about 2 s before the walk (1 s after opening the logger, 1 s before the
    // worker starts); the walk itself takes about 1.5 s at this latency.
    std::uniform_int_distribution<int> killAfterMs(1900, 3600);

    int interrupted = 0;
    for (int kill = 0; kill < kills; ++kill) {
        ToolProcess process(sync({"--data-file", dataFile().string()}), environment("200"), folder_);
        ASSERT_TRUE(process.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        process.signal(SIGKILL);
        if (process.wait().exitCode == 128 + SIGKILL)
            ++interrupted;
        const LoadedTrips afterKill = readDataFile(dataFile());
        EXPECT_EQ(afterKill.error, "") << "after kill " << kill;
    }
    const ProgramRun last = runProgram(sync({"--data-file", dataFile().string()}), environment());
    ASSERT_EQ(last.exitCode, 0) << last.err;
    EXPECT_GT(interrupted, 0);

    const std::string content = test::readBytes(dataFile());
    ASSERT_GE(content.size(), 2u);
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    const LoadedTrips final = readDataFile(dataFile());
    EXPECT_EQ(final.error, "");
    ASSERT_EQ(final.trips.size(), log_.expectedTrips.size());
    int changed = 0;
    for (std::size_t i = 0; i < final.trips.size(); ++i) {
        SCOPED_TRACE("trip " + std::to_string(i));
        const Trip& trip = final.trips[i];
        const Trip& expected = log_.expectedTrips[i];
        EXPECT_EQ(trip.id, expected.id);
        EXPECT_EQ(trip.carId, expected.carId);
        EXPECT_EQ(trip.tripType, expected.tripType);
        EXPECT_EQ(trip.endPosition, expected.endPosition);
        EXPECT_NEAR(trip.endTime, expected.endTime, 1e-9);
        if (trip.startPosition == expected.startPosition) {
            EXPECT_NEAR(trip.startTime, expected.startTime, 1e-9);
            EXPECT_NEAR(trip.distance, expected.distance, 1e-6);
            continue;
        }
        ++changed;
        ASSERT_GT(i, 0u);
        EXPECT_TRUE(sameLogPosition(expected.startPosition, final.trips[i - 1].endPosition));
        EXPECT_GT(trip.startTime, expected.startTime);
    }
    EXPECT_LE(changed, interrupted);
}

}  // namespace
}  // namespace kilvar
