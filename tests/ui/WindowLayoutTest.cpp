// The main window as a user meets it: at its default and its smallest size, with the side panel
// open or closed, nothing is cut or scrolled out of view; its size and place, the trips page's
// split and the file dialogs' folders come back at the next start, brought onto the screen when
// the file says otherwise; the toolbar names its keys, and every finished task says what it did.
#include "shell/ui/MainWindow.h"

#include "common/AppDataFolder.h"
#include "device/ui/StatusBar.h"
#include "reports/ui/ReportSettingsPanel.h"
#include "shell/ui/AboutDialog.h"
#include "shell/ui/SidePanel.h"
#include "tests/support/LayoutChecks.h"
#include "tests/ui/GeneratedLoggerWindow.h"
#include "views/Geocoder.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace kilvar::test {
namespace {

class WindowLayoutTest : public GeneratedLoggerWindowTest {
protected:
    void SetUp() override
    {
        expectedTrips = plugInGeneratedLogger();
        std::filesystem::create_directories(GetAppDataFolder());
    }

    void start()
    {
        window.reset();
        showWindow(windowOptions());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void synchronize()
    {
        widget<QPushButton>("SynchronizeButton").click();
        ASSERT_EQ(store.count(), static_cast<std::size_t>(expectedTrips));
        QCoreApplication::processEvents();
    }

    void showPage(const char* name)
    {
        auto& pages = widget<QTabWidget>("cxPageControl1");
        pages.setCurrentWidget(&widget<QWidget>(name));
        QCoreApplication::processEvents();
    }

    QTableView& grid() { return widget<QTableView>("DetailTripMapTable"); }

    // The trips grid shows every column whole: no sideways scrolling.
    void expectGridFits(const char* where)
    {
        QCoreApplication::processEvents();
        EXPECT_EQ(grid().horizontalScrollBar()->maximum(), 0) << where;
        EXPECT_LE(grid().horizontalHeader()->length(), grid().viewport()->width()) << where;
    }

    std::string preferences() const { return readBytes(programPreferencesPath()); }

    int expectedTrips = 0;
};

TEST_F(WindowLayoutTest, TheGridFitsTheDefaultWindowWithTheSidePanelOpenOrNot)
{
    start();
    EXPECT_EQ(window->size(), QSize(1120, 720));
    synchronize();
    ASSERT_EQ(widget<QTabWidget>("cxPageControl1").currentWidget(), &window->tripsPage());
    expectGridFits("side panel closed");
    window->openSidePanel();
    expectGridFits("side panel open");
    window->sidePanel().expandOnly(SidePanel::Category::reportSettings);
    expectGridFits("report settings in view");
}

// At the smallest size every page and panel keeps its texts whole and its buttons apart: what
// does not fit scrolls.
TEST_F(WindowLayoutTest, NothingIsCutAtTheSmallestSize)
{
    start();
    synchronize();
    window->resize(MainWindow::minimumWindowSize);
    for (const char* page : {"WelcomeTab", "MapTab"}) {
        showPage(page);
        EXPECT_EQ(squeezedWidgets(*window), QStringList()) << page;
    }
    showPage("MapTab");
    for (const SidePanel::Category category :
         {SidePanel::Category::carSettings, SidePanel::Category::reportSettings}) {
        window->sidePanel().expandOnly(category);
        window->openSidePanel();
        QCoreApplication::processEvents();
        EXPECT_EQ(squeezedWidgets(*window), QStringList()) << static_cast<int>(category);
    }
    // The report's buttons stay below its odometer grid, not under it.
    const QWidget& odometer = widget<QWidget>("cxGridReportCarEndMilesTable");
    const QWidget& print = widget<QWidget>("cxPrintButton");
    EXPECT_GE(print.mapTo(window.get(), QPoint(0, 0)).y(),
              odometer.mapTo(window.get(), QPoint(0, odometer.height())).y());
}

// A damaged or foreign preference file may hold a place and a size no screen has: the window
// opens on the screen, at most as large as it, and the next save keeps what it shows.
TEST_F(WindowLayoutTest, AGeometryNoScreenCanShowIsBroughtOntoTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string cases[] = {
        "Left=-2147483648\r\nTop=-2147483648\r\nWidth=2147483647\r\nHeight=2147483647\r\n",
        "Left=0\r\nTop=0\r\nWidth=3840\r\nHeight=2160\r\n",
        "Left=2147483000\r\nTop=40\r\nWidth=900\r\nHeight=600\r\n",
    };
    for (const std::string& frame : cases) {
        writeBytes(programPreferencesPath(), "[Window]\r\n" + frame);
        start();
        const QRect shown = window->geometry();
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << frame;
        EXPECT_GE(shown.width(), MainWindow::minimumWindowSize.width()) << frame;
        ASSERT_TRUE(window->close());
        const std::string saved = preferences();
        EXPECT_NE(saved.find("Width=" + std::to_string(shown.width()) + "\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("Left=" + std::to_string(shown.left()) + "\r\n"), std::string::npos) << saved;
    }
}

// The preferences are saved when a synchronization starts, before the trips page was ever shown
// in that run: the split the user left is kept, and one too small for the grid is not taken.
TEST_F(WindowLayoutTest, TheTripsSplitComesBackAlsoWhenThePageWasNotShown)
{
    writeBytes(programPreferencesPath(), "[Window]\r\nTripsSplitter=400,170\r\n");
    start();
    ASSERT_TRUE(window->close());
    EXPECT_NE(preferences().find("TripsSplitter=400,170\r\n"), std::string::npos) << preferences();

    writeBytes(programPreferencesPath(), "[Window]\r\nTripsSplitter=13,13\r\n");
    start();
    synchronize();
    const std::vector<int> split = window->tripsPage().splitSizes();
    ASSERT_EQ(split.size(), 2u);
    EXPECT_GT(split[0], 13 * 10) << "the grid shows rows";
    EXPECT_GE(split[1], 120) << "and the map its picture";
}

// Export..., Save as PDF and the data file dialog start in the documents folder the first time,
// then where the user last saved or opened such a file, also after a restart.
TEST_F(WindowLayoutTest, ExportStartsInTheDocumentsThenInTheLastFolderAndSaysWhatItWrote)
{
    start();
    synchronize();
    const QString first = QString::fromStdString((folder / "first" / "trips.csv").string());
    std::filesystem::create_directories(folder / "first");
    prompter.answerSaveFile(first);
    widget<QPushButton>("SaveToCSVSpeedButton").click();
    ASSERT_EQ(prompter.calls().size(), 1u) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(prompter.calls()[0].dialog->folder, RecentFolders::documentsFolder());
    EXPECT_EQ(window->status().panelText(2),
              QStringLiteral("Exported %1 trips as CSV to %2").arg(expectedTrips).arg(first));

    prompter.answerSaveFile(std::nullopt);
    widget<QPushButton>("SaveToCSVSpeedButton").click();
    EXPECT_EQ(prompter.calls()[1].dialog->folder.toStdString(), (folder / "first").string());
    ASSERT_TRUE(window->close());
    start();
    prompter.answerSaveFile(std::nullopt);
    synchronize();
    widget<QPushButton>("SaveToCSVSpeedButton").click();
    EXPECT_EQ(prompter.calls().back().dialog->folder.toStdString(), (folder / "first").string());
    EXPECT_NE(preferences().find("[Folders]\r\nExport=" + (folder / "first").string() + "\r\n"),
              std::string::npos)
        << preferences();
}

TEST_F(WindowLayoutTest, ToolbarHintsNameTheirKeys)
{
    start();
    const std::pair<const char*, const char*> hints[] = {
        {"dxBarButtonDownload", "Download Data From Device / Synchronize (F5)"},
        {"WholeLogButton", "Download the whole log again (Shift+F5)"},
        {"dxBarButtonHelp", "Help (F1)"},
        {"dxBarButtonStop", "Print Report... (Ctrl+P)"},
    };
    for (const auto& [action, hint] : hints)
        EXPECT_EQ(widget<QAction>(action).toolTip(), QString::fromLatin1(hint));
}

// "About Kilvar Log": what runs, under which licence, and where its files are, with a button that
// opens that folder; a folder that cannot be opened is told.
TEST_F(WindowLayoutTest, AboutNamesTheVersionQtAndTheDataFolder)
{
    QList<QUrl> opened;
    bool opens = true;
    AboutDialog about(prompter, nullptr, [&](const QUrl& url) {
        opened << url;
        return opens;
    });
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Kilvar Log"));
    const auto text = [&about](const char* name) { return widgetNamed<QLabel>(about, name).text(); };
    EXPECT_TRUE(text("aboutVersion").startsWith(QStringLiteral("Version 1.0.0.1, build 1.")))
        << text("aboutVersion").toStdString();
    EXPECT_TRUE(text("aboutQt").startsWith(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())));
    EXPECT_TRUE(text("aboutLicence").contains(QStringLiteral("GNU Lesser General Public License")));
    EXPECT_EQ(text("aboutDataFolder").toStdString(), GetAppDataFolder().string());

    widgetNamed<QPushButton>(about, "openDataFolderButton").click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(GetAppDataFolder().string())));
    EXPECT_TRUE(prompter.calls().empty());

    opens = false;
    widgetNamed<QPushButton>(about, "openDataFolderButton").click();
    EXPECT_EQ(
        prompter.texts(),
        QStringList{QStringLiteral("The data folder %1 could not be opened. Open it in your file manager.")
                        .arg(QString::fromStdString(GetAppDataFolder().string()))});
}

}  // namespace
}  // namespace kilvar::test
