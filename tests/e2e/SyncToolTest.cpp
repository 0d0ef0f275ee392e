// kilvar-tool sync against the simulated logger holding a generated month of drives: the trips
// the generator meant, a second sync that adds nothing, Ctrl-C, SIGKILL in the middle of the walk, and
// every way a trip could be lost, doubled or hidden: the backup, damaged data files, a full disk,
// a log that starts at a later block, a sync that ends inside a sector, two syncs at once, a data
// file in use.

#include "sim/drives/DriveGenerator.h"
#include "sim/drives/LogImage.h"
#include "sync/DataFile.h"
#include "sync/DataFileLock.h"
#include "tests/support/ToolProcess.h"
#include "tests/views/GeocoderProcess.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>

namespace kilvar {
namespace {

using test::ProgramRun;
using test::ToolProcess;
using test::writeBytes;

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

// The same sector.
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

    // A logger with serial number 12345 and a month of drives from its start data block on.
    void generateMonth(unsigned seed = 11, std::uint16_t startBlock = 1)
    {
        const ProgramRun generated =
            runProgram({buildDir + "/sim/kilvar-sim-gen", "--serial", "12345", "--start-block",
                        std::to_string(startBlock), "--out", image().string()});
        ASSERT_EQ(generated.exitCode, 0) << generated.err;
        sim::DriveOptions options;
        options.days = 30;
        options.seed = seed;
        options.serial = 12345;
        options.startDataBlock = startBlock;
        log_ = sim::generateDrives(options);
        writeLog(log_.records.size());
    }

    // The first `count` records of the generated log, as the logger has written them so far.
    void writeLog(std::size_t count) const
    {
        const auto records = std::span(log_.records).first(count);
        ASSERT_TRUE(sim::writeImage(image(), records, log_.expectedTrips.front().startPosition.block).ok());
    }

    // The index of the generated record that carries the tag.
    std::size_t recordIndex(std::uint32_t recordTag) const
    {
        const auto found = std::find_if(log_.records.begin(), log_.records.end(),
                                        [&](const GpsData& record) { return record.recordTag == recordTag; });
        return static_cast<std::size_t>(found - log_.records.begin());
    }

    // A data file holding every generated trip, as one uninterrupted sync writes it.
    std::string completeFile()
    {
        const std::filesystem::path reference = folder_ / "reference.dat";
        if (!std::filesystem::exists(reference)) {
            const ProgramRun run = runProgram(sync({"--data-file", reference.string()}), environment());
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
        return test::readBytes(reference);
    }

    ProgramRun runProgram(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment = {}) const
    {
        return test::runProgram(arguments, environment, folder_);
    }

    ProgramRun addresses(const std::filesystem::path& file, const test::GeocoderProcess& server) const
    {
        return runProgram({buildDir + "/tools/kilvar-tool", "addresses", file.string(), "--geocode-host",
                           server.hostText()},
                          {{"XDG_DATA_HOME", (folder_ / "data").string()}});
    }

    std::map<std::string, std::string> environment(const std::string& latencyUs = {},
                                                   const std::string& faults = {}) const
    {
        auto variables = test::simulatedLogger(buildDir, image(), faults, latencyUs);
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
            EXPECT_NEAR(trips[i].distance, expected.distance, sim::tripDistanceTolerance(expected.distance));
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
    // From the sector where the last trip ended to two blocks of erased sectors behind the log.
    EXPECT_LE(again.sectorsRead, sectorsAfterLastTrip() + 1 + 512);
    EXPECT_EQ(readDataFile(dataFile()).trips.size(), log_.expectedTrips.size());
}

// The one-time backup is a copy: the data file stays, with its trips and their addresses, and the
// sync that makes the backup reads only the sectors after the last trip.
TEST_F(SyncToolTest, TheBackupIsACopyAndTheDataFileIsContinued)
{
    generateMonth();
    const std::filesystem::path own = folder_ / "data" / "Kilvar" / "12345.dat";
    ASSERT_EQ(runProgram(sync(), environment()).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(own));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "data" / "Kilvar" / "12345.cfg"));
    EXPECT_FALSE(std::filesystem::exists(own.string() + ".BAK"));
    {
        test::GeocoderProcess server;
        const ProgramRun looked = addresses(own, server);
        ASSERT_EQ(looked.exitCode, 0) << looked.err;
    }
    const std::string withAddresses = test::readBytes(own);
    ASSERT_NE(readDataFile(own).trips.back().endAddress, "");

    const ProgramRun second = runProgram(sync(), environment());
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(test::readBytes(own.string() + ".BAK"), withAddresses);
    EXPECT_EQ(test::readBytes(own), withAddresses);
    const SyncSummary again = summaryOf(second);
    EXPECT_EQ(again.loaded, log_.expectedTrips.size());
    EXPECT_EQ(again.added, 0u);
    EXPECT_LE(again.sectorsRead, sectorsAfterLastTrip() + 1 + 512);

    // Later syncs leave the backup as it is.
    writeBytes(own, withAddresses.substr(0, withAddresses.rfind("\r\n", withAddresses.size() - 3) + 2));
    const SyncSummary third = summaryOf(runProgram(sync(), environment()));
    EXPECT_EQ(third.added, 1u);
    EXPECT_EQ(test::readBytes(own.string() + ".BAK"), withAddresses);
}

// The trips tell where a person was: the data folder and the data file the sync makes are their
// owner's alone, and the backup, made by the next sync, is as private as the data file.
TEST_F(SyncToolTest, ANewDataFileIsTheOwnersAloneAndItsBackupKeepsTheMode)
{
    generateMonth();
    const auto modeOf = [](const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    };
    const std::filesystem::path own = folder_ / "data" / "Kilvar" / "12345.dat";
    ASSERT_EQ(runProgram(sync(), environment()).exitCode, 0);
    EXPECT_EQ(modeOf(folder_ / "data"), 0700u);
    EXPECT_EQ(modeOf(folder_ / "data" / "Kilvar"), 0700u);
    EXPECT_EQ(modeOf(own), 0600u);

    ASSERT_EQ(runProgram(sync(), environment()).exitCode, 0);
    EXPECT_EQ(modeOf(own.string() + ".BAK"), 0600u);
    EXPECT_EQ(modeOf(own), 0600u);

    const std::filesystem::path chosen = folder_ / "chosen.dat";
    ASSERT_EQ(runProgram(sync({"--data-file", chosen.string()}), environment()).exitCode, 0);
    EXPECT_EQ(modeOf(chosen), 0600u);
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

// Killed in the middle of the walk, at sectors spread over the log (the simulated logger stops
// answering there), synchronized again after each kill: the file always reads to its end, holds
// the start of what an uninterrupted sync writes, and at last holds all of it, each trip once.
// The kills land only between transfers, while the tool waits for the halted logger, never while a
// trip line is being written. A kill in the middle of a write leaves a torn last line; the torn-line
// repair tests cover that: TripFileReader.EndsAtTheEndOfTheFileOrAtDamage ("torn last line"),
// DataFileAppender.ContinuesOnlyAFileThatEndsInALineEnd ("a piece of a line") and
// SyncToolTest.ADataFileThatStopsTheLoadIsSetRightAndNothingIsAppendedTwice ("a torn last line").
TEST_F(SyncToolTest, KilledInTheMiddleOfTheWalkLosesNoTripAndDuplicatesNone)
{
    generateMonth();
    const std::string complete = completeFile();
    const char* killsText = std::getenv("KILVAR_CRASH_KILLS");
    const int kills = killsText ? std::atoi(killsText) : 8;
    const std::size_t logSectors = (log_.records.size() + recordsPerSector - 1) / recordsPerSector;

    int midWalk = 0;
    std::size_t tripsBefore = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const LogPosition at = sim::logSectorPosition(static_cast<std::size_t>(kill + 1) * logSectors /
                                                      static_cast<std::size_t>(kills + 1));
        const std::string where =
            std::to_string(at.block) + "/" + std::to_string(at.page) + "/" + std::to_string(at.sector);
        ToolProcess process(sync({"--data-file", dataFile().string()}), environment({}, "halt " + where),
                            folder_);
        ASSERT_TRUE(process.started());
        const bool halted = process.awaitError("kilvar-usbsim: halted at " + where + "\n");
        process.signal(SIGKILL);
        const ProgramRun run = process.wait();
        EXPECT_TRUE(halted) << "the walk never read sector " << where << ": " << run.err;
        if (halted && run.exitCode == 128 + SIGKILL)
            ++midWalk;

        const LoadedTrips afterKill = readDataFile(dataFile());
        EXPECT_EQ(afterKill.error, "");
        const std::string content = test::readBytes(dataFile());
        EXPECT_TRUE(complete.starts_with(content)) << "the file is no start of the complete one";
        EXPECT_GE(afterKill.trips.size(), tripsBefore);
        tripsBefore = afterKill.trips.size();
    }
    std::cout << "kills mid-walk: " << midWalk << " of " << kills
              << ", trips in the file after the last: " << tripsBefore << " of " << log_.expectedTrips.size()
              << std::endl;
    RecordProperty("killsMidWalk", midWalk);
    EXPECT_GT(midWalk, 0);
    EXPECT_EQ(midWalk, kills);
    EXPECT_LT(tripsBefore, log_.expectedTrips.size());

    const ProgramRun last = runProgram(sync({"--data-file", dataFile().string()}), environment());
    ASSERT_EQ(last.exitCode, 0) << last.err;
    EXPECT_EQ(test::readBytes(dataFile()), complete);
}

// Whatever stopped the load before the end of the file, the file is kept as it was in a copy and
// cut back to the trips before the stop; the sync appends the rest once, behind them, and a
// second sync appends nothing.
TEST_F(SyncToolTest, ADataFileThatStopsTheLoadIsSetRightAndNothingIsAppendedTwice)
{
    generateMonth();
    const std::string complete = completeFile();
    const std::size_t third = complete.find("\r\n", complete.find("\r\n") + 2) + 2;
    std::string crOnly = complete;
    crOnly.erase(std::remove(crOnly.begin(), crOnly.end(), '\n'), crOnly.end());
    struct Case {
        const char* name;
        std::string content;
        bool damaged;
    };
    const Case cases[] = {
        {"an empty line", complete.substr(0, third) + "\r\n" + complete.substr(third), true},
        {"a line of garbage", complete.substr(0, third) + "#\x01\xFF garbage\r\n" + complete.substr(third),
         true},
        {"a line longer than any trip", complete.substr(0, third) + std::string(6000, '7') + "\r\n", true},
        {"random bytes", std::string("\x9C\x00\x17\xE2 7;q\x80\r\n\x01", 12), true},
        {"a torn last line", complete.substr(0, third) + complete.substr(third, 30), true},
        {"CR line ends", crOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dataFile().string() + ".damaged");
        writeBytes(dataFile(), c.content);

        const ProgramRun repaired = runProgram(sync({"--data-file", dataFile().string()}), environment());

        EXPECT_EQ(repaired.exitCode, c.damaged ? 4 : 0) << repaired.err;
        EXPECT_EQ(
            repaired.err.ends_with(" A damaged part of the data file was set aside in a copy beside it.\n"),
            c.damaged)
            << repaired.err;
        const LoadedTrips loaded = readDataFile(dataFile());
        EXPECT_EQ(loaded.error, "");
        expectGeneratedTrips(loaded.trips);
        if (c.damaged) {
            EXPECT_NE(repaired.err.find("kept as " + dataFile().string() + ".damaged;"), std::string::npos)
                << repaired.err;
            EXPECT_EQ(test::readBytes(dataFile().string() + ".damaged"), c.content);
            EXPECT_EQ(test::readBytes(dataFile()), complete);
        } else {
            EXPECT_EQ(test::readBytes(dataFile()), c.content);
        }

        const std::string before = test::readBytes(dataFile());
        const ProgramRun again = runProgram(sync({"--data-file", dataFile().string()}), environment());
        EXPECT_EQ(summaryOf(again).added, 0u) << again.err;
        EXPECT_EQ(test::readBytes(dataFile()), before);
    }
}

// The logger leaves the bus in the middle of the walk: the trips read until then are kept, the tool
// says where the walk stopped and exits 3, and the next sync completes the file, every trip once.
TEST_F(SyncToolTest, AnUnpluggedLoggerEndsWithWhereItStoppedAndTheNextSyncCompletesTheTrips)
{
    generateMonth();
    const std::string complete = completeFile();

    // Opening reads the settings record (three transfers); each sector read of the walk takes three
    // more, so the 101st sector of the walk, block 1 page 25, is the first one the logger misses.
    const ProgramRun unplugged =
        runProgram(sync({"--data-file", dataFile().string()}), environment({}, "unplug-after 303"));

    EXPECT_EQ(unplugged.exitCode, 3) << unplugged.err;
    const SyncSummary kept = summaryOf(unplugged);
    EXPECT_GT(kept.added, 0u);
    EXPECT_LT(kept.added, log_.expectedTrips.size());
    EXPECT_TRUE(unplugged.err.ends_with(
        "0 trips loaded. The logger stopped answering at block 1, page 25: " + std::to_string(kept.added) +
        " new trips were kept; the drive being read comes in whole with the next synchronization.\n"))
        << unplugged.err;

    const ProgramRun rest = runProgram(sync({"--data-file", dataFile().string()}), environment());
    ASSERT_EQ(rest.exitCode, 0) << rest.err;
    EXPECT_EQ(summaryOf(rest).loaded, kept.added);
    const std::vector<Trip> completed = readDataFile(dataFile()).trips;
    EXPECT_TRUE(rest.err.ends_with("Synchronization complete: " + std::to_string(kept.added) +
                                   " trips loaded, " + std::to_string(completed.size() - kept.added) +
                                   " new trips.\n"))
        << rest.err;
    // The drive the logger was read from when it left the bus came whole with the next sync.
    EXPECT_EQ(test::readBytes(dataFile()), complete);
}

// While a sync appends to the data file, no file of the sync may grow past `bytes`: the writes
// that would fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

// However a sync ends before the end of the log (Ctrl-C, the logger unplugged, the program killed,
// a full disk), the data file holds only whole drives, each as an uninterrupted sync writes it, and
// one more sync makes it the uninterrupted sync's file, line for line: no drive is cut in two.
TEST_F(SyncToolTest, AnEarlyEndAndOneMoreSyncGiveTheFileOfAnUninterruptedOne)
{
    generateMonth();
    const std::string complete = completeFile();
    const std::size_t logSectors = (log_.records.size() + recordsPerSector - 1) / recordsPerSector;
    const LogPosition middle = sim::logSectorPosition(logSectors / 2);
    const std::string at = std::to_string(middle.block) + "/" + std::to_string(middle.page) + "/" +
                           std::to_string(middle.sector);
    enum class Run { plain, killedWhenHalted, onAFullDisk };
    struct Case {
        std::string name;
        std::string faults;
        Run run;
        int exitCode;
    };
    const Case cases[] = {
        {"Ctrl-C at " + at, "interrupt " + at, Run::plain, 130},
        // The settings read takes three transfers, each sector read three more.
        {"unplugged a third of the way", "unplug-after " + std::to_string(3 + logSectors), Run::plain, 3},
        {"killed at " + at, "halt " + at, Run::killedWhenHalted, 128 + SIGKILL},
        {"a full disk half way", "", Run::onAFullDisk, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dataFile());
        ProgramRun interrupted;
        if (c.run == Run::killedWhenHalted) {
            ToolProcess process(sync({"--data-file", dataFile().string()}), environment({}, c.faults),
                                folder_);
            ASSERT_TRUE(process.started());
            EXPECT_TRUE(process.awaitError("kilvar-usbsim: halted at " + at + "\n"));
            process.signal(SIGKILL);
            interrupted = process.wait();
        } else if (c.run == Run::onAFullDisk) {
            const FileSizeLimit limit(complete.size() / 2);
            interrupted = runProgram(sync({"--data-file", dataFile().string()}), environment({}, c.faults));
        } else {
            interrupted = runProgram(sync({"--data-file", dataFile().string()}), environment({}, c.faults));
        }

        EXPECT_EQ(interrupted.exitCode, c.exitCode) << interrupted.err;
        const std::string part = test::readBytes(dataFile());
        EXPECT_GT(part.size(), 0u);
        EXPECT_LT(part.size(), complete.size());
        EXPECT_TRUE(complete.starts_with(part)) << "the file holds a drive cut short";

        const ProgramRun next = runProgram(sync({"--data-file", dataFile().string()}), environment());
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(test::readBytes(dataFile()), complete);
    }
}

// A data file that is a pipe would have the sync wait for a writer for ever: it is refused, as
// `trips` and `addresses` refuse it.
TEST_F(SyncToolTest, ADataFileThatIsNoFileIsRefused)
{
    const std::filesystem::path pipe = folder_ / "pipe.dat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::filesystem::path& path : {pipe, folder_}) {
        SCOPED_TRACE(path.string());
        const ProgramRun run = runProgram(sync({"--data-file", path.string()}), environment());
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_NE(run.err.find("kilvar-tool sync: " + path.string() + ": is"), std::string::npos) << run.err;
        EXPECT_EQ(summaryOf(run).sectorsRead, 0u);
    }
}

// A record whose date does not convert is part of no trip: the trip it was written in keeps its
// own dates, every other trip is as the generator meant it, and the sync says what it left out and
// where.
TEST_F(SyncToolTest, ARecordWithMonth13IsLeftOutAndTold)
{
    generateMonth();
    const Trip& third = log_.expectedTrips[2];
    const std::size_t first = recordIndex(third.startPosition.recordTag);
    const std::size_t last = recordIndex(third.endPosition.recordTag);
    ASSERT_GT(last, first + 2);
    const std::size_t spoiled = first + (last - first) / 2;
    log_.records[spoiled].month = 13;
    writeLog(log_.records.size());

    const ProgramRun run = runProgram(sync({"--data-file", dataFile().string()}), environment());

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Trip> trips = readDataFile(dataFile()).trips;
    ASSERT_EQ(trips.size(), log_.expectedTrips.size());
    for (std::size_t i = 0; i < trips.size(); ++i) {
        SCOPED_TRACE("trip " + std::to_string(i));
        EXPECT_NEAR(trips[i].startTime, log_.expectedTrips[i].startTime, 1e-9);
        EXPECT_NEAR(trips[i].endTime, log_.expectedTrips[i].endTime, 1e-9);
    }
    const LogPosition where = sim::recordPosition(spoiled, 0);
    EXPECT_NE(
        run.err.find("1 record whose date or position cannot be right was left out of the trips, at block " +
                     std::to_string(where.block) + ", page " + std::to_string(where.page) + "."),
        std::string::npos)
        << run.err;
}

// A stretch of erased sectors near the end of the log, shorter than the log behind it, does not
// end the sync: the trips behind it are read.
TEST_F(SyncToolTest, AnErasedStretchShorterThanTheLogBehindItIsReadThrough)
{
    generateMonth();
    const std::size_t logSectors = (log_.records.size() + recordsPerSector - 1) / recordsPerSector;
    ASSERT_GT(logSectors, 200u);
    {
        std::fstream flash(image(), std::ios::in | std::ios::out | std::ios::binary);
        const LogPosition from = sim::logSectorPosition(logSectors - 100);
        flash.seekp(static_cast<std::streamoff>(
            ((from.block * pagesPerBlock + from.page) * sectorsPerPage + from.sector) * sectorSize));
        const std::string erased(20 * sectorSize, '\xFF');
        flash.write(erased.data(), static_cast<std::streamsize>(erased.size()));
        ASSERT_TRUE(flash.good());
    }

    const ProgramRun run = runProgram(sync({"--data-file", dataFile().string()}), environment());

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Trip> trips = readDataFile(dataFile()).trips;
    ASSERT_FALSE(trips.empty());
    EXPECT_EQ(trips.back().endPosition, log_.expectedTrips.back().endPosition)
        << "the log was read to its end";
}

// A settings record whose log would start past the end of the memory cannot be right: the sync
// does not take the data file's name from it, nor walk the whole memory in search of the log.
TEST_F(SyncToolTest, ASettingsRecordWithALogPastTheMemoryIsNotTaken)
{
    generateMonth();
    {
        std::fstream flash(image(), std::ios::in | std::ios::out | std::ios::binary);
        flash.seekp(5);
        flash.write("\x08\x00", 2);  // start data block 2048, big-endian
        ASSERT_TRUE(flash.good());
    }

    const ProgramRun own = runProgram(sync(), environment());
    EXPECT_EQ(own.exitCode, 3);
    EXPECT_EQ(own.err, "The logger holds no valid settings, so its data file is unknown.\n");

    const ProgramRun named = runProgram(sync({"--data-file", dataFile().string()}), environment());
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(summaryOf(named).added, log_.expectedTrips.size());
    const std::size_t logSectors = (log_.records.size() + recordsPerSector - 1) / recordsPerSector;
    EXPECT_LE(summaryOf(named).sectorsRead, logSectors + 12) << "the walk ends with the log";
}

// A tmpfs too small for the whole log plays the full disk: the sync ends at the first trip that
// does not fit, even where a shorter one after it would, and once there is room the next sync
// goes on from the last trip the file holds.
TEST_F(SyncToolTest, AFullDiskLeavesNoGapAndTheNextSyncGoesOn)
{
    generateMonth();
    const std::string complete = completeFile();
    const std::filesystem::path disk = folder_ / "disk";
    std::filesystem::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                     << "); run the test as root to play a full disk";
    struct Unmount {
        std::filesystem::path path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    // Room for about half of the trips.
    const std::filesystem::path filler = disk / "filler";
    writeBytes(filler, std::string(256 * 1024 - 4096 - complete.size() / 2, 'f'));
    const std::filesystem::path onDisk = disk / "trips.dat";

    const ProgramRun full = runProgram(sync({"--data-file", onDisk.string()}), environment());

    EXPECT_EQ(full.exitCode, 4);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    const std::string part = test::readBytes(onDisk);
    ASSERT_FALSE(part.empty());
    EXPECT_LT(part.size(), complete.size());
    EXPECT_EQ(part, complete.substr(0, part.size()));

    std::filesystem::remove(filler);
    const ProgramRun freed = runProgram(sync({"--data-file", onDisk.string()}), environment());
    EXPECT_EQ(freed.exitCode, 0) << freed.err;
    EXPECT_EQ(test::readBytes(onDisk), complete);
}

// Manufacturing may start the log at a later block: the erased blocks before it do not end the
// walk.
TEST_F(SyncToolTest, ALogThatStartsAtBlockFourIsDownloadedWhole)
{
    generateMonth(11, 4);
    ASSERT_EQ(log_.expectedTrips.front().startPosition.block, 4u);

    const ProgramRun run = runProgram(sync(), environment());

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const LoadedTrips loaded = readDataFile(folder_ / "data" / "Kilvar" / "12345.dat");
    EXPECT_EQ(loaded.error, "");
    expectGeneratedTrips(loaded.trips);
}

// The logger goes on writing into the sector where the last sync's last trip ended: the next trip
// keeps its first records there.
TEST_F(SyncToolTest, ATripThatStartsInTheSectorWhereTheLastSyncEndedKeepsItsFirstRecords)
{
    generateMonth();
    const std::string complete = completeFile();
    const auto& trips = log_.expectedTrips;
    std::size_t next = 1;
    while (next < trips.size() && !sameLogPosition(trips[next].startPosition, trips[next - 1].endPosition))
        ++next;
    ASSERT_LT(next, trips.size()) << "no trip starts in the sector where the one before it ended";
    writeLog(recordIndex(trips[next - 1].endPosition.recordTag) + 1);
    ASSERT_EQ(runProgram(sync({"--data-file", dataFile().string()}), environment()).exitCode, 0);
    ASSERT_EQ(readDataFile(dataFile()).trips.size(), next);

    writeLog(log_.records.size());
    const ProgramRun rest = runProgram(sync({"--data-file", dataFile().string()}), environment());

    ASSERT_EQ(rest.exitCode, 0) << rest.err;
    EXPECT_EQ(test::readBytes(dataFile()), complete);
}

// "Download the whole log again": the whole memory is read, and only the trips the file does not
// hold are added.
TEST_F(SyncToolTest, AFullSyncAddsOnlyTheTripsTheFileLacks)
{
    generateMonth();
    const std::string complete = completeFile();
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < complete.size();) {
        const std::size_t end = complete.find("\r\n", at) + 2;
        lines.push_back(complete.substr(at, end - at));
        at = end;
    }
    ASSERT_GT(lines.size(), 8u);
    std::string gapped;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != 2 && i != 7)
            gapped += lines[i];
    writeBytes(dataFile(), gapped);

    const ProgramRun full = runProgram(sync({"--data-file", dataFile().string(), "--full"}), environment());

    ASSERT_EQ(full.exitCode, 0) << full.err;
    const SyncSummary summary = summaryOf(full);
    EXPECT_EQ(summary.added, 2u);
    EXPECT_EQ(summary.sectorsRead, sim::logSectorCount());
    std::vector<Trip> trips = readDataFile(dataFile()).trips;
    ASSERT_EQ(trips.size(), log_.expectedTrips.size());
    std::sort(trips.begin(), trips.end(),
              [](const Trip& a, const Trip& b) { return a.startTime < b.startTime; });
    for (Trip& trip : trips)
        trip.id = 0;
    std::vector<Trip> expected = readDataFile(folder_ / "reference.dat").trips;
    for (Trip& trip : expected)
        trip.id = 0;
    EXPECT_EQ(trips, expected);

    EXPECT_EQ(summaryOf(runProgram(sync({"--data-file", dataFile().string()}), environment())).added, 0u);
}

// Two syncs on one data file: the second waits a moment for the first, and either finds the
// trips in the file or is told the file is in use; every trip is there once.
TEST_F(SyncToolTest, TwoSyncsAtOnceLeaveEachTripOnce)
{
    generateMonth();
    const std::string complete = completeFile();
    std::filesystem::create_directories(folder_ / "a");
    std::filesystem::create_directories(folder_ / "b");
    ToolProcess first(sync({"--data-file", dataFile().string()}), environment("200"), folder_ / "a");
    ToolProcess second(sync({"--data-file", dataFile().string()}), environment("200"), folder_ / "b");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    const ProgramRun runs[] = {first.wait(), second.wait()};

    int inUse = 0;
    for (const ProgramRun& run : runs) {
        if (run.exitCode == 75) {
            ++inUse;
            EXPECT_NE(run.err.find(dataFileInUseText(dataFile()) + "\n"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
    }
    EXPECT_LE(inUse, 1);
    EXPECT_EQ(test::readBytes(dataFile()), complete);
}

// The data file's lock held by another Kilvar program (here the test itself): the sync waits a
// moment for it, reads nothing from the logger, leaves the file as it is and exits 75.
TEST_F(SyncToolTest, ADataFileInUseIsRefusedWithExit75AndLeftAlone)
{
    generateMonth();
    const std::string content = tripLine(log_.expectedTrips.front());
    writeBytes(dataFile(), content);
    const DataFileLock held = DataFileLock::acquire(dataFile(), DataFileLock::Missing::fail);
    ASSERT_TRUE(held.held()) << held.status().message();

    const ProgramRun run = runProgram(sync({"--data-file", dataFile().string()}), environment());

    EXPECT_EQ(run.exitCode, 75) << run.err;
    EXPECT_EQ(run.out, "trips loaded 0, new 0, sectors read 0\n");
    EXPECT_TRUE(run.err.ends_with(dataFileInUseText(dataFile()) +
                                  "\nAnother Kilvar program is using the data file, so nothing was "
                                  "downloaded: close it and synchronize again.\n"))
        << run.err;
    EXPECT_EQ(test::readBytes(dataFile()), content);
}

// An address refresh started while a sync appends to the file would write back only the trips
// it read: it waits a moment, is told the file is in use and changes nothing.
TEST_F(SyncToolTest, AnAddressRefreshDuringASyncChangesNothing)
{
    generateMonth();
    const std::string complete = completeFile();
    test::GeocoderProcess server;
    std::filesystem::create_directories(folder_ / "sync");
    // The walk must outlast the refresh's 2 s wait for the lock by a wide margin, on the fastest
    // build too: 2 ms a transfer makes it several seconds.
    ToolProcess syncing(sync({"--data-file", dataFile().string()}), environment("2000"), folder_ / "sync");
    ASSERT_TRUE(syncing.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readDataFile(dataFile()).trips.size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const ProgramRun refresh = addresses(dataFile(), server);

    EXPECT_EQ(refresh.exitCode, 75);
    EXPECT_EQ(refresh.err, "kilvar-tool addresses: " + dataFileInUseText(dataFile()) + "\n");
    EXPECT_TRUE(server.requestLines().empty());
    EXPECT_EQ(syncing.wait().exitCode, 0);
    EXPECT_EQ(test::readBytes(dataFile()), complete);
}

}  // namespace
}  // namespace kilvar
