/*
 * Tests SynchronizeFlow's download and whole-log paths against the simulated logger, with the
 * fixture acting as the flow's host so that each host callback it makes is recorded. Each test
 * generates a logger image, plugs it in, calls download() or downloadWholeLog(), and then checks
 * the scripted prompts, the DownloadManager store, the .dat files in the data folder, the status
 * bar panels and the recorded host steps. Answers for warnings and file dialogs are queued on the
 * prompter before the call. The prompter is cleared between phases, so texts() holds only what the
 * next call asked. TearDown waits for the flow's worker to end before the base fixture closes the
 * connection and detaches the logger.
 */
#include "sync/ui/SynchronizeFlow.h"
#include "common/AppDataFolder.h"
#include "common/ui/RecentFolders.h"
#include "device/BasicSettings.h"
#include "sync/DataFile.h"
#include "tests/ui/GeneratedLogger.h"
#include "tests/ui/UiFixture.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace kilvar::test {
namespace {

using Kind = ScriptedPrompter::Kind;

// These are the exact texts the flow shows, and tests compare prompter.texts() with lists of them,
// so any change of wording in the flow must be made here too.
const QString notConnected = QStringLiteral("Device not connected.");
const QString openLocal = QStringLiteral("Would you like to open a local data file?");
const QString canceled =
    QStringLiteral("GPS data download was canceled. Please restart download to retrieve all records.");
const QString unreadable = QStringLiteral("Unable to read the settings. Please contact the manufacturing.");
const QString noSettings = QStringLiteral("The device has no settings. Please contact the manufacturing.");
// This follows the settings message when no earlier settings read on this plugging-in succeeded,
// so there is no serial number to name the data file after.
const QString notDownloaded =
    QStringLiteral("The logger's settings could not be read, so its trips were not downloaded. Unplug the "
                   "logger, plug it in again and synchronize once more.");

// The data files in the application data folder.
std::vector<std::string> dataFiles()
{
    // Only names ending in .dat are collected, so .BAK copies or other files in the folder never
    // count.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(GetAppDataFolder()))
        if (entry.path().extension() == ".dat")
            names.push_back(entry.path().filename().string());
    // Sorted so that comparisons with expected vectors do not depend on the order the directory
    // iterator returns.
    std::sort(names.begin(), names.end());
    return names;
}

// The fixture stands in for the main window: it records what the flow asks of it.
class SynchronizeFlowTest : public UiFixture, public SynchronizeFlow::Host {
protected:
    // This records the inverse of running, so one download leaves {false, true}: hidden when
    // synchronizing starts, shown again when it ends.
    void setSynchronizing(bool running) override { visibility.push_back(!running); }
    // These callbacks are not checked by any test here, so they do nothing.
    void clearCommentMemory() override {}
    void forgetTrips() override {}
    // The host steps are appended in call order; a full download expects saving, then loading
    // preferences, then showing the device settings.
    void savePreferencesAndProfile() override { steps << "save preferences and profile"; }
    void loadPreferences() override { steps << "load preferences"; }
    void showDeviceSettings() override { steps << "show device settings"; }
    void closeSidePanel() override {}
    void resetCarEndMiles() override {}
    // This counts how often the downloaded trips are shown; a cancelled download must leave it at
    // 0.
    void showDownloadedTrips() override { ++viewRuns; }

    void TearDown() override
    {
        // The worker must end before the base TearDown closes the connection and detaches the
        // simulated logger; the test fails if it is still running after waitUntil's default 20000
        // ms.
        EXPECT_TRUE(waitUntil([this] { return !flow.workerRunning(); }));
        UiFixture::TearDown();
    }

    // A generated logger of the given serial number, plugged in and opened.
    int plugGenerated(int serial, int days)
    {
        // Detaching drops the image the base SetUp attached, so the attach below puts the
        // generated image on the bus instead.
        simLogger().detach();
        const int trips = generateLogger(folder / "generated.img", folder / "generated.txt", serial, days);
        EXPECT_TRUE(simLogger().attach(folder / "generated.img").ok());
        // With the connection open, the flow finds a logger and takes the download path rather
        // than the local-file one.
        EXPECT_TRUE(state.connection.open());
        return trips;
    }

    // The store is declared before the flow, and members are built in declaration order, so the
    // store exists when the flow takes it by reference and outlives it on destruction.
    DownloadManager store;
    SynchronizeFlow flow{context, store, *this};
    std::vector<bool> visibility;
    QStringList steps;
    int viewRuns = 0;
};

TEST_F(SynchronizeFlowTest, DownloadsTheTripsOfTheLoggerIntoTheStoreAndItsDataFile)
{
    const int expected = plugGenerated(24681, 10);
    // This guards the later count checks: a log with almost no trips would make them prove little.
    ASSERT_GT(expected, 5);
    flow.download();

    // A clean download asks nothing; on failure, the prompts are printed joined by '|'.
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(store.count(), static_cast<std::size_t>(expected));
    const LoadedTrips inFile = readDataFile(GetAppDataFolder() / "24681.dat");
    EXPECT_EQ(inFile.trips.size(), store.count());
    EXPECT_EQ(status.panelText(1), QStringLiteral("Serial No: 24681"));
    EXPECT_EQ(progress.task(), QStringLiteral("Downloading Trip Data..."));
    EXPECT_EQ(steps,
              (QStringList{"save preferences and profile", "load preferences", "show device settings"}));
    EXPECT_TRUE(state.tripsLoaded);
    EXPECT_EQ(viewRuns, 1);
    EXPECT_EQ(visibility, (std::vector<bool>{false, true}));
    // On the first run there is no data file yet, so 0 trips are loaded and every generated trip
    // is new.
    const QString outcome =
        QStringLiteral("Synchronization complete: 0 trips loaded, %1 new trips.").arg(expected);
    EXPECT_EQ(status.panelText(2), outcome);
    EXPECT_TRUE(activity.contains(outcome));

    // The next synchronization loads the file and finds nothing new.
    flow.download();
    // The second run loads the file's trips and adds none, so neither the store nor the file
    // grows.
    EXPECT_EQ(store.count(), static_cast<std::size_t>(expected));
    EXPECT_EQ(status.panelText(2),
              QStringLiteral("Synchronization complete: %1 trips loaded, 0 new trips.").arg(expected));
    EXPECT_EQ(readDataFile(GetAppDataFolder() / "24681.dat").trips.size(), inFile.trips.size());
}

// The logger leaves the bus in the middle of the walk and no removal is noticed: a message box
// says so with the trips kept, the line says where the walk stopped, and the connection state
// that the logger is gone; the trips kept are shown.
TEST_F(SynchronizeFlowTest, ALoggerThatStopsAnsweringEndsWithAMessageWhereAndDisconnected)
{
    const int expected = plugGenerated(24681, 10);
    status.showConnected();
    // The fault is added after the status bar shows Connected, so the later check sees it change
    // to Disconnected.
    ASSERT_TRUE(simLogger().addFaults("unplug-after 900").ok());
    flow.download();

    // Some trips but fewer than generated means the logger stopped in the middle of the walk.
    ASSERT_GT(store.count(), 0u);
    ASSERT_LT(store.count(), static_cast<std::size_t>(expected));
    EXPECT_EQ(
        prompter.texts(),
        QStringList{QStringLiteral("The logger stopped answering during the download. %1 new trips were "
                                   "kept and nothing is lost: the drive being read comes in whole with the "
                                   "next synchronization. Plug the logger in again and synchronize to "
                                   "read the rest.")
                        .arg(store.count())});
    EXPECT_EQ(prompter.calls()[0].kind, Kind::Error);
    EXPECT_EQ(viewRuns, 1);
    const QString line = status.panelText(2);
    // The block number depends on where the fault struck, so only the text around it is checked.
    EXPECT_TRUE(line.startsWith(QStringLiteral("0 trips loaded. The logger stopped answering at block ")))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(": %1 new trips were kept; the drive being read comes in whole "
                                             "with the next synchronization.")
                                  .arg(store.count())))
        << line.toStdString();
    EXPECT_TRUE(activity.contains(line));
    EXPECT_EQ(status.panelText(0), QStringLiteral("Disconnected"));
    EXPECT_EQ(status.panelColour(0), StatusBar::yellow);
    EXPECT_FALSE(state.connection.isOpen());
}

TEST_F(SynchronizeFlowTest, WithoutALoggerTheUserMayDecline)
{
    simLogger().detach();
    // A placeholder trip shows that declining still empties the store.
    store.append(Trip{});
    // This is the answer to the second prompt, the yes/no question whether to open a local file.
    prompter.answerWarning(Prompter::Answer::No);
    flow.download();
    EXPECT_EQ(prompter.texts(), (QStringList{notConnected, openLocal}));
    EXPECT_EQ(prompter.calls()[1].buttons, Prompter::Question::YesNo);
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(status.panelText(0), QStringLiteral("Disconnected"));
    EXPECT_FALSE(state.tripsLoaded);
    EXPECT_EQ(visibility, (std::vector<bool>{false, true}));
}

TEST_F(SynchronizeFlowTest, WithoutALoggerALocalDataFileIsLoadedUnderItsBaseName)
{
    plugGenerated(31, 5);
    flow.download();
    const std::size_t trips = store.count();
    ASSERT_GT(trips, 0u);
    // Closing and detaching leaves the flow without a logger, so the next download offers the
    // local file.
    state.connection.close();
    simLogger().detach();
    // The copy is named 12345 while its trips came from serial 31, so the serial shown must come
    // from the file's base name.
    const std::filesystem::path local = folder / "elsewhere" / "12345.dat";
    std::filesystem::create_directories(local.parent_path());
    std::filesystem::copy_file(GetAppDataFolder() / "31.dat", local);

    // The answers are consumed in order: Yes to the question, then this path from the open-file
    // dialog.
    prompter.answerWarning(Prompter::Answer::Yes);
    prompter.answerOpenFile(QString::fromStdString(local.string()));
    flow.download();

    EXPECT_EQ(prompter.texts(),
              (QStringList{notConnected, openLocal, QStringLiteral("Select Kilvar Log Data File")}));
    const Prompter::FileDialog& dialog = *prompter.calls()[2].dialog;
    EXPECT_EQ(dialog.filter, QStringLiteral("Kilvar Log Data File (*.dat)"));
    // With no RecentFolders set, the dialog starts in the application data folder.
    EXPECT_EQ(dialog.folder.toStdString(), GetAppDataFolder().string());
    EXPECT_TRUE(dialog.fileName.isEmpty());
    EXPECT_EQ(status.panelText(1), QStringLiteral("Serial No: 12345"));
    EXPECT_EQ(state.serialText, "12345");
    EXPECT_EQ(store.count(), trips);
    // The file's trips, and no word of a logger.
    EXPECT_EQ(status.panelText(2), QStringLiteral("%1 trips loaded.").arg(trips));
    EXPECT_EQ(flow.lastOutcome()->end, DownloadOutcome::End::NoLogger);
    // This is 2 because each of the two downloads showed its trips once.
    EXPECT_EQ(viewRuns, 2);

    // The window's dialog starts in the documents folder, and the next time where the last data
    // file was opened.
    RecentFolders folders;
    // Once RecentFolders is set, the first dialog starts in the documents folder and the second in
    // the folder the previous file was opened from.
    flow.setRecentFolders(&folders);
    for (const QString& expected :
         {RecentFolders::documentsFolder(), QString::fromStdString(local.parent_path().string())}) {
        prompter.answerWarning(Prompter::Answer::Yes);
        prompter.answerOpenFile(QString::fromStdString(local.string()));
        flow.download();
        EXPECT_EQ(prompter.calls().back().dialog->folder, expected);
    }
}

TEST_F(SynchronizeFlowTest, ADamagedDataFileIsReportedWithItsLineAndItsTripsBeforeTheDamageLoad)
{
    plugGenerated(77, 5);
    flow.download();
    const std::filesystem::path dataFile = GetAppDataFolder() / "77.dat";
    std::vector<Trip> trips = readDataFile(dataFile).trips;
    ASSERT_GE(trips.size(), 3u);
    std::string content = readBytes(dataFile);
    // The third line's start time no longer reads as a date.
    std::size_t third = 0;
    // This skips two CRLF-terminated lines. For example, with lines of 40 and 38 bytes, third goes
    // from 0 to 42 and then to 82, the offset of the third line.
    for (int line = 0; line < 2; ++line)
        third = content.find("\r\n", third) + 2;
    // It finds three commas onward from the line start and steps one past the third, to the first
    // character of the fourth field, the one replaced below.
    const std::size_t startTime = content.find(',', content.find(',', content.find(',', third) + 1) + 1) + 1;
    content.replace(startTime, 1, "x");
    writeBytes(dataFile, content);
    // skip_existing keeps a .BAK that is already there instead of throwing, as copy_file does by
    // default when the target exists.
    std::filesystem::copy_file(dataFile, dataFile.string() + ".BAK",
                               std::filesystem::copy_options::skip_existing);
    // Cleared so that calls() holds only what the damaged-file download asks.
    prompter.clear();

    flow.download();

    ASSERT_EQ(prompter.calls().size(), 1u);
    EXPECT_EQ(prompter.calls()[0].kind, Kind::Error);
    const QString message = prompter.texts().front();
    EXPECT_TRUE(message.contains(QString::fromStdString(dataFile.string()))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(", line 3:"))) << message.toStdString();
    // The two lines before the damage still load, and the first keeps its start time.
    EXPECT_GE(store.count(), 2u);
    EXPECT_EQ(store.fetch(0)->startTime, trips[0].startTime);
}

// The ways a user stops a download: Cancel, Escape and the window manager's close all mean Cancel.
struct CancelCase {
    const char* name;
    std::function<void(ProgressWindow&)> cancel;

    // gtest prints the parameter through this, so failure output names the case instead of dumping
    // bytes.
    friend void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }
};

// This combines the synchronize fixture with a CancelCase parameter, so each way of cancelling
// runs the same test.
class CancelTest : public SynchronizeFlowTest, public ::testing::WithParamInterface<CancelCase> {};

// The window stays up, saying so, until the worker has ended; only then is the cancel reported,
// and the next synchronization finds every trip once.
TEST_P(CancelTest, KeepsTheWindowUpUntilTheWorkerHasEnded)
{
    plugGenerated(4242, 20);
    // The added latency slows the simulated bus so the download is still running when the timer
    // below fires.
    simLogger().setLatency(std::chrono::microseconds(200));
    QString taskWhileCancelling;
    // This starts true so the later EXPECT_FALSE fails if the timer never cancelled.
    bool cancelEnabledWhileCancelling = true;
    QTimer canceller;
    // The timer fires every 1 ms while download() serves events. It acts once, when the progress
    // window is up and the worker runs, and stops itself first so only one cancel is sent. It then
    // records the window's task text and the cancel button's state.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (progress.isVisible() && flow.workerRunning()) {
            canceller.stop();
            GetParam().cancel(progress);
            taskWhileCancelling = progress.task();
            cancelEnabledWhileCancelling = widgetNamed<QPushButton>(progress, "CancelButton").isEnabled();
            EXPECT_TRUE(progress.isVisible());
            EXPECT_EQ(progress.state(), ProgressWindow::State::Cancelling);
        }
    });
    canceller.start(1);
    // Both flags start true so that their EXPECT_FALSE checks fail if no prompt was ever shown.
    bool workerRunningAtMessage = true;
    bool windowUpAtMessage = true;
    // This runs at each prompt and snapshots whether the worker and the progress window were still
    // up when the message appeared.
    prompter.onPrompt = [&](const ScriptedPrompter::Call&) {
        workerRunningAtMessage = flow.workerRunning();
        windowUpAtMessage = progress.isVisible();
    };
    flow.download();
    // The hook captures locals by reference, so it is removed before the second download.
    prompter.onPrompt = nullptr;

    EXPECT_EQ(prompter.texts(), QStringList{canceled});
    EXPECT_EQ(prompter.calls()[0].kind, Kind::Information);
    EXPECT_EQ(taskWhileCancelling, QStringLiteral("Cancelling..."));
    EXPECT_FALSE(cancelEnabledWhileCancelling);
    EXPECT_FALSE(workerRunningAtMessage);
    EXPECT_FALSE(windowUpAtMessage);
    ASSERT_TRUE(flow.lastOutcome());
    EXPECT_EQ(flow.lastOutcome()->end, DownloadOutcome::End::Cancelled);
    EXPECT_FALSE(state.tripsLoaded);
    EXPECT_EQ(viewRuns, 0) << "a cancelled download never goes on as if it had finished";
    EXPECT_FALSE(progress.isBusy());
    // The grid stays empty: the status line does not count trips it does not show.
    EXPECT_TRUE(status.panelText(2).startsWith(QStringLiteral("The synchronization was canceled at block ")))
        << status.panelText(2).toStdString();

    // The second download runs at full speed with no cancel, and must complete without any prompt.
    simLogger().setLatency(std::chrono::microseconds(0));
    prompter.clear();
    flow.download();
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    const LoadedTrips inFile = readDataFile(GetAppDataFolder() / "4242.dat");
    // Only the file's trips of at least minimumStoredTripMiles are expected in the store, so
    // shorter ones in the file are left out of the count.
    const auto stored = std::count_if(inFile.trips.begin(), inFile.trips.end(), [](const Trip& trip) {
        return trip.distance >= minimumStoredTripMiles;
    });
    EXPECT_EQ(store.count(), static_cast<std::size_t>(stored))
        << "every trip once, in the store as in the file";
}

// The three ways of cancelling each run the test; the name generator uses each case's name as the
// test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Download, CancelTest,
    ::testing::Values(CancelCase{"CancelButton",
                                 [](ProgressWindow& window) {
                                     QTest::mouseClick(&widgetNamed<QPushButton>(window, "CancelButton"),
                                                       Qt::LeftButton);
                                 }},
                      CancelCase{"Escape",
                                 [](ProgressWindow& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
                      CancelCase{"WindowClose", [](ProgressWindow& window) { window.close(); }}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// The data file is named after the serial number of the last settings read that succeeded on this
// plugging-in of the logger; with none, nothing is downloaded, rather than into 0.dat or
// 4294967295.dat from a record the failed read overwrote.
TEST_F(SynchronizeFlowTest, AFailedSettingsReadDownloadsIntoNoStrayFile)
{
    struct Case {
        const char* name;
        const char* faults;
        bool eraseBlock0;
        bool readBefore;  // a read succeeded earlier on this connection
        bool plugAgain;   // the logger was plugged in again since
        QStringList messages;
        std::vector<std::string> files;
        // This defaults to 0, so cases giving seven initialisers leave the settings record as
        // generated.
        std::uint16_t startDataBlock = 0;  // written into the settings record when not 0
    };
    const Case cases[] = {
        {"the read fails", "busy 0/0/0", false, false, false, {unreadable, notDownloaded}, {}},
        {"block 0 erased", "", true, false, false, {noSettings, notDownloaded}, {}},
        // Every download would walk the whole memory in search of a log that starts past it.
        {"a log that starts past the memory", "", false, false, false, {noSettings, notDownloaded}, {}, 2048},
        {"the read fails after one that succeeded",
         "busy 0/0/0",
         false,
         true,
         false,
         {unreadable},
         {"61.dat"}},
        {"the read fails after a plug-in",
         "busy 0/0/0",
         false,
         true,
         true,
         {unreadable, notDownloaded},
         {"61.dat"}},
    };
    // Each case starts from an empty data folder, with no remembered logger read, the connection
    // closed and a fresh serial-61 logger.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(GetAppDataFolder());
        std::filesystem::create_directories(GetAppDataFolder());
        // Resetting this keeps a successful read from the previous case from naming this case's
        // file.
        state.lastLoggerRead.reset();
        state.connection.close();
        plugGenerated(61, 3);
        // A successful download first leaves 61.dat and a read the flow can name files after.
        if (c.readBefore) {
            flow.download();
            ASSERT_EQ(dataFiles(), std::vector<std::string>{"61.dat"});
        }
        // Reopening the connection counts as a new plugging-in, so the earlier read no longer
        // names the file and notDownloaded follows.
        if (c.plugAgain) {
            state.connection.close();
            ASSERT_TRUE(state.connection.open());
        }
        if (c.eraseBlock0) {
            ASSERT_EQ(state.connection.eraseSettingsBlock(), 0);
        }
        // The record is read, changed and written back, and the settings block is erased before
        // the write.
        if (c.startDataBlock != 0) {
            BasicSettings settings;
            ASSERT_EQ(state.connection.readSettings(settings), 0);
            settings.startDataBlock = c.startDataBlock;
            ASSERT_EQ(state.connection.eraseSettingsBlock(), 0);
            ASSERT_EQ(state.connection.writeSettings(settings), 0);
        }
        // Faults are added only when the case names any.
        if (*c.faults) {
            ASSERT_TRUE(simLogger().addFaults(c.faults).ok());
        }
        // Both are cleared so the checks below see only this case's download.
        store.clear();
        prompter.clear();

        flow.download();

        EXPECT_EQ(prompter.texts(), c.messages);
        EXPECT_EQ(dataFiles(), c.files);
        // Trips reach the store exactly when a single message is shown, which is only the case
        // where an earlier read named the file.
        EXPECT_EQ(store.count() > 0, c.messages.size() == 1);
        // Cleared so this case's faults do not carry into the next one.
        simLogger().clearFaults();
    }
}

// "Download the whole log again": every sector is read and only the trips the data file lacks are
// added; the progress window counts the blocks.
TEST_F(SynchronizeFlowTest, TheWholeLogAgainAddsOnlyTheMissingTrips)
{
    const int expected = plugGenerated(2468, 5);
    flow.download();
    const std::filesystem::path dataFile = GetAppDataFolder() / "2468.dat";
    const std::string complete = readBytes(dataFile);
    // second and third are the offsets where the second and third lines start; the file is
    // rewritten without the second line.
    const std::size_t second = complete.find("\r\n") + 2;
    const std::size_t third = complete.find("\r\n", second) + 2;
    writeBytes(dataFile, complete.substr(0, second) + complete.substr(third));
    QStringList counts;
    QTimer watcher;
    // While the progress window is up, each distinct counter text is recorded once, in order.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (progress.isVisible() && (counts.isEmpty() || counts.last() != progress.counter()))
            counts << progress.counter();
    });
    watcher.start(1);
    prompter.clear();

    flow.downloadWholeLog();

    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    // The whole-log walk runs to the end of memory and adds only the one trip the file lacked.
    EXPECT_EQ(flow.lastOutcome()->end, DownloadOutcome::End::EndOfMemory);
    EXPECT_EQ(flow.lastOutcome()->tripsAdded, 1u);
    EXPECT_EQ(store.count(), static_cast<std::size_t>(expected));
    EXPECT_EQ(readDataFile(dataFile).trips.size(), static_cast<std::size_t>(expected));
    // The missing trip behind the others, numbered on from the last.
    const std::string content = readBytes(dataFile);
    const std::string missing = complete.substr(second, third - second);
    // The removed line comes back at the end with the text before its first comma replaced. For
    // example, with expected 5, the line starts "5" followed by the rest of the removed line from
    // its first comma.
    const std::string numbered = std::to_string(expected) + missing.substr(missing.find(','));
    EXPECT_EQ(content, complete.substr(0, second) + complete.substr(third) + numbered);
    EXPECT_EQ(progress.task(), QStringLiteral("Reading the Whole Log..."));
    ASSERT_FALSE(counts.isEmpty());
    // The first counter text seen must be the first block, out of 2047.
    EXPECT_EQ(counts.front(), QStringLiteral("1 of 2047"));
}

TEST_F(SynchronizeFlowTest, TheWholeLogAgainNeedsTheLogger)
{
    simLogger().detach();
    // Without a logger the whole-log read shows only the not-connected message and records no
    // outcome.
    flow.downloadWholeLog();
    EXPECT_EQ(prompter.texts(), QStringList{notConnected});
    EXPECT_FALSE(flow.lastOutcome());
}

}  // namespace
}  // namespace kilvar::test
