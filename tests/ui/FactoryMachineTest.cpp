/*
 * Runs the main window as on a factory machine: the working directory is a temporary folder that
 * holds the manufacturing marker file, a logger is attached, and help documents come from the
 * source tree. The tests check that the manufacturing tab is visible and reachable by keyboard
 * while hidden pages are skipped, that each help command opens a new help window showing the
 * manufacturing tab, and that running the default template repeatedly numbers loggers from the
 * serial field and leaves each with a single default car. SetUp must finish writing the marker
 * before the window is built, because the window is created at the end of SetUp.
 */
#include "device/ManufacturingSettings.h"
#include "device/ui/MainState.h"
#include "device/ui/ManufacturingPage.h"
#include "help/ui/HelpWindow.h"
#include "shell/ui/MainWindow.h"
#include "sync/DownloadManager.h"
#include "tests/support/WorkingDirectory.h"
#include "tests/ui/UiFixture.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace kilvar::test {
namespace {

// The main window on a factory machine: started in a folder with the manufacturing marker file,
// with a logger on the bus and the help documents of the source tree.
class FactoryMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        std::filesystem::create_directories(folder / "Kilvar");
        // The marker is written into folder, which is also the working directory, since
        // workingDirectory is declared after folder and switches into it.
        writeBytes(folder / std::string(manufacturingMarker), "");
        simLogger().clearFaults();
        ASSERT_TRUE(simLogger().attach(folder / "logger.img").ok());
        window = std::make_unique<MainWindow>(
            MainWindow::Options{&prompter, std::make_unique<HotPlugMonitor>(), &waiter, &store});
        // Help documents are looked up under the source tree so the help command finds them
        // without an installation.
        window->setProgramFolder(KILVAR_SOURCE_DIR);
        window->show();
    }

    void TearDown() override
    {
        // Help windows are top-level and outlive the main window, so they are deleted here to keep
        // them out of the next test.
        for (QWidget* help : QApplication::topLevelWidgets())
            if (help->objectName() == QStringLiteral("TFormHelp"))
                delete help;
        // The window is destroyed before the logger is detached and the environment is restored.
        window.reset();
        simLogger().detach();
        unsetenv("XDG_DATA_HOME");
    }

    static QList<QWidget*> helpWindows()
    {
        QList<QWidget*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("TFormHelp") && window->isVisible())
                windows << window;
        return windows;
    }

    TempFolder folder;
    WorkingDirectory workingDirectory{folder.path()};
    NoWaiter waiter;
    ScriptedPrompter prompter;
    DownloadManager store;
    std::unique_ptr<MainWindow> window;
};

TEST_F(FactoryMachineTest, TheMarkerFileShowsTheManufacturingPage)
{
    auto& pages = widgetNamed<QTabWidget>(*window, "cxPageControl1");
    const int index = pages.indexOf(&window->manufacturingPage());
    EXPECT_TRUE(pages.isTabVisible(index));
    EXPECT_EQ(pages.tabText(index), QStringLiteral("Manufacture Settings"));
    EXPECT_EQ(window->manufacturingPage().objectName(), QStringLiteral("SettingsTab"));
}

TEST_F(FactoryMachineTest, CtrlTabReachesTheManufacturingPageButNoHiddenPage)
{
    auto& pages = widgetNamed<QTabWidget>(*window, "cxPageControl1");
    QStringList reached;
    // Each Ctrl+Tab press records the tab it lands on; none of the hidden pages may appear in the
    // list.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
        reached << pages.tabText(pages.currentIndex());
    }
    EXPECT_EQ(reached,
              (QStringList{QStringLiteral("Detail Trips / Maps"), QStringLiteral("Manufacture Settings"),
                           QStringLiteral("Settings / Synchronize")}));
}

TEST_F(FactoryMachineTest, EachHelpCommandOpensAnotherHelpWindowWithTheManufacturingPage)
{
    auto& help = widgetNamed<QAction>(*window, "dxBarButtonHelp");
    ASSERT_EQ(help.shortcut(), QKeySequence(QKeySequence::HelpContents));
    // Triggering twice must give two separate visible help windows and no prompts.
    help.trigger();
    help.trigger();
    EXPECT_TRUE(prompter.calls().empty());
    const QList<QWidget*> windows = helpWindows();
    ASSERT_EQ(windows.size(), 2);
    const auto* helpWindow = static_cast<HelpWindow*>(windows.front());
    EXPECT_EQ(helpWindow->pages()->currentIndex(), 0);
    // The last help tab is the manufacturing one, visible because of the marker.
    EXPECT_TRUE(helpWindow->pages()->isTabVisible(helpWindow->pages()->count() - 1));
}

TEST_F(FactoryMachineTest, EveryLoggerOfASeriesLeavesWithTheOneDefaultCar)
{
    ManufacturingPage& page = window->manufacturingPage();
    // With 7000 in the serial field, each run of the template gives the next serial: 7001, then
    // 7002.
    page.setFieldText(ManufacturingField::serialNumber, QStringLiteral("7000"));
    page.setTemplateSteps(TemplateSteps{false, false, true, true, true});
    auto* run = page.findChild<QPushButton*>(QStringLiteral("DefaultInitButton"));
    for (const std::uint32_t serial : {7001u, 7002u}) {
        QTest::mouseClick(run, Qt::LeftButton);
        BasicSettings settings;
        ASSERT_EQ(window->state().connection.readSettings(settings), result::success);
        EXPECT_EQ(settings.serialNumber, serial);
        std::vector<Car> cars;
        ASSERT_EQ(window->state().connection.readCars(cars), result::success);
        // Every run leaves exactly the one default car, however many runs came before.
        EXPECT_EQ(cars, (std::vector<Car>{Car{1, "CARMAKE1", "CARMODEL1", "", 0, 0}})) << serial;
    }
    EXPECT_FALSE(window->state().settingsModified);
    EXPECT_EQ(prompter.texts(),
              (QStringList{QStringLiteral("Template has been run. See log file for more information."),
                           QStringLiteral("Template has been run. See log file for more information.")}));
}

}  // namespace
}  // namespace kilvar::test
