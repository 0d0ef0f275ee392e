/*
 * Drives the main window against a simulated logger set up in SetUp: its start state, Synchronize,
 * hot-plug events from an injected monitor, the questions asked on closing, saves that fail on
 * close, tab switching, and downloads or address refreshes that are cancelled or cut short by an
 * unplug. Each test reads its results from the window's state, its status bar panels, the trip
 * store, the data file in the app data folder and the texts recorded by the scripted prompter,
 * whose answers are queued before the action that asks. Tests that act while the worker runs arm
 * duringTheDownload before triggering the download, and the checks after the trigger rely on the
 * whole download, the action included, having run by then.
 */
#include "shell/ui/MainWindow.h"
#include "common/AppDataFolder.h"
#include "common/ui/ProgressWindow.h"
#include "device/ui/ActivityList.h"
#include "device/ui/MainState.h"
#include "device/ui/ManufacturingPage.h"
#include "device/ui/StatusBar.h"
#include "shell/ui/SidePanel.h"
#include "shell/ui/WelcomePage.h"
#include "sync/DataFile.h"
#include "sync/DownloadManager.h"
#include "tests/ui/GeneratedLoggerWindow.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/DetailTripsView.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace kilvar::test {
namespace {

class MainWindowTest : public GeneratedLoggerWindowTest {
protected:
    // Keeps the number of trips the generated logger holds, for the counts checked later.
    void SetUp() override
    {
        expectedTrips = plugInGeneratedLogger();
        auto injected = std::make_unique<HotPlugMonitor>();
        // The raw pointer is taken before ownership moves into the window's options, so tests can
        // still inject plug events.
        monitor = injected.get();
        showWindow(windowOptions(std::move(injected)));
    }

    HotPlugMonitor* monitor = nullptr;
    // The page the main tab control shows now.
    QWidget* currentPage() { return widget<QTabWidget>("cxPageControl1").currentWidget(); }

    // The settings record read from the logger's block 0 so far.
    static int settingsReads()
    {
        // Counts the command blocks sent to the simulator whose first five bytes match the
        // settings read; tests only compare counts taken before and after an event, so only the
        // difference matters.
        const auto blocks = simLogger().commandBlocks();
        return static_cast<int>(std::count_if(blocks.begin(), blocks.end(), [](const auto& block) {
            return block[0] == 0x30 && block[1] == 0 && block[2] == 0 && block[3] == 0 && block[4] == 0;
        }));
    }

    // Runs the action once the download's worker runs (and `ready` holds), while the progress
    // window is up.
    void duringTheDownload(
        std::function<void()> action, std::function<bool()> ready = [] { return true; })
    {
        // Parented to the window so it goes with it; the 1 ms interval polls often enough to act
        // early in the download.
        auto* timer = new QTimer(window.get());
        QObject::connect(timer, &QTimer::timeout, window.get(),
                         [this, timer, action = std::move(action), ready = std::move(ready)] {
                             // Until all three conditions hold, the timer keeps firing; once they
                             // do, it stops before the action so a later timeout cannot run the
                             // action a second time.
                             if (window->progressWindow().isVisible() &&
                                 window->synchronizeFlow().workerRunning() && ready()) {
                                 timer->stop();
                                 action();
                             }
                         });
        timer->start(1);
    }

    // "Print Report...", the trips page's "Print..." and "Export...".
    void expectTripCommandsEnabled(bool enabled)
    {
        // All four commands are checked against the same flag, so they are enabled or disabled as
        // a set.
        EXPECT_EQ(widget<QAction>("dxBarButtonStop").isEnabled(), enabled);
        EXPECT_EQ(widget<QPushButton>("PrintSpeedButton1").isEnabled(), enabled);
        EXPECT_EQ(widget<QPushButton>("SaveToCSVSpeedButton").isEnabled(), enabled);
        EXPECT_EQ(widget<QPushButton>("AddEditCommentButton").isEnabled(), enabled);
    }

    int expectedTrips = 0;
};

TEST_F(MainWindowTest, StartsConnectedWithItsTitleAndTheWelcomePage)
{
    // Only both ends of the version are checked, so its middle parts may differ; the build number
    // comes from the state.
    EXPECT_TRUE(window->windowTitle().startsWith(
        QStringLiteral("Kilvar Log  - helping millions track their miles  - 1.")));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(".1")));
    EXPECT_EQ(window->state().buildNumber, "1");
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Connected"));
    EXPECT_EQ(window->status().panelColour(0), StatusBar::lime);
    EXPECT_EQ(window->status().panelText(1), QStringLiteral("Serial No:"));
    EXPECT_EQ(currentPage()->objectName(), QStringLiteral("WelcomeTab"));
    auto& pages = widget<QTabWidget>("cxPageControl1");
    // The manufacturing tab exists but stays hidden while the working directory has no marker
    // file.
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(&window->manufacturingPage())))
        << "no marker file in the working directory";
    EXPECT_FALSE(window->sidePanel().isOpen());
    EXPECT_TRUE(std::filesystem::is_directory(GetAppDataFolder()));
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(MainWindowTest, SynchronizeFindsTheTripsThenAnUnpluggedLoggerShowsDisconnected)
{
    auto* button = window->findChild<QPushButton*>(QStringLiteral("SynchronizeButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->text(), QStringLiteral("Synchronize   "));
    // The click runs the whole synchronize; no prompt may appear, and both the store and the data
    // file named after serial 13579 must hold every trip.
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(store.count(), static_cast<std::size_t>(expectedTrips));
    EXPECT_EQ(readDataFile(GetAppDataFolder() / "13579.dat").trips.size(),
              static_cast<std::size_t>(expectedTrips));
    EXPECT_EQ(window->status().panelText(1), QStringLiteral("Serial No: 13579"));
    EXPECT_TRUE(window->state().tripsLoaded);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(widget<QAction>("dxBarButtonDownload").isEnabled());

    // Another USB device leaves: the logger still answers.
    monitor->injectRemoval();
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Connected"));

    // The same removal event now finds the logger detached, so the status turns yellow, the
    // activity list notes it and the connection closes.
    simLogger().detach();
    monitor->injectRemoval();
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Disconnected"));
    EXPECT_EQ(window->status().panelColour(0), StatusBar::yellow);
    EXPECT_TRUE(window->activity().contains(QStringLiteral("Device disconected")));
    EXPECT_FALSE(window->state().connection.isOpen());

    // Attaching the same image again and reporting an arrival reopens the connection.
    ASSERT_TRUE(simLogger().attach(folder / "logger.img").ok());
    monitor->injectArrival();
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Connected"));
    EXPECT_EQ(window->status().panelColour(0), StatusBar::lime);
    EXPECT_TRUE(window->activity().contains(QStringLiteral("Device conected")));
}

// One row of the close table: the state set before closing, the answers queued for the prompter,
// the texts expected in order, whether close succeeds, and whether both preference files get
// written.
struct CloseCase {
    const char* name;
    bool connected;
    bool settingsModified;
    bool settingsLoaded;
    bool exceptionDaysError;
    std::vector<Prompter::Answer> answers;
    std::vector<const char*> prompts;  // the questions, and the messages of a save
    bool closes;
    int fileWrites;  // of each preference file: 0 or 1

    // Lets gtest print a failing case by its name instead of its bytes.
    friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }
};

// The texts are compared whole, so any change of wording in the window must be made here as well.
const char* const unsavedLoaded = "Settings were not saved. Would you like to save the new settings?";
const char* const unsavedNotLoaded =
    "Would you like the current settigns to overite the settings from device? "
    "Important: Answering YES will DELETE all device settings!!!";
const char* const exceptionErrors = "There are Days Exception Period Errors. Would you like to exit and "
                                    "loose the modified Day Exception Settings?";
// The save that Yes runs finds nothing read from the logger in these cases.
const char* const nothingRead =
    "Error: inconsistent settings data. Please first read the settings from the device !";

// Parameterised over CloseCase with the SetUp of MainWindowTest, so each case starts connected
// with a fresh window.
class CloseTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, AsksAboutUnsavedSettings)
{
    const CloseCase& c = GetParam();
    // Closing the connection is the only way a case runs disconnected; the flags after it are set
    // directly on the state, not through the panels.
    if (!c.connected)
        window->state().connection.close();
    window->state().settingsModified = c.settingsModified;
    window->state().settingsLoaded = c.settingsLoaded;
    window->state().exceptionDaysError = c.exceptionDaysError;
    // Fixes the serial so the profile file checked below is 13579.cfg.
    window->state().serialText = "13579";
    // Answers are used in the order queued; a case with none expects no prompt at all.
    for (const Prompter::Answer answer : c.answers)
        prompter.answerWarning(answer);

    // close() reports whether the window accepted the close, and the window's visibility after it
    // must agree.
    EXPECT_EQ(window->close(), c.closes);
    EXPECT_EQ(window->isVisible(), !c.closes);
    QStringList prompts;
    for (const char* prompt : c.prompts)
        prompts << QString::fromLatin1(prompt);
    EXPECT_EQ(prompter.texts(), prompts);
    // Both files are checked against the same count, so a case writes both or neither.
    EXPECT_EQ(std::filesystem::exists(GetAppDataFolder() / "kilvar-log.prg"), c.fileWrites == 1);
    EXPECT_EQ(std::filesystem::exists(GetAppDataFolder() / "13579.cfg"), c.fileWrites == 1);
}

using A = Prompter::Answer;
// The question follows the state: unsaved and loaded asks unsavedLoaded, unsaved and not loaded
// asks unsavedNotLoaded, and exception-day errors with unmodified settings ask exceptionErrors,
// where No keeps the window and Yes closes. Only the disconnected case writes the files, and it
// asks nothing although its settings are unsaved and its exception days have errors.
INSTANTIATE_TEST_SUITE_P(
    Closing, CloseTest,
    ::testing::Values(
        CloseCase{
            "UnsavedCancelKeepsTheWindow", true, true, true, false, {A::Cancel}, {unsavedLoaded}, false, 0},
        CloseCase{
            "UnsavedNoClosesWithoutFiles", true, true, false, false, {A::No}, {unsavedNotLoaded}, true, 0},
        CloseCase{"UnsavedYesWithASaveThatFailsKeepsTheWindow",
                  true,
                  true,
                  true,
                  false,
                  {A::Yes},
                  {unsavedLoaded, nothingRead},
                  false,
                  0},
        CloseCase{"ExceptionErrorsNoKeepsTheWindow",
                  true,
                  false,
                  false,
                  true,
                  {A::No},
                  {exceptionErrors},
                  false,
                  0},
        CloseCase{"ExceptionErrorsYesClosesWithoutFiles",
                  true,
                  false,
                  false,
                  true,
                  {A::Yes},
                  {exceptionErrors},
                  true,
                  0},
        CloseCase{"DisconnectedAsksNothing", false, true, true, true, {}, {}, true, 1}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A full disk or a file in the way on close: one message for every save that failed, and the
// window stays until the user has chosen to try again, to close without saving or to stay.
class SaveOnCloseTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Disconnected, so close asks no question and goes straight to writing the preference
        // files, as the DisconnectedAsksNothing case shows.
        window->state().connection.close();
        window->state().serialText = "13579";
        programFile = GetAppDataFolder() / "kilvar-log.prg";
        profileFile = GetAppDataFolder() / "13579.cfg";
        // A directory at each file's path, with a child inside, makes each write fail;
        // create_directories builds the directory at the path as the child's parent.
        for (const std::filesystem::path& file : {programFile, profileFile})
            std::filesystem::create_directories(file / "in-the-way");
        // Both failures come in one message, the program file first.
        failed =
            QStringLiteral("Kilvar Log could not save before closing:\n\n"
                           "Unable to read %1; the settings were not saved.\n"
                           "Unable to read %2; the settings were not saved.\n\n"
                           "Would you like to try again? No closes without saving; Cancel keeps Kilvar Log "
                           "open, for example to free some disk space first.")
                .arg(QString::fromStdString(programFile.string()),
                     QString::fromStdString(profileFile.string()));
    }

    std::filesystem::path programFile;
    std::filesystem::path profileFile;
    QString failed;
};

TEST_F(SaveOnCloseTest, CancelKeepsTheWindowAndTryingAgainAfterwardsSaves)
{
    // Cancel at the retry question keeps the window and leaves the directories in place.
    prompter.answerWarning(Prompter::Answer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(prompter.texts(), QStringList{failed});

    prompter.answerWarning(Prompter::Answer::Yes);
    // onPrompt runs when the message shows on the second close, removing the directories before
    // the queued Yes retries, so the retry writes both files; the message is shown once per close,
    // twice in all.
    prompter.onPrompt = [&](const ScriptedPrompter::Call&) {
        for (const std::filesystem::path& file : {programFile, profileFile})
            std::filesystem::remove_all(file);
    };
    EXPECT_TRUE(window->close());
    EXPECT_EQ(prompter.texts(), (QStringList{failed, failed}));
    EXPECT_TRUE(std::filesystem::is_regular_file(programFile));
    EXPECT_TRUE(std::filesystem::is_regular_file(profileFile));
}

TEST_F(SaveOnCloseTest, NoClosesWithoutSaving)
{
    // Yes retries, the retry fails again because the directories stay, and No then closes without
    // saving.
    prompter.answerWarning(Prompter::Answer::Yes);
    prompter.answerWarning(Prompter::Answer::No);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(prompter.texts(), (QStringList{failed, failed})) << "tried again once";
    // The directory still sits where the file would be, so nothing was written.
    EXPECT_TRUE(std::filesystem::is_directory(programFile));
}

TEST_F(MainWindowTest, CtrlTabSkipsTheHiddenPages)
{
    auto& pages = widget<QTabWidget>("cxPageControl1");
    // Ctrl+Tab goes from the welcome page to the trips page and the next one wraps back to the
    // welcome page, so every other tab is hidden.
    QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.tabText(pages.currentIndex()), QStringLiteral("Detail Trips / Maps"));
    QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.currentWidget()->objectName(), QStringLiteral("WelcomeTab"))
        << "neither the reports, the engineering page nor the manufacturing page without its marker file";
}

TEST_F(MainWindowTest, CarSettingsNeedTheLogger)
{
    // With the connection closed the button only prompts and the side panel stays shut; after
    // reopening, the same click opens the panel at its full width.
    window->state().connection.close();
    QTest::mouseClick(&widget<QPushButton>("CarSettingsButton"), Qt::LeftButton);
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("You must be connected to a Kilvar GPS Module before you "
                                         "can change the Device Car Settings.")});
    EXPECT_FALSE(window->sidePanel().isOpen());

    ASSERT_TRUE(window->state().connection.open());
    QTest::mouseClick(&widget<QPushButton>("CarSettingsButton"), Qt::LeftButton);
    EXPECT_TRUE(window->sidePanel().isOpen());
    EXPECT_EQ(window->sidePanel().width(), SidePanel::openWidth);
}

// The toolbar's hints show in the status bar's free part; the connection and serial panels stay.
TEST_F(MainWindowTest, AHintOverTheToolbarLeavesBothStatusPanelsVisible)
{
    QAction& download = widget<QAction>("dxBarButtonDownload");
    // showStatusText puts the action's status tip in the status bar as its current message; the
    // two named panels must still show their text.
    download.showStatusText(window.get());
    EXPECT_EQ(window->status().currentMessage(), QStringLiteral("Download Data From Device / Synchronize"));
    for (const char* panel : {"dxStatusBar1Panel0", "dxStatusBar1Panel1"}) {
        EXPECT_TRUE(widget<QLabel>(panel).isVisible()) << panel;
        EXPECT_FALSE(widget<QLabel>(panel).text().isEmpty()) << panel;
    }
}

// Cancel during the address refresh: the window stays up, saying so, until the refresh has
// returned, and no command starts another task or touches the trips meanwhile.
TEST_F(MainWindowTest, CancelDuringTheRefreshKeepsTheWindowUpUntilItReturns)
{
    // Three work trips appended straight to the store, each with two coordinates, give the address
    // refresh something to look up.
    for (std::int32_t id = 1; id <= 3; ++id) {
        Trip trip;
        trip.id = id;
        trip.tripType = Work;
        trip.distance = 5;
        trip.startTime = 41337.0 + id;
        trip.endTime = trip.startTime + 0.05;
        trip.coordinates = {{10.0 + id, -100.5}, {20.0 + id, -100.0}};
        store.append(trip);
    }
    ProgressWindow& progress = window->progressWindow();
    int lookups = 0;
    bool cancellingDuringLookup = false;
    std::size_t tripsWhileCancelling = 0;
    int promptsWhileCancelling = -1;
    // The lookup replaces the address service: it counts calls and answers the same street each
    // time.
    window->tripsView().setAddressLookup([&](const GpsCoordinate&) {
        if (++lookups == 1) {
            // On the first lookup only, the cancel and every command that could start work run on
            // the window's thread; BlockingQueuedConnection makes the lookup, which runs off that
            // thread, wait until they are done.
            QMetaObject::invokeMethod(
                window.get(),
                [&] {
                    QTest::mouseClick(&widgetNamed<QPushButton>(progress, "CancelButton"), Qt::LeftButton);
                    cancellingDuringLookup =
                        progress.isVisible() && progress.state() == ProgressWindow::State::Cancelling;
                    // None of these may start while the refresh still runs.
                    widget<QAction>("dxBarButtonDownload").trigger();
                    widget<QPushButton>("SynchronizeButton").click();
                    widget<QPushButton>("RefreshGridAddressButton").click();
                    widget<QPushButton>("RefreshGridRangeButton").click();
                    widget<QAction>("Reset").trigger();
                    // Taken in the middle of the cancel, to show the commands neither changed the
                    // store nor prompted.
                    tripsWhileCancelling = store.count();
                    promptsWhileCancelling = static_cast<int>(prompter.calls().size());
                },
                Qt::BlockingQueuedConnection);
        }
        return std::string("Harbour Road");
    });
    // Run starts the refresh; the checks below run once it has returned.
    widget<QAction>("dxBarButtonRun").trigger();

    EXPECT_TRUE(cancellingDuringLookup);
    EXPECT_EQ(tripsWhileCancelling, 3u);
    EXPECT_EQ(promptsWhileCancelling, 0);
    EXPECT_EQ(lookups, 2) << "the trip under way is finished, the next one is not started";
    // One message, naming where the refresh stopped.
    EXPECT_EQ(prompter.texts(),
              QStringList{
                  "Address Refresh was canceled at trip 1. You can resume by pressing the Address Button."});
    // After the message the progress window is gone and no worker runs.
    EXPECT_FALSE(progress.isVisible());
    EXPECT_FALSE(progress.isBusy());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->synchronizeFlow().workerRunning());
}

// While the worker owns the connection, a plug event waits for its end; then the settings are read.
TEST_F(MainWindowTest, APlugEventDuringADownloadWaitsForTheWorker)
{
    // Slowed transfers make the download last long enough for the timer to act while the worker
    // runs; the latency is reset once the trigger returns.
    simLogger().setLatency(std::chrono::microseconds(300));
    int readsAtEvent = -1;
    int readsAtWorkerEnd = -1;
    // The arrival is injected while the worker owns the connection; the settings count must not
    // move at once.
    duringTheDownload([&] {
        readsAtEvent = settingsReads();
        monitor->injectArrival();
        EXPECT_EQ(settingsReads(), readsAtEvent);
    });
    // At workerEnded the count still equals the one at the event, and the final count is one
    // higher: the deferred read runs after the worker ends, and once.
    QObject::connect(&window->synchronizeFlow(), &SynchronizeFlow::workerEnded, window.get(),
                     [&] { readsAtWorkerEnd = settingsReads(); });
    widget<QAction>("dxBarButtonDownload").trigger();
    simLogger().setLatency(std::chrono::microseconds(0));

    ASSERT_GE(readsAtEvent, 1) << "the download read the settings first";
    EXPECT_EQ(readsAtWorkerEnd, readsAtEvent);
    EXPECT_EQ(settingsReads(), readsAtEvent + 1) << "the plug event read them once the worker had ended";
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(store.count(), static_cast<std::size_t>(expectedTrips));
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Connected"));
}

// A download empties the store before it reads another logger's data file: the trips grid lets its
// rows go with it, so a cancelled download never leaves rows that show (or export) the other
// logger's trips under the first one's numbers.
TEST_F(MainWindowTest, ACancelledDownloadOfAnotherLoggerLeavesNoRowOfTheFirst)
{
    // A first full download lists every trip of logger 13579.
    widget<QAction>("dxBarButtonDownload").trigger();
    const DetailTripsModel& model = window->tripsPage().model();
    ASSERT_EQ(model.recordCount(), static_cast<std::size_t>(expectedTrips));

    simLogger().detach();
    monitor->injectRemoval();
    // A second generated image with serial 24680 replaces the first on the bus, announced by
    // removal and arrival events.
    generateLogger(folder / "other.img", folder / "other.txt", 24680, 3);
    ASSERT_TRUE(simLogger().attach(folder / "other.img").ok());
    monitor->injectArrival();
    ASSERT_EQ(window->status().panelText(0), QStringLiteral("Connected"));

    // Cancelled once the other logger's first trips are in the store.
    simLogger().setLatency(std::chrono::microseconds(1000));
    // Cancels once the store holds at least two trips of the new logger, a condition that only
    // tells the new logger's trips apart because the store was emptied before they came in.
    duringTheDownload(
        [&] {
            QTest::mouseClick(&widgetNamed<QPushButton>(window->progressWindow(), "CancelButton"),
                              Qt::LeftButton);
        },
        [&] { return store.count() >= 2; });
    widget<QAction>("dxBarButtonDownload").trigger();
    simLogger().setLatency(std::chrono::microseconds(0));

    // One cancel message, the serial panel names the new logger, and the grid has dropped all rows
    // instead of showing the first logger's.
    EXPECT_EQ(prompter.texts(), QStringList{QString::fromLatin1(SynchronizeFlow::canceledMessage)});
    EXPECT_EQ(window->status().panelText(1), QStringLiteral("Serial No: 24680"));
    EXPECT_EQ(model.recordCount(), 0u);
    // Nothing to print, export or comment on, and the status line counts no trips it does not show.
    expectTripCommandsEnabled(false);
    EXPECT_TRUE(window->status().panelText(2).startsWith(
        QStringLiteral("The synchronization was canceled at block ")))
        << window->status().panelText(2).toStdString();

    // The trips read before the cancel are kept, and Run lists them.
    ASSERT_GE(store.count(), 2u);
    // Run rebuilds the grid from the store, so the rows come back and the trip commands with them.
    widget<QAction>("dxBarButtonRun").trigger();
    EXPECT_EQ(model.recordCount(), store.count());
    expectTripCommandsEnabled(true);
}

// With no logger, a data file the user opens is loaded alone: the status line counts its trips and
// says nothing of a logger, and the trips are listed.
TEST_F(MainWindowTest, ALocalDataFileShowsItsTripsAndNoWordOfALogger)
{
    // The first download writes 13579.dat to the app data folder; it is copied into a separate
    // folder for the open dialog to return.
    widget<QAction>("dxBarButtonDownload").trigger();
    const std::filesystem::path local = folder / "copy" / "13579.dat";
    std::filesystem::create_directories(local.parent_path());
    std::filesystem::copy_file(GetAppDataFolder() / "13579.dat", local);
    simLogger().detach();
    monitor->injectRemoval();
    ASSERT_EQ(window->status().panelText(0), QStringLiteral("Disconnected"));
    prompter.clear();

    // With the logger gone the download asks whether to open a local file; Yes and then the queued
    // file name answer the question and the file dialog, in that order.
    prompter.answerWarning(Prompter::Answer::Yes);
    prompter.answerOpenFile(QString::fromStdString(local.string()));
    widget<QAction>("dxBarButtonDownload").trigger();

    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("Device not connected."),
                                             QStringLiteral("Would you like to open a local data file?"),
                                             QStringLiteral("Select Kilvar Log Data File")}));
    // The status counts the file's trips, with no serial or logger wording.
    EXPECT_EQ(window->status().panelText(2), QStringLiteral("%1 trips loaded.").arg(expectedTrips));
    EXPECT_EQ(window->tripsPage().model().recordCount(), static_cast<std::size_t>(expectedTrips));
    expectTripCommandsEnabled(true);
}

// Pulling the logger out during a download stops the walk, whether the worker first sees the
// removal (it stops before its next sector) or its own read failing; the connection is closed and
// the status changed only once the worker has ended, and the user is told what happened.
enum class UnplugOrder { removalFirst, readFailureFirst };

class UnplugDuringDownloadTest : public MainWindowTest, public testing::WithParamInterface<UnplugOrder> {
protected:
    // Unplugs the logger and lets a read fail before the removal event arrives. Every transfer
    // counted after the unplug fails; the pause lets the worker get past its last sector, and
    // should it not, the removal is merely seen first, which must end the same way.
    static void unplugAndLetAReadFail()
    {
        simLogger().detach();
        // Waits until a transfer has been counted after the detach, giving up after ten seconds so
        // a stalled worker cannot hang the test.
        const int transfersAtUnplug = simLogger().counters().transfers();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (simLogger().counters().transfers() == transfersAtUnplug && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

TEST_P(UnplugDuringDownloadTest, StopsTheWalkAndClosesTheConnectionOnceTheWorkerHasEnded)
{
    // Slowed transfers keep the worker running when the first trip is stored.
    simLogger().setLatency(std::chrono::microseconds(300));
    bool openAfterEvent = false;
    bool openAtWorkerEnd = false;
    QString statusAtWorkerEnd;
    duringTheDownload(
        [&] {
            // With ReadFailureFirst the worker's read has failed before the removal event;
            // otherwise the event comes right after the detach.
            if (GetParam() == UnplugOrder::readFailureFirst)
                unplugAndLetAReadFail();
            else
                simLogger().detach();
            // Right after the event the connection must still be open, since it is closed only
            // once the worker ends.
            monitor->injectRemoval(true);
            openAfterEvent = window->state().connection.isOpen();
        },
        [&] { return store.count() >= 1; });
    // Still open and Connected at workerEnded, so closing and the Disconnected status come after
    // that signal.
    QObject::connect(&window->synchronizeFlow(), &SynchronizeFlow::workerEnded, window.get(), [&] {
        openAtWorkerEnd = window->state().connection.isOpen();
        statusAtWorkerEnd = window->status().panelText(0);
    });
    widget<QAction>("dxBarButtonDownload").trigger();

    EXPECT_TRUE(openAfterEvent);
    EXPECT_TRUE(openAtWorkerEnd);
    EXPECT_EQ(statusAtWorkerEnd, QStringLiteral("Connected"));
    ASSERT_TRUE(window->synchronizeFlow().lastOutcome());
    // The expected message is built from the outcome's count of added trips, which must equal the
    // store's count and be fewer than the logger's trips.
    const std::uint32_t kept = window->synchronizeFlow().lastOutcome()->tripsAdded;
    EXPECT_EQ(prompter.texts(), QStringList{SynchronizeFlow::loggerLostMessage(true, kept)});
    EXPECT_TRUE(prompter.texts().front().startsWith(
        QStringLiteral("The logger was unplugged during the download. %1 new ").arg(kept)));
    EXPECT_EQ(prompter.calls()[0].kind, ScriptedPrompter::Kind::Error);
    EXPECT_FALSE(window->state().connection.isOpen());
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Disconnected"));
    EXPECT_TRUE(window->activity().contains(QStringLiteral("Device disconected")));
    EXPECT_LT(store.count(), static_cast<std::size_t>(expectedTrips));
    EXPECT_EQ(store.count(), kept);
    // The trips kept are listed, and the status line tells where the walk stopped.
    EXPECT_EQ(window->tripsPage().model().recordCount(), store.count());
    EXPECT_NE(window->status().panelText(2).indexOf(QStringLiteral(" at block ")), -1)
        << window->status().panelText(2).toStdString();
    EXPECT_TRUE(window->isVisible());
}

// Names each instance after its order, so both show in the test list.
INSTANTIATE_TEST_SUITE_P(Orders, UnplugDuringDownloadTest,
                         testing::Values(UnplugOrder::removalFirst, UnplugOrder::readFailureFirst),
                         [](const testing::TestParamInfo<UnplugOrder>& info) {
                             return info.param == UnplugOrder::removalFirst ? "RemovalFirst" : "ReadFailureFirst";
                         });

}  // namespace
}  // namespace kilvar::test
