// The configuration's whole road in the main window: a generated logger is read, a car is added,
// the schedule and the exception days are changed and saved, and a fresh window reads them back
// from the bytes the logger now holds.
#include "device/ui/MainState.h"
#include "device/ui/CarSettingsPanel.h"
#include "device/ui/ExceptionDaysModel.h"
#include "device/ui/MileTrackingPanel.h"
#include "device/ui/ReadFlow.h"
#include "device/ui/WorkScheduleModel.h"
#include "shell/ui/MainWindow.h"
#include "sync/DownloadManager.h"
#include "tests/ui/GeneratedLogger.h"
#include "tests/ui/UiFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTime>
#include <QToolButton>

namespace kilvar::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test gets its own data folder and a freshly generated logger with serial 20140 attached to
// the simulator, so sector contents checked later come only from what the test saved.
class ConfigurationRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // XDG_DATA_HOME is pointed at the temporary folder before any window exists, so the
        // program's data files are written there and nothing is shared between tests.
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        simLogger().clearFaults();
        // The trip count that generateLogger returns is not needed here; only the image it writes
        // is used.
        generateLogger(folder / "logger.img", folder / "listing.txt", 20140, 1);
        ASSERT_TRUE(simLogger().attach(folder / "logger.img").ok());
    }

    void TearDown() override
    {
        simLogger().detach();
        unsetenv("XDG_DATA_HOME");
    }

    // Each call builds a new window over the same prompter, waiter and store, which lets the
    // second window read back what the first one saved.
    std::unique_ptr<MainWindow> openWindow()
    {
        auto window = std::make_unique<MainWindow>(
            MainWindow::Options{&prompter, std::make_unique<HotPlugMonitor>(), &waiter, &store});
        window->show();
        return window;
    }

    // Page and number are narrowed to bytes for the simulator's sector address; a sector it cannot
    // give comes back as an empty vector, so the 512-byte size check fails instead of indexing
    // nothing.
    static Bytes sector(int page, int number)
    {
        const auto data =
            simLogger().sector({0, static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(number)});
        return data ? Bytes(data->begin(), data->end()) : Bytes{};
    }

    // There is no bounds check here: offset plus length must not exceed from.size().
    static Bytes bytes(const Bytes& from, std::size_t offset, std::size_t length)
    {
        return Bytes(from.begin() + static_cast<std::ptrdiff_t>(offset),
                     from.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }

    TempFolder folder;
    NoWaiter waiter;
    ScriptedPrompter prompter;
    DownloadManager store;
};

// A missing widget fails the test with its object name, but the null pointer is still returned to
// the caller.
template <typename Widget> Widget* child(QWidget& parent, const char* name)
{
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Dates are built in the current local year because the models are given QDates in that year
// below.
DateTime localDay(int month, int day, int hour = 0)
{
    return *encodeDateTime(localCurrentYear(), month, day, hour);
}

TEST_F(ConfigurationRoundTripTest, WhatIsSavedComesBackInAFreshWindow)
{
    std::unique_ptr<MainWindow> first = openWindow();
    ASSERT_EQ(readFromDevice(first->context()), ReadOutcome::Loaded);
    first->showDeviceSettings();
    ASSERT_EQ(first->state().cars.size(), 2u);
    ASSERT_EQ(first->state().exceptionRows.size(), 1u);
    // Prompts from the read are dropped so that the check after saving sees only the save message.
    prompter.clear();

    // A third car, typed into the car panel.
    QTest::mouseClick(&widgetNamed<QPushButton>(*first, "CarSettingsButton"), Qt::LeftButton);
    CarSettingsPanel& cars = first->carSettings();
    ASSERT_TRUE(cars.isVisible());
    QTest::mouseClick(child<QPushButton>(cars, "AddButton"), Qt::LeftButton);
    QTest::keyClicks(child<QLineEdit>(cars, "CarMakeEdit"), QStringLiteral("saab"));
    QTest::keyClicks(child<QLineEdit>(cars, "CarModelEdit"), QStringLiteral("9-3"));
    QTest::keyClicks(child<QLineEdit>(cars, "VinNoEdit"), QStringLiteral("YS3FD49Y"));
    QTest::keyClicks(child<QLineEdit>(cars, "MileageEdit"), QStringLiteral("4321"));
    // Index 1 is the unit that reads back as "Km" for this car at the end of the test.
    child<QComboBox>(cars, "ComboBoxMilesKm")->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>(cars, "SaveButton"), Qt::LeftButton);
    ASSERT_EQ(first->state().cars.size(), 3u);

    // Monday 09:00 to 17:00 in use; the exception day gets a longer end and a second period.
    MileTrackingPanel& tracking = first->mileTracking();
    QAbstractItemModel* schedule = tracking.scheduleTable()->model();
    ASSERT_TRUE(
        schedule->setData(schedule->index(0, WorkScheduleModel::Use), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(schedule->setData(schedule->index(0, WorkScheduleModel::Start), QTime(9, 0)));
    ASSERT_TRUE(schedule->setData(schedule->index(0, WorkScheduleModel::End), QTime(17, 0)));
    QAbstractItemModel* days = tracking.exceptionTable()->model();
    ASSERT_TRUE(
        days->setData(days->index(0, ExceptionDaysModel::EndDate), QDate(localCurrentYear(), 12, 28)));
    QTest::mouseClick(child<QToolButton>(tracking, "exceptionsAppend"), Qt::LeftButton);
    ASSERT_EQ(days->rowCount(), 2);
    // Row 0 now ends on 28 December, so the appended row starts on the 29th.
    EXPECT_EQ(first->state().exceptionRows[1].start, localDay(12, 29, 15))
        << "the day after the end before it";
    ASSERT_TRUE(
        days->setData(days->index(1, ExceptionDaysModel::StartDate), QDate(localCurrentYear(), 12, 30)));
    ASSERT_TRUE(
        days->setData(days->index(1, ExceptionDaysModel::EndDate), QDate(localCurrentYear(), 12, 31)));
    ASSERT_TRUE(
        days->setData(days->index(1, ExceptionDaysModel::Description), QStringLiteral("New Year, eve")));
    // Each edit above marks the settings as modified; saving must clear the flag again.
    EXPECT_TRUE(first->state().settingsModified);

    widgetNamed<QAction>(*first, "dxBarButtonSave").trigger();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Settings were saved to device.")});
    EXPECT_FALSE(first->state().settingsModified);
    const std::vector<Car> carsSaved = first->state().cars;
    const WorkWeek weekSaved = first->state().scheduleRows;
    const ExceptionDays daysSaved = first->state().exceptionRows;
    // The window is destroyed only after its state has been copied, and the sectors are read from
    // the simulator afterwards.
    first.reset();

    // What the logger holds, byte for byte where the user's values went.
    const Bytes settings = sector(0, 0);
    ASSERT_EQ(settings.size(), 512u);
    EXPECT_EQ(settings[0], 0xA5);
    EXPECT_EQ(bytes(settings, 1, 4), (Bytes{0xAC, 0x4E, 0x00, 0x00})) << "serial number 20140, little-endian";
    EXPECT_EQ(settings[7], 0xF8) << "-8 hours";
    EXPECT_EQ(bytes(settings, 19, 2), (Bytes{0x0B, 0x54})) << "the voltage threshold stays as it was";
    // Shifting 09:00 and 17:00 by 8 hours gives 17:00 and 01:00, which crosses midnight, so the
    // span is stored as two entries: one up to 23:59 and one from 00:00 to 01:00.
    EXPECT_EQ(bytes(settings, 26 + 5, 10), (Bytes{1, 17, 0, 23, 59, 1, 0, 0, 1, 0}))
        << "Monday 09:00 to 17:00 at -8 hours: entries 1 and 2";
    // The unshifted local times, 9:00 and 17:00, are kept here as well.
    EXPECT_EQ(bytes(settings, 106, 5), (Bytes{1, 9, 0, 17, 0}));
    // From byte 141 to the end of the sector (141 + 371 = 512) everything is zero.
    EXPECT_EQ(bytes(settings, 141, 371), Bytes(371, 0));
    const Bytes carSector = sector(59, 0);
    // Car records are 64 bytes each: the new car starts at byte 0, car 1 at 64 and car 2 at 128,
    // and a 0 at 192 ends the list.
    EXPECT_EQ(carSector[0], 3) << "the new car was selected, so it goes first";
    // The make typed as "saab" is stored in upper case and ends with a NUL.
    EXPECT_EQ(bytes(carSector, 1, 5), (Bytes{'S', 'A', 'A', 'B', 0}));
    EXPECT_EQ(bytes(carSector, 21, 4), (Bytes{'9', '-', '3', 0}));
    EXPECT_EQ(bytes(carSector, 42, 9), (Bytes{'Y', 'S', '3', 'F', 'D', '4', '9', 'Y', 0}));
    EXPECT_EQ(carSector[59], 1);
    // 4321 is 0x10E1.
    EXPECT_EQ(bytes(carSector, 60, 4), (Bytes{0x00, 0x00, 0x10, 0xE1})) << "4321, big-endian";
    EXPECT_EQ(carSector[64], 1);
    EXPECT_EQ(carSector[128], 2);
    EXPECT_EQ(carSector[129], 0x8A) << "Škoda in Windows-1252";
    EXPECT_EQ(carSector[192], 0) << "the list ends";
    // The end dates set above, 28, 30 and 31 December, show up as the month and day pairs 12/28,
    // 12/30 and 12/31.
    const Bytes entries = sector(58, 0);
    EXPECT_EQ(bytes(entries, 0, 8), (Bytes{12, 24, 13, 0, 12, 28, 23, 0}));
    EXPECT_EQ(bytes(entries, 8, 8), (Bytes{12, 30, 23, 0, 12, 31, 8, 0}));
    EXPECT_EQ(entries[16], 0);
    // Descriptions sit in 32-byte slots. std::begin and std::end of a string literal include its
    // terminating NUL, so 18 characters plus NUL make 19 bytes.
    const Bytes descriptions = sector(57, 0);
    EXPECT_EQ(bytes(descriptions, 0, 19),
              Bytes(std::begin("Christmas holidays"), std::end("Christmas holidays")));
    EXPECT_EQ(bytes(descriptions, 32, 14), Bytes(std::begin("New Year, eve"), std::end("New Year, eve")));

    // Prompts are cleared before the second window so that the next check proves the read-back
    // raised none.
    prompter.clear();
    std::unique_ptr<MainWindow> second = openWindow();
    ASSERT_EQ(readFromDevice(second->context()), ReadOutcome::Loaded);
    second->showDeviceSettings();
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    const MainState& read = second->state();
    // The read order follows the sector, so the car that was added third comes back first.
    EXPECT_EQ(read.cars, (std::vector{carsSaved[2], carsSaved[0], carsSaved[1]}));
    EXPECT_EQ(read.scheduleRows, weekSaved);
    EXPECT_EQ(read.exceptionRows, daysSaved);
    EXPECT_EQ(read.GMTOffsetSchedule, 4);
    // The car combo shows the number and the stored upper-case make.
    EXPECT_EQ(child<QComboBox>(second->carSettings(), "CurrentCar")->itemText(0), QStringLiteral("3. SAAB"));
    EXPECT_EQ(child<QLineEdit>(second->carSettings(), "CarMakeEdit")->text(), QStringLiteral("SAAB"));
    EXPECT_EQ(read.reportCarEndMiles[0].car, "3. SAAB");
    EXPECT_EQ(read.reportCarEndMiles[0].unit, "Km");
    EXPECT_EQ(second->mileTracking().exceptionTable()->model()->rowCount(), 2);
    EXPECT_EQ(second->mileTracking()
                  .exceptionTable()
                  ->model()
                  ->index(1, ExceptionDaysModel::Description)
                  .data()
                  .toString(),
              QStringLiteral("New Year, eve"));
}

}  // namespace
}  // namespace kilvar::test
