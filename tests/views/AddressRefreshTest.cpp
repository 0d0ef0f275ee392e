#include "views/AddressRefresh.h"

#include "sync/DataFile.h"
#include "tests/support/DataFiles.h"

#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace kilvar {
namespace {

using namespace std::chrono_literals;
using Label = AddressRefreshSurface::Label;
using Ending = AddressRefreshResult::Ending;

class RecordingWaiter final : public Waiter {
public:
    void wait(std::chrono::milliseconds duration) override { waits.push_back(duration); }
    std::vector<std::chrono::milliseconds> waits;
};

class FunctionWaiter final : public Waiter {
public:
    explicit FunctionWaiter(std::function<void(std::chrono::milliseconds)> onWait) : onWait_(std::move(onWait)) {}
    void wait(std::chrono::milliseconds duration) override { onWait_(duration); }

private:
    std::function<void(std::chrono::milliseconds)> onWait_;
};

class RecordingSurface final : public AddressRefreshSurface {
public:
    void setLabel(Label label, std::string_view text) override
    {
        labels[label] = std::string(text);
        labelHistory.emplace_back(label, std::string(text));
    }
    void showAddress(std::size_t index, AddressField field, std::string_view address) override
    {
        shown.push_back(std::to_string(index) + (field == AddressField::start ? " start " : " end ") +
                        std::string(address));
    }
    void setProgress(std::size_t done, std::size_t total) override { progress = {done, total}; }
    void processEvents() override { ++eventPoints; }
    bool cancelRequested() override { return ++cancelChecks == cancelAtCheck; }

    std::map<Label, std::string> labels;
    std::vector<std::pair<Label, std::string>> labelHistory;
    std::vector<std::string> shown;
    std::pair<std::size_t, std::size_t> progress;
    int eventPoints = 0;
    int cancelChecks = 0;
    int cancelAtCheck = 0;  // the check that answers Cancel (1 is the first); 0 never
};

// Answers from a script in order ("" once it runs out) and records the points asked for.
struct ScriptedLookup {
    std::deque<std::string> answers;
    std::vector<GpsCoordinate> asked;

    AddressLookup function()
    {
        return [this](const GpsCoordinate& point) {
            asked.push_back(point);
            if (answers.empty())
                return std::string();
            std::string answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

Trip makeTrip(std::int32_t id, std::vector<GpsCoordinate> points, std::uint8_t type = Work)
{
    Trip trip;
    trip.id = id;
    trip.carId = 1;
    trip.tripType = type;
    trip.distance = 5;
    trip.startTime = 41337.5;
    trip.endTime = 41337.75;
    trip.startPosition = {1, 0, 1, static_cast<std::uint32_t>(100 * id)};
    trip.endPosition = {1, 0, 2, static_cast<std::uint32_t>(100 * id + 1)};
    trip.coordinates = std::move(points);
    return trip;
}

GpsCoordinate point(double n)
{
    return {n, -n};
}

class AddressRefreshTest : public ::testing::Test {
protected:
    AddressRefreshTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("kilvar-refresh-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(folder_);
        std::ofstream(dataFile(), std::ios::binary) << "old content\r\n";
    }
    ~AddressRefreshTest() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path dataFile() const { return folder_ / "12345.dat"; }

    std::string fileContent() const
    {
        std::ifstream file(dataFile(), std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        return content.str();
    }

    // Start and end address of every trip in the data file.
    std::vector<std::pair<std::string, std::string>> fileAddresses() const
    {
        std::vector<std::pair<std::string, std::string>> addresses;
        for (const Trip& trip : readDataFile(dataFile()).trips)
            addresses.emplace_back(trip.startAddress, trip.endAddress);
        return addresses;
    }

    AddressRefreshResult run()
    {
        AddressRefresh refresh(store, dataFile(), lookup.function(), waiter, surface);
        return refresh.run();
    }

    void addTrips(int count)
    {
        for (int i = 0; i < count; ++i)
            store.append(makeTrip(i + 1, {point(i + 1), point(i + 1.5)}));
        storeInFile();
    }

    // The data file the store's trips were loaded from.
    void storeInFile()
    {
        std::vector<Trip> trips = store.snapshot();
        std::erase_if(trips, [](const Trip& trip) { return trip.coordinates.empty(); });
        ASSERT_TRUE(test::writeDataFile(dataFile(), trips).ok());
    }

    DownloadManager store;
    ScriptedLookup lookup;
    RecordingWaiter waiter;
    RecordingSurface surface;

private:
    std::filesystem::path folder_;
};

TEST_F(AddressRefreshTest, EmptyStoreLeavesTheFileUntouched)
{
    const AddressRefreshResult result = run();
    EXPECT_EQ(result.ending, Ending::completed);
    EXPECT_EQ(surface.labels[Label::LabelOf], "of");
    EXPECT_EQ(surface.labels[Label::LabelTotalAddresses], "0");
    EXPECT_TRUE(lookup.asked.empty());
    EXPECT_FALSE(result.written);
    EXPECT_EQ(fileContent(), "old content\r\n");
}

TEST_F(AddressRefreshTest, FillsAddressesShowsThemAndWritesEveryTrip)
{
    addTrips(2);
    lookup.answers = {"A1", "B1", "A2", "B2"};
    const AddressRefreshResult result = run();

    EXPECT_EQ(result.ending, Ending::completed);
    EXPECT_EQ(result.addressesFound, 4u);
    EXPECT_EQ(result.tripsFinished, 2u);
    EXPECT_TRUE(waiter.waits.empty());
    EXPECT_EQ(lookup.asked, (std::vector{point(1), point(1.5), point(2), point(2.5)}));
    EXPECT_EQ(surface.shown, (std::vector<std::string>{"0 start A1", "0 end B1", "1 start A2", "1 end B2"}));
    EXPECT_EQ(surface.labels[Label::LabelTotalAddresses], "2");
    EXPECT_EQ(surface.labels[Label::LabelIndexCount], "2");
    EXPECT_EQ(surface.eventPoints, 4);
    EXPECT_EQ(store.fetch(1)->endAddress, "B2");
    ASSERT_TRUE(result.writeStatus.ok()) << result.writeStatus.message();
    EXPECT_TRUE(result.written);
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(fileAddresses(), (std::vector<Pair>{{"A1", "B1"}, {"A2", "B2"}}));
}

// Events are processed for every trip, the counter only at the first and the last trip, at every
// trip that is looked up, and otherwise once the interval has passed since it last changed.
TEST_F(AddressRefreshTest, TheCounterChangesAtMostOncePerInterval)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds clockStep;  // how far the clock moves at each reading
        std::optional<std::size_t> lookedUp;  // the trip without a start address, if any
        std::vector<std::string> counters;
    };
    const Case cases[] = {
        {"a still clock", 0ms, std::nullopt, {"1", "10"}},
        {"a still clock and a lookup", 0ms, 5, {"1", "6", "10"}},
        {"every third reading past the interval", 20ms, std::nullopt, {"1", "4", "7", "10"}},
    };
    for (const Case& c : cases) {
        DownloadManager caseStore;
        for (int i = 0; i < 10; ++i) {
            Trip trip = makeTrip(i + 1, {point(i + 1)});
            trip.startAddress = static_cast<std::size_t>(i) == c.lookedUp ? "" : "Start";
            trip.endAddress = "End";
            caseStore.append(trip);
        }
        ScriptedLookup caseLookup{{"Found"}, {}};
        RecordingSurface caseSurface;
        auto clock = std::chrono::steady_clock::time_point{};
        AddressRefresh refresh(caseStore, {}, caseLookup.function(), waiter, caseSurface,
                               [&clock, step = c.clockStep] { return clock += step; });
        EXPECT_EQ(refresh.run().ending, Ending::completed) << c.name;

        std::vector<std::string> counters;
        for (const auto& [label, text] : caseSurface.labelHistory)
            if (label == Label::LabelIndexCount)
                counters.push_back(text);
        EXPECT_EQ(counters, c.counters) << c.name;
        EXPECT_EQ(caseSurface.eventPoints, c.lookedUp ? 11 : 10) << c.name;  // one more after a lookup
        EXPECT_EQ(caseSurface.progress, (std::pair<std::size_t, std::size_t>{9, 10})) << c.name;
    }
}

TEST_F(AddressRefreshTest, LooksUpOnlyWhatIsMissing)
{
    store.append(makeTrip(1, {point(1), point(2)}, PersonalHidden));
    Trip hasStart = makeTrip(2, {point(3), point(4)});
    hasStart.startAddress = "Known";
    store.append(hasStart);
    store.append(makeTrip(3, {}));
    store.append(makeTrip(4, {point(5)}));
    storeInFile();
    lookup.answers = {"End2", "Start4", "End4"};
    const AddressRefreshResult result = run();

    EXPECT_EQ(result.ending, Ending::completed);
    EXPECT_EQ(lookup.asked, (std::vector{point(4), point(5), point(5)}));
    EXPECT_EQ(surface.eventPoints, 4 + 2);  // one per pass, one more after the lookups of a trip
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(fileAddresses(), (std::vector<Pair>{{"", ""}, {"Known", "End2"}, {"Start4", "End4"}}));
}

TEST_F(AddressRefreshTest, ThreeAttemptsWithAWaitAfterEveryEmptyResult)
{
    addTrips(1);
    lookup.answers = {"", "", "", "", "", "B1"};
    const AddressRefreshResult result = run();

    EXPECT_EQ(lookup.asked, (std::vector{point(1), point(1), point(1), point(1.5), point(1.5), point(1.5)}));
    EXPECT_EQ(waiter.waits, std::vector<std::chrono::milliseconds>(5, 500ms));
    EXPECT_EQ(result.emptyResults, 5u);
    EXPECT_EQ(result.addressesFound, 1u);
    EXPECT_EQ(store.fetch(0)->startAddress, "");
    EXPECT_EQ(store.fetch(0)->endAddress, "B1");
}

// Three trips whose six lookups each come back empty bring the count to 18: the refresh stops
// before the fourth trip and writes every trip back, the unvisited ones unchanged.
TEST_F(AddressRefreshTest, StopsAfterEighteenEmptyResultsInARow)
{
    addTrips(5);
    Trip known = *store.fetch(4);
    known.endAddress = "Kept";
    ASSERT_TRUE(store.replace(4, known));
    const AddressRefreshResult result = run();

    EXPECT_EQ(result.ending, Ending::tooManyFailures);
    EXPECT_EQ(result.lookups, 18u);
    EXPECT_EQ(result.tripsFinished, 3u);
    EXPECT_EQ(waiter.waits.size(), 18u);
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.message.empty());
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(fileAddresses(), (std::vector<Pair>{{"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", "Kept"}}));
}

TEST_F(AddressRefreshTest, FailureCountRunsAcrossTripsAndResetsOnAnAddress)
{
    struct Case {
        const char* name;
        int trips;
        std::deque<std::string> answers;
        Ending ending;
        std::size_t lookups;
    };
    const std::deque<std::string> twelveEmpty(12, "");
    std::deque<std::string> resetAt13 = twelveEmpty;
    resetAt13.insert(resetAt13.end(), {"", "", "Found", "", "", ""});
    const Case cases[] = {
        // 18 are reached during the last trip: nothing is left to stop before.
        {"eighteen on the last trip", 3, {}, Ending::completed, 18},
        // 12 + 2, then an address: the count starts again, so 3 + 6 before the fifth trip.
        {"reset by an address", 5, resetAt13, Ending::completed, 30},
    };
    for (const Case& c : cases) {
        DownloadManager caseStore;
        for (int i = 0; i < c.trips; ++i)
            caseStore.append(makeTrip(i + 1, {point(i + 1)}));
        ScriptedLookup caseLookup{c.answers, {}};
        RecordingWaiter caseWaiter;
        AddressRefreshSurface quiet;
        AddressRefresh refresh(caseStore, dataFile(), caseLookup.function(), caseWaiter, quiet);
        const AddressRefreshResult result = refresh.run();
        EXPECT_EQ(result.ending, c.ending) << c.name;
        EXPECT_EQ(result.lookups, c.lookups) << c.name;
    }
}

TEST_F(AddressRefreshTest, NetworkErrorWritesEveryTripWithoutAMessage)
{
    addTrips(3);
    lookup.answers = {"A1", "B1", "A2", "ERROR"};
    const AddressRefreshResult result = run();

    EXPECT_EQ(result.ending, Ending::networkError);
    EXPECT_EQ(result.lookups, 4u);
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(result.written);
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(fileAddresses(), (std::vector<Pair>{{"A1", "B1"}, {"A2", ""}, {"", ""}}));
}

TEST_F(AddressRefreshTest, NetworkErrorOnTheFirstLookupWritesTheTripsUnchanged)
{
    addTrips(2);
    lookup.answers = {"ERROR"};
    const AddressRefreshResult result = run();

    EXPECT_EQ(result.ending, Ending::networkError);
    EXPECT_EQ(lookup.asked.size(), 1u);
    EXPECT_EQ(readDataFile(dataFile()).trips, store.snapshot());
}

// Cancel pressed during the fifth trip is noticed at the start of the sixth pass: five trips are
// finished. Nothing is written; the found addresses stay in the store, and the next refresh looks
// up only what is missing and writes the file.
TEST_F(AddressRefreshTest, CancelWritesNothingAndTheNextRefreshResumes)
{
    addTrips(7);
    for (int i = 0; i < 5; ++i)
        lookup.answers.insert(lookup.answers.end(), {"A" + std::to_string(i), "B" + std::to_string(i)});
    surface.cancelAtCheck = 6;
    const std::string before = fileContent();
    const AddressRefreshResult cancelled = run();

    EXPECT_EQ(cancelled.ending, Ending::cancelled);
    EXPECT_EQ(cancelled.tripsFinished, 5u);
    EXPECT_EQ(cancelled.message,
              "Address Refresh was canceled at trip 5. You can resume by pressing the Address Button.");
    EXPECT_FALSE(cancelled.written);
    EXPECT_EQ(fileContent(), before);
    EXPECT_EQ(store.fetch(4)->endAddress, "B4");
    for (const Label label : {Label::LabelOf, Label::LabelTotalAddresses, Label::LabelIndexCount,
                              Label::LabelUpdateType, Label::LabelDisclaimer})
        EXPECT_EQ(surface.labels[label], "");

    surface.cancelAtCheck = 0;
    lookup.asked.clear();
    lookup.answers = {"A5", "B5", "A6", "B6"};
    const AddressRefreshResult resumed = run();
    EXPECT_EQ(resumed.ending, Ending::completed);
    EXPECT_EQ(lookup.asked.size(), 4u);
    EXPECT_EQ(readDataFile(dataFile()).trips.size(), 7u);
    EXPECT_EQ(readDataFile(dataFile()).trips[4].endAddress, "B4");
    EXPECT_EQ(readDataFile(dataFile()).trips[6].endAddress, "B6");
}

// Cancel closes the connection of the lookup in progress, which then fails: the refresh ends as
// cancelled at the trip it was at, not as a network failure, and writes nothing.
TEST_F(AddressRefreshTest, ALookupCutShortByCancelEndsTheRefreshAsCancelled)
{
    addTrips(3);
    lookup.answers = {"A0", "B0", "ERROR"};
    surface.cancelAtCheck = 3;  // trip 0, trip 1, then after the failed lookup
    const std::string before = fileContent();
    const AddressRefreshResult cancelled = run();

    EXPECT_EQ(cancelled.ending, Ending::cancelled);
    EXPECT_EQ(cancelled.tripsFinished, 1u);
    EXPECT_EQ(cancelled.message,
              "Address Refresh was canceled at trip 1. You can resume by pressing the Address Button.");
    EXPECT_EQ(lookup.asked.size(), 3u);
    EXPECT_FALSE(cancelled.written);
    EXPECT_EQ(fileContent(), before);
    EXPECT_EQ(surface.labels[Label::LabelIndexCount], "");
}

// The store holds the trips before a line that stopped the load: the lines from there on stay as
// they are.
TEST_F(AddressRefreshTest, TheWriteBackKeepsEveryLineTheStoreDoesNotHold)
{
    addTrips(2);
    const std::string loaded = fileContent();
    const std::string rest = "\r\n" + tripLine(makeTrip(3, {point(3)})) + "more,than,a,trip\r\n";
    std::ofstream(dataFile(), std::ios::binary | std::ios::app) << rest;
    lookup.answers = {"A1", "B1", "A2", "B2"};

    const AddressRefreshResult result = run();

    ASSERT_TRUE(result.written) << result.writeStatus.message();
    Trip first = *store.fetch(0);
    Trip second = *store.fetch(1);
    EXPECT_EQ(fileContent(), tripLine(first) + tripLine(second) + rest);
}

// The data file went missing while the addresses were looked up.
TEST_F(AddressRefreshTest, FailedWriteIsReported)
{
    addTrips(1);
    lookup.answers = {"A", "B"};
    AddressRefresh refresh(store, dataFile().parent_path() / "gone.dat", lookup.function(), waiter, surface);
    const AddressRefreshResult result = refresh.run();
    EXPECT_EQ(result.ending, Ending::completed);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.writeStatus.ok());
    EXPECT_EQ(store.fetch(0)->startAddress, "A");
}

// While another program holds the data file, the write-back waits for it in the event loop, where
// the grid reads the store: the store is not locked meanwhile.
TEST_F(AddressRefreshTest, TheWaitForTheDataFileLeavesTheStoreReadable)
{
    addTrips(1);
    lookup.answers = {"A", "B"};
    std::optional<DataFileLock> otherProgram = DataFileLock::acquire(dataFile(), DataFileLock::Missing::fail);
    ASSERT_TRUE(otherProgram->held());
    std::vector<std::thread> readers;
    bool storeReadable = false;
    FunctionWaiter waiting([&](std::chrono::milliseconds) {
        auto read = std::make_shared<std::promise<void>>();
        std::future<void> readDone = read->get_future();
        readers.emplace_back([this, read] {
            store.count();
            read->set_value();
        });
        storeReadable = readDone.wait_for(2s) == std::future_status::ready;
        otherProgram.reset();
    });
    AddressRefresh refresh(store, dataFile(), lookup.function(), waiting, surface);
    const AddressRefreshResult result = refresh.run();
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_FALSE(readers.empty()) << "the refresh waited for the file";
    EXPECT_TRUE(storeReadable);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(fileAddresses(), (std::vector<std::pair<std::string, std::string>>{{"A", "B"}}));
}

// A data file whose folder takes no new file could never get its addresses: the refresh says so
// before the first lookup, naming the folder and the reason.
TEST_F(AddressRefreshTest, AFileThatCannotBeReplacedEndsTheRefreshBeforeTheFirstLookup)
{
    addTrips(2);
    const std::filesystem::path folder = dataFile() / "not-a-folder";
    AddressRefresh refresh(store, folder / "x.dat", lookup.function(), waiter, surface);
    const AddressRefreshResult result = refresh.run();
    EXPECT_EQ(result.ending, Ending::notWritable);
    EXPECT_TRUE(lookup.asked.empty());
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.writeStatus.message(),
              "The data file " + (folder / "x.dat").string() +
                  " cannot be written, so no address was looked up. Unable to create a file in the folder " +
                  folder.string() +
                  ": Not a directory. Allow writing there, then look the addresses up again.");
    EXPECT_EQ(endingText(result.ending), "the data file cannot be written");
}

}  // namespace
}  // namespace kilvar
