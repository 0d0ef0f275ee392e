/*
 * Exercises readFromDevice against a simulated logger through UiFixture's DeviceContext. Each test
 * checks the ReadOutcome along with the prompts shown, the status bar panels, the activity list
 * and the MainState the read fills. The fixture's state, prompter, activity list, status bar,
 * progress window and waiter are all shared by the read. Tests set the logger up with
 * openWithConfiguration or by erasing its settings block, and inject faults to reach failing
 * paths. The last tests cover a logger erased by an unfinished save, where unsaved window settings
 * or a pending-save file are offered for writing back before the logger is read.
 */
#include "device/ui/ReadFlow.h"
#include "common/AppDataFolder.h"
#include "device/PendingSave.h"
#include "device/ui/CarSettingsPanel.h"
#include "device/ui/ConfigurationEditorPanels.h"
#include "device/ui/MileTrackingPanel.h"
#include "sync/DataFileLock.h"
#include "sync/ui/OneTimeBackup.h"
#include "tests/ui/UiFixture.h"

namespace kilvar::test {
namespace {

using Kind = ScriptedPrompter::Kind;

using ReadFlowTest = UiFixture;

// As the synchronization reads: the data file's one-time backup once the serial number is known.
ReadOutcome readWithBackup(DeviceContext& context)
{
    // The callback is handed to readFromDevice, which runs it once the serial number is known, so
    // the backup is taken for that logger.
    return readFromDevice(context, [&context] { takeOneTimeBackup(context); });
}

TEST_F(ReadFlowTest, WithoutALoggerSaysSoAndResetsTheStatus)
{
    // A stale serial text, to show that the failed read puts the panel back to the bare label.
    status.setSerialText(QStringLiteral("Serial No: 12"));
    EXPECT_EQ(readFromDevice(context), ReadOutcome::NotConnected);
    EXPECT_EQ(prompter.texts(Kind::Information), QStringList{QStringLiteral("Device not connected.")});
    EXPECT_EQ(status.panelText(0), QStringLiteral("Disconnected"));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Serial No:"));
}

TEST_F(ReadFlowTest, LoadsSettingsCarsScheduleAndExceptionDays)
{
    openWithConfiguration(24681);
    // Cleared so the read does not first ask whether to overwrite modified settings.
    state.settingsModified = false;

    EXPECT_EQ(readWithBackup(context), ReadOutcome::Loaded);
    // On failure, prints every prompt text joined by a bar.
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(status.panelText(0), QStringLiteral("Connected"));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Serial No: 24681"));
    EXPECT_EQ(state.serialText, "24681");
    // All three offsets take the one value read from the logger.
    EXPECT_EQ(state.GMTOffsetSchedule, 7);
    EXPECT_EQ(state.GMTOffsetGrid, 7);
    EXPECT_EQ(state.GMTOffsetReport, 7);
    EXPECT_TRUE(state.noPersonal);

    ASSERT_EQ(state.cars.size(), 2u);
    EXPECT_EQ(state.currentCar, 0);
    EXPECT_EQ(state.reportCarEndMiles[0].car, "1. FORD");
    EXPECT_EQ(state.reportCarEndMiles[0].unit, "Mile");
    EXPECT_EQ(state.reportCarEndMiles[1].car, "2. VOLVO");
    EXPECT_EQ(state.reportCarEndMiles[1].unit, "Km");
    // The end-mile list has 15 rows although two cars were read, so its size is not the car count.
    EXPECT_EQ(state.reportCarEndMiles.size(), 15u);
    EXPECT_EQ(activity.lines(), QStringList{QStringLiteral("Success reading cars")});

    EXPECT_EQ(state.scheduleRows[0], (ScheduleEntry{1, 8, 30, 17, 0}));
    EXPECT_EQ(state.scheduleRows[1], (ScheduleEntry{0, 23, 0, 17, 0}))
        << "an hour above 23 shows as 23, unticked";

    ASSERT_EQ(state.exceptionRows.size(), 1u);
    EXPECT_EQ(state.exceptionRows[0].description, "Holidays");
    EXPECT_EQ(formatStoredDateTime(state.exceptionRows[0].start), "12/24/2013 8:00:00 AM");

    EXPECT_TRUE(state.settingsLoaded);
    EXPECT_FALSE(state.settingsModified);
    // The backup file is named after the serial number read.
    EXPECT_TRUE(std::filesystem::exists(GetAppDataFolder() / "24681.cfg")) << "the one-time backup ran";
}

// The first read that finds the logger's data file without a backup copies it; the file stays
// where it is, to be continued.
TEST_F(ReadFlowTest, TheFirstReadCopiesTheDataFileToItsBackup)
{
    openWithConfiguration(24681);
    const std::filesystem::path dataFile = GetAppDataFolder() / "24681.dat";
    // One trip record in the logger's data file, ending in CR LF.
    writeBytes(dataFile, "1,1,2,3/4/2013,3/4/2013,1,Main St,,0,0,0,0,0,0,0,0,1,2\r\n");

    EXPECT_EQ(readWithBackup(context), ReadOutcome::Loaded);

    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    // The backup sits beside the data file with .BAK appended, byte for byte the same.
    EXPECT_EQ(readBytes(dataFile.string() + ".BAK"), readBytes(dataFile));
    EXPECT_EQ(readBytes(dataFile), "1,1,2,3/4/2013,3/4/2013,1,Main St,,0,0,0,0,0,0,0,0,1,2\r\n");
    EXPECT_EQ(state.connectedLogger()->serialNumber, 24681u);

    // A backup that cannot be made (here: another program holds the file) is said, and the data
    // file stays as it is.
    std::filesystem::remove(dataFile.string() + ".BAK");
    // The lock lives to the end of the test, so the next read runs while the data file is held.
    const DataFileLock other = DataFileLock::acquire(dataFile, DataFileLock::Missing::fail, waiter);
    // A backup that fails still lets the read load.
    EXPECT_EQ(readWithBackup(context), ReadOutcome::Loaded);
    EXPECT_EQ(prompter.texts(Kind::Error),
              QStringList{QStringLiteral("Error: Unable to rename local data file.")});
    EXPECT_FALSE(std::filesystem::exists(dataFile.string() + ".BAK"));
    EXPECT_EQ(readBytes(dataFile), "1,1,2,3/4/2013,3/4/2013,1,Main St,,0,0,0,0,0,0,0,0,1,2\r\n");
}

TEST_F(ReadFlowTest, ModifiedSettingsAreKeptWhenTheUserSaysNo)
{
    openWithConfiguration(5);
    // Unsaved changes make the read ask first, and No ends it before anything is read.
    state.settingsModified = true;
    prompter.answerWarning(Prompter::Answer::No);
    EXPECT_EQ(readFromDevice(context), ReadOutcome::Declined);
    EXPECT_EQ(
        prompter.texts(),
        QStringList{QStringLiteral("Would you like the current settigns to overite the settings from device? "
                                   "Answering Yes will delete all device settings.")});
    EXPECT_TRUE(state.settingsModified);
    // No cars were loaded, since the read stopped at the question.
    EXPECT_TRUE(state.cars.empty());
}

TEST_F(ReadFlowTest, ALoggerWithoutCarsWarnsInTheListAndAMessage)
{
    openWithConfiguration(5);
    // The injected fault leaves the logger with no cars to read.
    ASSERT_TRUE(simLogger().addFaults("bad-data 0/59/0").ok());
    EXPECT_EQ(readFromDevice(context), ReadOutcome::Loaded);
    const QString warning = QStringLiteral("Warning: No cars are setup in device.");
    EXPECT_EQ(prompter.texts(Kind::Error), QStringList{warning});
    EXPECT_EQ(activity.lines(), QStringList{warning});
    // With no car read, no car is selected.
    EXPECT_EQ(state.currentCar, -1);
}

TEST_F(ReadFlowTest, AStoredExceptionDayThatIsNoDateEndsTheReadWithTheCarsShown)
{
    openWithConfiguration(5);
    // Stores an exception whose fields make no date; the write itself succeeds.
    ASSERT_EQ(state.connection.writeExceptions({ExceptionInterval{2, 30, 0, 0, 3, 1, 0, 0, "No day"}}), 0);
    EXPECT_EQ(readFromDevice(context), ReadOutcome::ReadFailed);
    EXPECT_EQ(prompter.texts(Kind::Error), QStringList{QStringLiteral("Invalid argument to date encode")});
    EXPECT_EQ(state.cars.size(), 2u) << "the cars read before it stay, for the editors to show";
    EXPECT_FALSE(state.settingsLoaded);
}

TEST_F(ReadFlowTest, ARecordStillInvalidOnTheSecondReadIsReported)
{
    // Opened without a configuration, then its settings block is erased.
    ASSERT_TRUE(state.connection.open());
    ASSERT_EQ(state.connection.eraseSettingsBlock(), 0);
    // The read tries again after a wait, but the record stays erased, so the outcome is
    // NoSettings.
    EXPECT_EQ(readFromDevice(context), ReadOutcome::NoSettings);
    EXPECT_EQ(prompter.texts(Kind::Error),
              QStringList{QStringLiteral("The device has no settings. Please contact the manufacturing.")});
    EXPECT_FALSE(state.settingsLoaded);
}

// The logger may still be writing its record when it is first read.
class SecondReadWaiter final : public Waiter {
public:
    explicit SecondReadWaiter(DeviceConnection& connection) : connection_(connection) {}
    // Each wait records its length and then writes a sample configuration with serial 99, so the
    // retry after it finds a valid record.
    void wait(std::chrono::milliseconds duration) override
    {
        waits.push_back(duration);
        writeSampleConfiguration(connection_, 99);
    }
    std::vector<std::chrono::milliseconds> waits;

private:
    DeviceConnection& connection_;
};

TEST_F(ReadFlowTest, ARecordValidOnTheSecondReadIsLoaded)
{
    ASSERT_TRUE(state.connection.open());
    ASSERT_EQ(state.connection.eraseSettingsBlock(), 0);
    SecondReadWaiter secondRead(state.connection);
    // A context like the fixture's, with this waiter in place.
    DeviceContext waiting{state, prompter, activity, status, progress, secondRead, [] { return 2013; }};
    EXPECT_EQ(readFromDevice(waiting), ReadOutcome::Loaded);
    // Exactly one wait, of one second, before the second read.
    EXPECT_EQ(secondRead.waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
    EXPECT_EQ(state.serialText, "99");
    EXPECT_EQ(state.cars.size(), 2u);
    EXPECT_TRUE(state.settingsLoaded);
}

TEST_F(ReadFlowTest, AFailedReadIsReported)
{
    ASSERT_TRUE(state.connection.open());
    // The injected fault cuts the logger's replies short, so the settings read fails.
    ASSERT_TRUE(simLogger().addFaults("short-reply x40").ok());
    EXPECT_EQ(readFromDevice(context), ReadOutcome::ReadFailed);
    EXPECT_EQ(prompter.texts(Kind::Error),
              QStringList{QStringLiteral("Unable to read the settings. Please contact the manufacturing.")});
}

// A save erased the logger and did not finish: the window's settings are not read over without a
// word, and may be written back instead.
TEST_F(ReadFlowTest, AnErasedLoggerIsNotReadOverTheWindowsUnsavedSettings)
{
    openWithConfiguration(24681);
    // A first read fills the window with the logger's settings and cars.
    ASSERT_EQ(readFromDevice(context), ReadOutcome::Loaded);
    state.cars.push_back(Car{3, "SAAB", "9-3", "", 5, 0});
    state.scheduleRows[1] = {0, 8, 0, 17, 0};
    state.settingsModified = true;
    // Erased after the window's changes, as an interrupted save would leave it.
    ASSERT_EQ(state.connection.eraseSettingsBlock(), 0);
    // Drops the first read's prompts so only this read's are compared.
    prompter.clear();

    const QString question = QStringLiteral(
        "The logger holds no settings: a save of its configuration may not have finished. The settings in "
        "this window (Serial No: 24681) are not saved yet. Would you like to write them to the logger now? "
        "Answering No keeps them here, and the logger is not read.");
    prompter.answerWarning(Prompter::Answer::No);
    EXPECT_EQ(readFromDevice(context), ReadOutcome::Declined);
    EXPECT_EQ(prompter.texts(), QStringList{question});
    EXPECT_EQ(state.cars.size(), 3u) << "the window keeps what it holds";
    EXPECT_TRUE(state.settings.isValid());
    EXPECT_TRUE(state.settingsModified);

    // Yes writes them back through the save, then reads what the logger holds.
    MileTrackingPanel mileTracking{state, prompter, progress};
    CarSettingsPanel carPanel{state, prompter, progress};
    carPanel.refresh();
    mileTracking.refresh();
    ConfigurationEditorPanels editors{carPanel, mileTracking};
    context.editors = &editors;
    prompter.clear();
    prompter.answerWarning(Prompter::Answer::Yes);
    EXPECT_EQ(readFromDevice(context), ReadOutcome::Loaded);
    // The question, then the save's confirmation.
    EXPECT_EQ(prompter.texts(), (QStringList{question, QStringLiteral("Settings were saved to device.")}));
    EXPECT_EQ(state.serialText, "24681");
    ASSERT_EQ(state.cars.size(), 3u);
    EXPECT_EQ(state.cars[2].make, "SAAB");
    // The read after the save leaves nothing unsaved.
    EXPECT_FALSE(state.settingsModified);
}

// After a restart the window holds nothing: the pending save that the interrupted save left is
// offered, saying what it writes and for which serial number.
TEST_F(ReadFlowTest, AnErasedLoggerIsOfferedTheInterruptedSave)
{
    openWithConfiguration(24681);
    // The logger's own settings, so the pending save differs from them in its offset and cars.
    BasicSettings settings;
    ASSERT_EQ(state.connection.readSettings(settings), 0);
    DeviceConfiguration pending{settings, {Car{7, "SAAB", "9-3", "", 5, 1}}, {}};
    pending.settings.gmtOffset = 2;
    // The pending-save file is named after the serial number, in the app data folder.
    ASSERT_TRUE(writePendingSave(GetAppDataFolder() / "24681.pending-save", pending).ok());
    ASSERT_EQ(state.connection.eraseSettingsBlock(), 0);

    const QString question = QStringLiteral(
        "Finish the interrupted save?\n\nThe logger holds no settings: a save of its configuration was "
        "interrupted. Kilvar Log kept what that save writes: the settings of Serial No: 24681 with 1 car and "
        "0 exception days. Would you like to write them to the logger now?");
    prompter.answerWarning(Prompter::Answer::No);
    // Declining falls through to the usual no-settings message, and the file is kept.
    EXPECT_EQ(readFromDevice(context), ReadOutcome::NoSettings);
    EXPECT_EQ(prompter.texts(),
              (QStringList{question,
                           QStringLiteral("The device has no settings. Please contact the manufacturing.")}));
    EXPECT_TRUE(std::filesystem::exists(GetAppDataFolder() / "24681.pending-save"));

    prompter.clear();
    prompter.answerWarning(Prompter::Answer::Yes);
    EXPECT_EQ(readFromDevice(context), ReadOutcome::Loaded);
    EXPECT_EQ(prompter.texts(), (QStringList{question, QStringLiteral("Settings were saved to device.")}));
    EXPECT_EQ(state.serialText, "24681");
    // Differs from the 7 of the sample configuration because the written settings carry the
    // pending save's offset.
    EXPECT_EQ(state.GMTOffsetSchedule, 14);
    EXPECT_EQ(state.cars, pending.cars);
    // A finished save removes the pending-save file.
    EXPECT_FALSE(std::filesystem::exists(GetAppDataFolder() / "24681.pending-save"));

    // Without a pending save nothing is offered.
    ASSERT_EQ(state.connection.eraseSettingsBlock(), 0);
    prompter.clear();
    EXPECT_EQ(readFromDevice(context), ReadOutcome::NoSettings);
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("The device has no settings. Please contact the manufacturing.")});
}

}  // namespace
}  // namespace kilvar::test
