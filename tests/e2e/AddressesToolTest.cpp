// kilvar-tool addresses on data files, against the local geocoding service.

#include "sync/DataFile.h"
#include "tests/support/DataFiles.h"
#include "tests/support/RewritePause.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/ToolProcess.h"
#include "tests/views/GeocoderProcess.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <thread>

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
        const std::vector<Trip> trips = makeTrips(8);
        EXPECT_TRUE(test::writeDataFile(dataFile(), trips).ok());
        return readDataFile(dataFile()).trips;
    }

    static std::vector<Trip> makeTrips(int count)
    {
        std::vector<Trip> trips;
        for (int i = 0; i < count; ++i) {
            Trip trip;
            trip.id = i + 1;
            trip.carId = 2;
            trip.tripType = static_cast<std::uint8_t>(i % 3);
            trip.distance = 3.5 + i;
            trip.startTime = 41337.25 + i;
            trip.endTime = 41337.5 + i;
            trip.startPosition = {5, 17, 2, static_cast<std::uint32_t>(88 + 2 * i)};
            trip.endPosition = {5, 19, 1, static_cast<std::uint32_t>(89 + 2 * i)};
            // Points apart from trip to trip, on the earth however many trips there are.
            for (int p = 0; p < 2 + i % 2; ++p)
                trip.coordinates.push_back(
                    {37.77 + i % 5000 * 0.01 + p * 0.001, -122.42 + i / 5000 * 0.1 + p * 0.002});
            trips.push_back(trip);
        }
        return trips;
    }

    // Runs the tool with the application data folder in the test's folder.
    ToolRun runTool(const std::string& arguments, std::map<std::string, std::string> environment = {}) const
    {
        environment["XDG_DATA_HOME"] = folder_.string();
        return test::runProgram(toolWords(arguments), environment, folder_);
    }

    std::vector<std::string> toolWords(const std::string& arguments) const
    {
        std::vector<std::string> words{KILVAR_BUILD_DIR "/tools/kilvar-tool", "addresses",
                                       dataFile().string()};
        for (std::string& word : test::splitArguments(arguments))
            words.push_back(std::move(word));
        return words;
    }

    void setPreferredHost(const std::string& host) const
    {
        std::ofstream(folder_ / "Kilvar" / "kilvar-log.prg", std::ios::binary)
            << "[MapView]\r\nGMTOffset=4\r\n[Geocoding]\r\nHost=" << host << "\r\n";
    }

    // What a killed write-back leaves beside the data file.
    std::vector<std::filesystem::path> temporaryFiles() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.path().filename().string().starts_with(dataFile().filename().string() + ".tmp"))
                found.push_back(entry.path());
        return found;
    }
    void removeTemporaryFiles() const
    {
        for (const std::filesystem::path& file : temporaryFiles())
            std::filesystem::remove(file);
    }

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
// every trip written back as it was and a message that names the host and the cause.
TEST_F(AddressesToolTest, ServiceFailuresEndTheRunAndKeepTheTrips)
{
    struct Case {
        std::string fault;
        std::string out;
        std::size_t requests;
        std::string cause;  // after the host
    };
    const Case cases[] = {
        {"over-query-limit", "addresses found: 0\nlookups failed: 1\nended: network error\n", 1,
         " answered with an error"},
        {"refuse", "addresses found: 0\nlookups failed: 1\nended: network error\n", 0, " refused"},
        {"close", "addresses found: 0\nlookups failed: 1\nended: network error\n", 1, " sent no answer"},
    };
    setPreferredHost("127.0.0.1:1");
    for (const Case& c : cases) {
        const std::vector<Trip> written = writeTrips();
        test::GeocoderProcess server(c.fault);
        const ToolRun run = runTool("--geocode-host " + server.hostText());
        EXPECT_EQ(run.exitCode, 1) << c.fault;
        EXPECT_EQ(run.out, c.out) << c.fault;
        const std::string where =
            c.fault == "refuse" ? "connection to " + server.hostText() : server.hostText();
        EXPECT_TRUE(
            run.err.ends_with("Addresses could not be looked up: " + where + c.cause +
                              ". Check the network connection, that the address service runs and that "
                              "its host setting is right, then refresh the addresses again.\n"))
            << c.fault << ": " << run.err;
        EXPECT_EQ(server.requestLines().size(), c.requests) << c.fault;
        EXPECT_EQ(readDataFile(dataFile()).trips, written) << c.fault;
    }
}

// Over TLS, the tool trusting the test authority alone: a certificate of that authority for the
// host answers as plain HTTP does, the host set in the preferences file or on the command line; a
// certificate no one trusts ends the run with that cause before any position was sent.
TEST_F(AddressesToolTest, LookupsOverTls)
{
    const test::TestCertificates certificates(folder_ / "certificates");
    const std::vector<Trip> written = writeTrips();
    {
        test::GeocoderProcess server("none", certificates.trusted().serviceOptions());
        setPreferredHost("https://localhost:" + std::to_string(server.port()));
        const ToolRun run = runTool("", certificates.trustingOnly());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "addresses found: 12\nlookups failed: 0\nended: completed\n");
        EXPECT_EQ(server.requestLines().size(), 12u);
    }
    writeTrips();
    test::GeocoderProcess untrusted("none", certificates.untrusted().serviceOptions());
    const std::string host = "localhost:" + std::to_string(untrusted.port());
    const ToolRun refused = runTool("--geocode-host https://" + host, certificates.trustingOnly());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "addresses found: 0\nlookups failed: 1\nended: network error\n");
    EXPECT_TRUE(refused.err.ends_with(
        "Addresses could not be looked up: the certificate of " + host +
        " is not signed by an authority this computer trusts, so no position was sent to it. A network "
        "on the way may be posing as the service, or the service's certificate is wrong. Check the host "
        "setting and the computer's trusted certificates, then refresh the addresses again.\n"))
        << refused.err;
    EXPECT_TRUE(untrusted.requestLines().empty());
    EXPECT_EQ(readDataFile(dataFile()).trips, written);
}

// Ctrl-C while a lookup waits on a service that trickles its reply closes that lookup's connection:
// the run ends there, before the first trip was finished, and writes nothing.
TEST_F(AddressesToolTest, InterruptDuringATricklingLookupEndsItThere)
{
    writeTrips();
    const std::string before = test::readBytes(dataFile());
    test::GeocoderProcess server("trickle");
    test::ToolProcess process(toolWords("--geocode-host " + server.hostText()),
                              {{"XDG_DATA_HOME", folder_.string()}}, folder_);
    ASSERT_TRUE(process.awaitError("1 of 8\n"));
    for (int wait = 0; wait < 2000 && server.requestLines().empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.requestLines().size(), 1u);
    process.signal(SIGINT);
    const ToolRun run = process.wait();
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_EQ(run.out, "addresses found: 0\nlookups failed: 1\nended: interrupted\n");
    EXPECT_NE(
        run.err.find("Address Refresh was canceled at trip 0. You can resume by pressing the Address Button."),
        std::string::npos)
        << run.err;
    EXPECT_EQ(server.requestLines().size(), 1u);
    EXPECT_EQ(test::readBytes(dataFile()), before);
}

// A blank line after trip 60 stops the load there: the trips before it get their addresses, and
// every line of the file is still there, the lines from the blank one on byte for byte.
TEST_F(AddressesToolTest, AFileWithABlankLineKeepsEveryLine)
{
    std::vector<Trip> trips = makeTrips(131);
    for (Trip& trip : trips)
        trip.tripType = Work;
    std::string head;
    for (std::size_t i = 0; i < 60; ++i)
        head += tripLine(trips[i]);
    std::string tail = "\r\n";
    for (std::size_t i = 60; i < trips.size(); ++i)
        tail += tripLine(trips[i]);
    test::writeBytes(dataFile(), head + tail);
    test::GeocoderProcess server;

    const ToolRun run = runTool("--geocode-host " + server.hostText());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(", line 61: an empty line"), std::string::npos) << run.err;
    const std::string content = test::readBytes(dataFile());
    ASSERT_GE(content.size(), tail.size());
    EXPECT_EQ(content.substr(content.size() - tail.size()), tail);
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 132);
    const std::vector<Trip> loaded = readDataFile(dataFile()).trips;
    ASSERT_EQ(loaded.size(), 60u);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_NE(loaded[i].startAddress, "") << i;
        Trip unchanged = loaded[i];
        unchanged.startAddress.clear();
        unchanged.endAddress.clear();
        EXPECT_EQ(tripLine(unchanged), tripLine(trips[i])) << i;
    }
}

// A service that answers with pages of text: each address is kept to 255 characters, and the file
// still reads to its end.
TEST_F(AddressesToolTest, AddressesAreCutAt255Characters)
{
    writeTrips();
    test::GeocoderProcess server("long-address");

    const ToolRun run = runTool("--geocode-host " + server.hostText());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const LoadedTrips loaded = readDataFile(dataFile());
    EXPECT_EQ(loaded.error, "");
    ASSERT_EQ(loaded.trips.size(), 8u);
    for (const Trip& trip : loaded.trips) {
        if (trip.isHidden())
            continue;
        const std::string& address = trip.startAddress;
        const auto characters = std::count_if(address.begin(), address.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        EXPECT_EQ(characters, 255) << address;
        EXPECT_EQ(address.find(','), std::string::npos);
    }
}

// Killed while it writes the addresses back, at chosen points of the new file and once right
// after the new file took the old one's name: the file is always the old one or the new one,
// whole, and a last run gives every address.
TEST_F(AddressesToolTest, KilledDuringTheWriteBackLosesNoLine)
{
    std::vector<Trip> trips = makeTrips(20000);
    for (std::size_t i = 0; i + 4 < trips.size(); ++i) {
        trips[i].startAddress = "1 Main Street/ Springfield/ IL 62701/ USA";
        trips[i].endAddress = "2 Oak Avenue/ Portland/ OR 97201/ USA";
    }
    ASSERT_TRUE(test::writeDataFile(dataFile(), trips).ok());
    const std::string old = test::readBytes(dataFile());
    test::GeocoderProcess server;
    const std::vector<std::string> words{KILVAR_BUILD_DIR "/tools/kilvar-tool", "addresses",
                                         dataFile().string(), "--geocode-host", server.hostText()};
    ASSERT_EQ(test::runProgram(words, {{"XDG_DATA_HOME", folder_.string()}}, folder_).exitCode, 0);
    const std::string complete = test::readBytes(dataFile());
    ASSERT_NE(complete, old);

    const char* killsText = std::getenv("KILVAR_CRASH_KILLS");
    const int kills = std::max(2, killsText ? std::atoi(killsText) : 8);
    int midRewrite = 0;
    int afterRename = 0;
    for (int kill = 0; kill < kills; ++kill) {
        // The last kill comes right after the rename; the others part-way through the new file.
        const bool renamed = kill == kills - 1;
        const std::size_t bytes =
            static_cast<std::size_t>(kill + 1) * complete.size() / static_cast<std::size_t>(kills);
        SCOPED_TRACE(renamed ? std::string("after the rename") : std::to_string(bytes) + " bytes");
        removeTemporaryFiles();
        test::writeBytes(dataFile(), old);
        auto environment =
            test::rewritePause(dataFile(), renamed ? test::rewritePauseAfterRename : std::to_string(bytes));
        environment["XDG_DATA_HOME"] = folder_.string();
        test::ToolProcess process(words, environment, folder_);
        ASSERT_TRUE(process.started());
        const bool paused = process.awaitError(test::rewritePausedText);
        // Where the kill lands: the old file still in place beside the part of the new one, or
        // the new one in place.
        const std::string atKill = test::readBytes(dataFile());
        const std::vector<std::filesystem::path> temporary = temporaryFiles();
        const std::uintmax_t temporaryBytes =
            temporary.size() == 1 ? std::filesystem::file_size(temporary[0]) : 0;
        process.signal(SIGKILL);
        const test::ProgramRun run = process.wait();
        ASSERT_TRUE(paused) << "the write-back never reached its pause: " << run.err;
        ASSERT_EQ(run.exitCode, 128 + SIGKILL) << run.err;
        if (renamed) {
            EXPECT_EQ(atKill, complete);
            afterRename += atKill == complete ? 1 : 0;
        } else {
            EXPECT_EQ(atKill, old);
            EXPECT_EQ(temporaryBytes, bytes);
            midRewrite += atKill == old && temporaryBytes == bytes ? 1 : 0;
        }
        EXPECT_EQ(test::readBytes(dataFile()), renamed ? complete : old);
    }
    std::cout << "kills mid-rewrite: " << midRewrite << " of " << kills - 1
              << ", after the rename: " << afterRename << " of 1" << std::endl;
    RecordProperty("killsMidRewrite", midRewrite);
    EXPECT_GT(midRewrite, 0);
    EXPECT_EQ(midRewrite, kills - 1);
    EXPECT_EQ(afterRename, 1);

    test::writeBytes(dataFile(), old);
    ASSERT_EQ(test::runProgram(words, {{"XDG_DATA_HOME", folder_.string()}}, folder_).exitCode, 0);
    EXPECT_EQ(test::readBytes(dataFile()), complete);
}

// A folder that takes no new file: the run says so, naming the folder and why, before it asks the
// service for anything, and the file stays as it was. Root may write anywhere, so as root the tool
// runs as the user nobody.
TEST_F(AddressesToolTest, AReadOnlyFolderFailsBeforeTheFirstLookup)
{
    const std::filesystem::path setpriv = "/usr/bin/setpriv";
    if (::geteuid() == 0 && !std::filesystem::exists(setpriv))
        GTEST_SKIP() << "root needs setpriv to run the tool as another user";
    const std::filesystem::path folder = folder_ / "read-only";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "4711.dat";
    ASSERT_TRUE(test::writeDataFile(file, makeTrips(8)).ok());
    ::chmod(file.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    const std::string before = test::readBytes(file);
    test::GeocoderProcess server;
    std::vector<std::string> words{KILVAR_BUILD_DIR "/tools/kilvar-tool", "addresses", file.string(),
                                   "--geocode-host", server.hostText()};
    if (::geteuid() == 0)
        words.insert(words.begin(), {setpriv.string(), "--reuid=65534", "--regid=65534", "--clear-groups"});

    const ToolRun run = test::runProgram(words, {{"XDG_DATA_HOME", folder_.string()}}, folder_);
    ::chmod(folder.c_str(), 0755);

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "addresses found: 0\nlookups failed: 0\nended: the data file cannot be written\n");
    EXPECT_NE(
        run.err.find("Unable to create a file in the folder " + folder.string() + ": Permission denied"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(" of 8"), std::string::npos) << run.err;
    EXPECT_TRUE(server.requestLines().empty());
    EXPECT_EQ(test::readBytes(file), before);
}

// A write-back killed midway left its temporary file (up to the size of the data file); the next
// write-back removes it, and leaves a running program's alone.
TEST_F(AddressesToolTest, AStaleTemporaryFileIsGoneAfterTheNextRewrite)
{
    writeTrips();
    const std::filesystem::path stale =
        dataFile().string() + ".tmp" + std::to_string(test::endedProcessId()) + "_0";
    const std::filesystem::path running = dataFile().string() + ".tmp" + std::to_string(::getpid()) + "_0";
    test::writeBytes(stale, test::readBytes(dataFile()).substr(0, 300));
    test::writeBytes(running, "at work");
    test::GeocoderProcess server;

    const ToolRun run = runTool("--geocode-host " + server.hostText());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(test::readBytes(running), "at work");
    EXPECT_EQ(readDataFile(dataFile()).trips.size(), 8u);
}

// A data file that is a symbolic link to a file of another user (as root writes it for them): the
// link stays a link, the file it leads to gets the addresses and keeps its owner and mode.
TEST_F(AddressesToolTest, ASymlinkedDataFileStaysASymlinkWithItsOwner)
{
    const std::vector<Trip> written = writeTrips();
    const std::filesystem::path target = folder_ / "Kilvar" / "4711.dat";
    std::filesystem::rename(dataFile(), target);
    std::filesystem::create_symlink("Kilvar/4711.dat", dataFile());
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    test::GeocoderProcess server;

    const ToolRun run = runTool("--geocode-host " + server.hostText());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dataFile()));
    EXPECT_EQ(std::filesystem::read_symlink(dataFile()), "Kilvar/4711.dat");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    const std::vector<Trip> loaded = readDataFile(target).trips;
    ASSERT_EQ(loaded.size(), written.size());
    EXPECT_NE(loaded[0].startAddress, "");
    EXPECT_EQ(test::fileCount(folder_ / "Kilvar"), 1);
}

TEST_F(AddressesToolTest, MissingFileAndBadArguments)
{
    EXPECT_EQ(runTool("").exitCode, 4);
    writeTrips();
    EXPECT_EQ(runTool("--geocode-host").exitCode, 64);
    EXPECT_EQ(runTool("--bogus x").exitCode, 64);

    // A host setting that cannot be a host is told before any lookup, and the file is left alone.
    const std::string before = test::readBytes(dataFile());
    for (const std::string host : {":8080", "127.0.0.1:99999", "127.0.0.1:0"}) {
        const ToolRun run = runTool("--geocode-host " + host);
        EXPECT_EQ(run.exitCode, 64) << host;
        EXPECT_EQ(run.err,
                  "Addresses could not be looked up: the address service host \"" + host +
                      "\" is not a host name with an optional port from 1 to 65535. Correct the Host "
                      "setting of the address service, then refresh the addresses again.\n")
            << host;
        EXPECT_EQ(run.out, "") << host;
    }
    EXPECT_EQ(test::readBytes(dataFile()), before);
}

}  // namespace
}  // namespace kilvar
