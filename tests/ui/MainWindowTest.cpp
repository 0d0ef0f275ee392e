#include "shell/ui/MainWindow.h"
#include "common/ui/ProgressWindow.h"
#include "device/ui/ActivityList.h"
#include "device/ui/MainState.h"
#include "device/ui/ManufacturingPage.h"
#include "device/ui/StatusBar.h"
#include "shell/ui/SidePanel.h"
#include "shell/ui/WelcomePage.h"
#include "sync/AppDataFolder.h"
#include "sync/DataFile.h"
#include "sync/DownloadManager.h"
#include "tests/ui/GeneratedLogger.h"
#include "tests/ui/UiFixture.h"
#include "views/ui/DetailTripsView.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace kilvar::test {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        simLogger().clearFaults();
        expectedTrips = generateLogger(folder / "logger.img", folder / "listing.txt", 13579, 7);
        ASSERT_TRUE(simLogger().attach(folder / "logger.img").ok());
        auto injected = std::make_unique<HotPlugMonitor>();
        monitor = injected.get();
        window = std::make_unique<MainWindow>(
            MainWindow::Options{&prompter, std::move(injected), &waiter, &store});
        // No geocoding service here: the address refresh after a download stops at its first lookup.
        window->tripsView().setAddressLookup([](const GpsCoordinate&) { return std::string("ERROR"); });
        window->show();
    }

    void TearDown() override
    {
        window.reset();
        simLogger().detach();
        unsetenv("XDG_DATA_HOME");
    }

    TempFolder folder;
    NoWaiter waiter;
    ScriptedPrompter prompter;
    DownloadManager store;
    HotPlugMonitor* monitor = nullptr;
    std::unique_ptr<MainWindow> window;
    int expectedTrips = 0;
};

TEST_F(MainWindowTest, StartsConnectedWithItsTitleAndTheWelcomePage)
{
    EXPECT_TRUE(window->windowTitle().startsWith(
        QStringLiteral("Kilvar Log  - helping millions track their miles  - 1.")));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(".1")));
    EXPECT_EQ(window->state().buildNumber, "1");
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Connected"));
    EXPECT_EQ(window->status().panelColour(0), StatusBar::lime);
    EXPECT_EQ(window->status().panelText(1), QStringLiteral("Serial No:"));
    EXPECT_EQ(window->pages_->currentWidget(), static_cast<QWidget*>(window->welcomePage_));
    EXPECT_FALSE(window->pages_->isTabVisible(window->pages_->indexOf(window->manufacturingPage_)))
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
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(store.count(), static_cast<std::size_t>(expectedTrips));
    EXPECT_EQ(readDataFile(GetAppDataFolder() / "13579.dat").trips.size(),
              static_cast<std::size_t>(expectedTrips));
    EXPECT_EQ(window->status().panelText(1), QStringLiteral("Serial No: 13579"));
    EXPECT_TRUE(window->state().tripsLoaded);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(window->downloadAction_->isEnabled());

    // Another USB device leaves: the logger still answers.
    monitor->injectRemoval();
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Connected"));

    simLogger().detach();
    monitor->injectRemoval();
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Disonnected"));
    EXPECT_EQ(window->status().panelColour(0), StatusBar::yellow);
    EXPECT_TRUE(window->activity().contains(QStringLiteral("Device disconected")));
    EXPECT_FALSE(window->state().connection.isOpen());

    ASSERT_TRUE(simLogger().attach(folder / "logger.img").ok());
    monitor->injectArrival();
    EXPECT_EQ(window->status().panelText(0), QStringLiteral("Connected"));
    EXPECT_EQ(window->status().panelColour(0), StatusBar::lime);
    EXPECT_TRUE(window->activity().contains(QStringLiteral("Device conected")));
}

struct CloseCase {
    const char* name;
    bool connected;
    bool settingsModified;
    bool settingsLoaded;
    bool exceptionDaysError;
    std::vector<Prompter::Answer> answers;
    std::vector<const char*> questions;
    bool closes;
    int fileWrites;  // of each preference file: 0 or 1
};

const char* const unsavedLoaded = "Settings were not saved. Would you like to save the new settings?";
const char* const unsavedNotLoaded =
    "Would you like the current settigns to overite the settings from device? "
    "Important: Answering YES will DELETE all device settings!!!";
const char* const exceptionErrors = "There are Days Exception Period Errors. Would you like to exit and "
                                    "loose the modified Day Exception Settings?";

class CloseTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, AsksAboutUnsavedSettingsAndWritesThePreferenceFiles)
{
    const CloseCase& c = GetParam();
    if (!c.connected)
        window->state().connection.close();
    window->state().settingsModified = c.settingsModified;
    window->state().settingsLoaded = c.settingsLoaded;
    window->state().exceptionDaysError = c.exceptionDaysError;
    window->state().serialText = "13579";
    int saves = 0;
    window->steps.saveConfiguration = [&] { ++saves; };
    for (const Prompter::Answer answer : c.answers)
        prompter.answerWarning(answer);

    EXPECT_EQ(window->close(), c.closes);
    EXPECT_EQ(window->isVisible(), !c.closes);
    QStringList questions;
    for (const char* question : c.questions)
        questions << QString::fromLatin1(question);
    EXPECT_EQ(prompter.texts(), questions);
    EXPECT_EQ(std::filesystem::exists(GetAppDataFolder() / "kilvar-log.prg"), c.fileWrites == 1);
    EXPECT_EQ(std::filesystem::exists(GetAppDataFolder() / "13579.cfg"), c.fileWrites == 1);
    const bool savedFirst =
        !c.answers.empty() && c.answers.front() == Prompter::Answer::Yes && c.settingsModified;
    EXPECT_EQ(saves, savedFirst ? 1 : 0);
}

using A = Prompter::Answer;
INSTANTIATE_TEST_SUITE_P(
    Closing, CloseTest,
    ::testing::Values(
        CloseCase{
            "UnsavedCancelKeepsTheWindow", true, true, true, false, {A::Cancel}, {unsavedLoaded}, false, 0},
        CloseCase{
            "UnsavedNoClosesWithoutFiles", true, true, false, false, {A::No}, {unsavedNotLoaded}, true, 0},
        CloseCase{"UnsavedYesSavesThenWrites", true, true, true, false, {A::Yes}, {unsavedLoaded}, true, 1},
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

TEST_F(MainWindowTest, CtrlTabSkipsTheHiddenPages)
{
    QTabWidget& pages = *window->pages_;
    QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.tabText(pages.currentIndex()), QStringLiteral("Detail Trips / Maps"));
    QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.currentWidget(), static_cast<QWidget*>(window->welcomePage_))
        << "neither the reports, the engineering page nor the manufacturing page without its marker file";
}

TEST_F(MainWindowTest, CarSettingsNeedTheLogger)
{
    window->state().connection.close();
    QTest::mouseClick(window->welcomePage_->findChild<QPushButton*>(QStringLiteral("CarSettingsButton")),
                      Qt::LeftButton);
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("You must be connected to a Kilvar GPS Module before you "
                                         "can change the Device Car Settings.")});
    EXPECT_FALSE(window->sidePanel().isOpen());

    ASSERT_TRUE(window->state().connection.open());
    QTest::mouseClick(window->welcomePage_->findChild<QPushButton*>(QStringLiteral("CarSettingsButton")),
                      Qt::LeftButton);
    EXPECT_TRUE(window->sidePanel().isOpen());
    EXPECT_EQ(window->sidePanel().width(), SidePanel::openWidth);
}

}  // namespace
}  // namespace kilvar::test
