// A save of the configuration interrupted in the main window, as a driver meets it: the logger
// unplugged or refusing a write in the middle of "Save", then Synchronize, closing and starting the
// program again. The logger always gets back the new configuration and its serial number.
#include "common/AppDataFolder.h"
#include "device/ui/CarSettingsPanel.h"
#include "device/ui/MainState.h"
#include "sync/DataFile.h"
#include "tests/ui/GeneratedLoggerWindow.h"

#include <QAction>

namespace kilvar::test {
namespace {

using A = Prompter::Answer;
using Kind = ScriptedPrompter::Kind;

const QString savedText = QStringLiteral("Settings were saved to device.");

class InterruptedSaveTest : public GeneratedLoggerWindowTest {
protected:
    void SetUp() override
    {
        expectedTrips = plugInGeneratedLogger();
        openWindow();
    }

    void openWindow()
    {
        auto injected = std::make_unique<HotPlugMonitor>();
        monitor = injected.get();
        showWindow(windowOptions(std::move(injected)));
    }

    // Closes the window as the user does, answering the question about unsaved settings.
    bool closeWindow(A answer)
    {
        prompter.answerWarning(answer);
        return window->close();
    }

    // The program started again: a window that has read nothing yet.
    void restart()
    {
        window.reset();
        prompter.clear();
        openWindow();
    }

    // Synchronize, then a new car chosen as the current one: the logger's configuration changes.
    void synchronizeAndAddACar()
    {
        window->synchronizeFlow().download();
        ASSERT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
        MainState& state = window->state();
        state.cars.push_back(Car{9, "SAAB", "9-3", "YS3FD49Y", 4321, 1});
        state.currentCar = static_cast<int>(state.cars.size()) - 1;
        state.settingsModified = true;
        window->showDeviceSettings();
        prompter.clear();
    }

    void save() { widget<QAction>("dxBarButtonSave").trigger(); }

    // The logger back on the bus after an unplug, as the hot-plug monitor reports it.
    void plugInAgain()
    {
        simLogger().clearFaults();
        ASSERT_TRUE(simLogger().attach(folder / "logger.img").ok());
        monitor->injectArrival();
        ASSERT_TRUE(window->state().connection.isOpen());
    }

    std::filesystem::path pendingSave() const { return GetAppDataFolder() / "13579.pending-save"; }

    // What the logger's flash holds: the serial number of a valid settings record (0 without one)
    // and the numbers of the cars of the first sector, in the logger's order.
    static std::pair<std::uint32_t, std::vector<std::uint8_t>> loggerHolds()
    {
        const auto settingsSector = simLogger().sector({0, 0, 0});
        const auto carSector = simLogger().sector({0, carsFirstPage, 0});
        EXPECT_TRUE(settingsSector && carSector);
        const BasicSettings settings = BasicSettings::fromBytes(
            std::span<const std::uint8_t, BasicSettings::size>(settingsSector->data(), BasicSettings::size));
        std::vector<std::uint8_t> ids;
        for (std::size_t slot = 0; slot < carsPerSector; ++slot) {
            const auto record = DeviceCarRecord::fromBytes(
                std::span(*carSector).subspan(slot * DeviceCarRecord::size).first<DeviceCarRecord::size>());
            const std::optional<Car> car = record.toCar();
            if (!car)
                break;
            ids.push_back(car->id);
        }
        return {settings.isValid() ? settings.serialNumber : 0, ids};
    }

    HotPlugMonitor* monitor = nullptr;
    int expectedTrips = 0;
};

const QString writeBackQuestion =
    QStringLiteral("The logger holds no settings: a save of its configuration may not have finished. The "
                   "settings in this window (Serial No: 13579) are not saved yet. Would you like to write "
                   "them to the logger now? Answering No keeps them here, and the logger is not read.");

// Unplugged right after the erase; a Synchronize keeps the window's settings; the window is closed
// and the program started again; its Synchronize finishes the save.
TEST_F(InterruptedSaveTest, ASaveInterruptedAfterTheEraseIsFinishedAfterASynchronizeAndARestart)
{
    synchronizeAndAddACar();
    ASSERT_TRUE(simLogger().addFaults("unplug-after 2").ok());
    save();
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.calls()[0].kind, Kind::Error);
    EXPECT_EQ(
        prompter.texts()[0],
        QStringLiteral("There was an error saving the settings !\n\nThe logger could not be read back, so "
                       "what it holds now is not known: it may have been unplugged. Everything the save "
                       "writes is kept in %1: press Save to try again. When the logger is found without its "
                       "settings, Synchronize offers to finish the save, also after a restart.")
            .arg(QString::fromStdString(pendingSave().string())));
    ASSERT_TRUE(std::filesystem::exists(pendingSave()));
    EXPECT_EQ(simLogger().sector({0, 0, 0}).value()[0], 0xFF) << "block 0 erased";

    plugInAgain();
    prompter.clear();
    prompter.answerWarning(A::No);
    window->synchronizeFlow().download();
    ASSERT_FALSE(prompter.texts().isEmpty());
    EXPECT_EQ(prompter.texts()[0], writeBackQuestion);
    EXPECT_EQ(window->state().cars.size(), 3u) << "the window's settings were not read over";
    EXPECT_TRUE(window->state().settingsModified);

    // Closing asks about the unsaved settings; No closes and leaves the pending save.
    prompter.clear();
    EXPECT_TRUE(closeWindow(A::No));
    EXPECT_TRUE(std::filesystem::exists(pendingSave()));

    restart();
    prompter.answerWarning(A::Yes);
    window->synchronizeFlow().download();
    ASSERT_GE(prompter.texts().size(), 2);
    EXPECT_EQ(prompter.texts()[0],
              QStringLiteral(
                  "Finish the interrupted save?\n\nThe logger holds no settings: a save of its configuration "
                  "was interrupted. Kilvar Log kept what that save writes: the settings of Serial No: 13579 "
                  "with 3 cars and 1 exception day. Would you like to write them to the logger now?"));
    EXPECT_EQ(prompter.texts()[1], savedText);
    EXPECT_EQ(prompter.texts().size(), 2) << prompter.texts().join('|').toStdString();
    EXPECT_FALSE(std::filesystem::exists(pendingSave()));

    EXPECT_EQ(loggerHolds(), (std::pair<std::uint32_t, std::vector<std::uint8_t>>{13579, {9, 1, 2}}))
        << "the new configuration, the chosen car first, and the serial number";
    EXPECT_EQ(window->state().serialText, "13579");
    ASSERT_EQ(window->state().cars.size(), 3u);
    EXPECT_EQ(window->state().cars[0].make, "SAAB");
    EXPECT_EQ(store.count(), static_cast<std::size_t>(expectedTrips))
        << "the trips still come into their file";
    EXPECT_EQ(readDataFile(GetAppDataFolder() / "13579.dat").trips.size(),
              static_cast<std::size_t>(expectedTrips));
}

// The same, answered Yes at once: the window writes its settings back before it reads.
TEST_F(InterruptedSaveTest, ASynchronizeWritesTheWindowsSettingsBackToAnErasedLogger)
{
    synchronizeAndAddACar();
    ASSERT_TRUE(simLogger().addFaults("write-fails 0/0/0 0x11 x1").ok());
    save();
    ASSERT_EQ(prompter.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(prompter.texts(Kind::Error)[0].contains(
        QStringLiteral("The logger now holds no settings, no cars and no exception days.")));

    prompter.clear();
    prompter.answerWarning(A::Yes);
    window->synchronizeFlow().download();
    EXPECT_EQ(prompter.texts(), (QStringList{writeBackQuestion, savedText}));
    EXPECT_EQ(loggerHolds(), (std::pair<std::uint32_t, std::vector<std::uint8_t>>{13579, {9, 1, 2}}));
    EXPECT_FALSE(std::filesystem::exists(pendingSave()));
    EXPECT_FALSE(window->state().settingsModified);
    EXPECT_EQ(store.count(), static_cast<std::size_t>(expectedTrips));
}

// Closing with unsaved settings: a save that fails keeps the window open with its message; the user
// may try again, or close again and keep the pending save.
TEST_F(InterruptedSaveTest, AFailedSaveOnClosingKeepsTheWindowOpen)
{
    synchronizeAndAddACar();
    ASSERT_TRUE(simLogger().addFaults("write-fails 0/0/0 0x11 x1").ok());
    EXPECT_FALSE(closeWindow(A::Yes));
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompter.texts().size(), 2);
    EXPECT_EQ(prompter.texts()[0],
              QStringLiteral("Settings were not saved. Would you like to save the new settings?"));
    EXPECT_TRUE(prompter.texts()[1].startsWith(QStringLiteral("There was an error saving the settings !")));
    EXPECT_TRUE(std::filesystem::exists(pendingSave()));

    prompter.clear();
    EXPECT_TRUE(closeWindow(A::Yes)) << "the second save succeeds";
    EXPECT_EQ(
        prompter.texts(),
        (QStringList{QStringLiteral("Settings were not saved. Would you like to save the new settings?"),
                     savedText}));
    EXPECT_FALSE(std::filesystem::exists(pendingSave()));
    EXPECT_EQ(loggerHolds(), (std::pair<std::uint32_t, std::vector<std::uint8_t>>{13579, {9, 1, 2}}));
}

// Unplugged before the erase reached the logger: it holds what it held, and the message says so.
TEST_F(InterruptedSaveTest, ASaveInterruptedBeforeTheEraseLeavesTheLoggerAsItWas)
{
    synchronizeAndAddACar();
    const auto before = loggerHolds();
    ASSERT_TRUE(simLogger().addFaults("unplug-after 0").ok());
    save();
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral(
                  "There was an error saving the settings !\n\nThe erase of its settings did not reach the "
                  "logger, so nothing was written: it holds its configuration as it was before the save.")});
    EXPECT_FALSE(std::filesystem::exists(pendingSave())) << "nothing to finish";
    plugInAgain();
    EXPECT_EQ(loggerHolds(), before);
    EXPECT_TRUE(window->state().settingsModified);
}

}  // namespace
}  // namespace kilvar::test
