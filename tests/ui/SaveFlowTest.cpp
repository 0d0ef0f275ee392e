/*
 * Drives saveConfigurationToDevice against a simulated logger, through a fixture that wires the
 * car, mile-tracking and odometer panels together as the main window does. Most tests call
 * readSample to load the logger with serial 3141, edit the shared state, call save, and then check
 * the outcome, the prompter's messages, the erase and write commands the simulator counted and the
 * bytes left in its sectors. The prompter and the simulator's records are cleared after the read,
 * so the checks see only what the save did. Write failures are injected with addFaults and
 * followed through the pending-save file kept in the app data folder.
 */
#include "device/ui/SaveFlow.h"
#include "common/AppDataFolder.h"
#include "device/ui/CarSettingsPanel.h"
#include "device/ui/ConfigurationEditorPanels.h"
#include "device/ui/MainState.h"
#include "device/ui/MileTrackingPanel.h"
#include "device/ui/ReadFlow.h"
#include "reports/ui/OdometerGrid.h"
#include "tests/ui/UiFixture.h"

#include <QTableView>

namespace kilvar::test {
namespace {

using Kind = ScriptedPrompter::Kind;
using A = Prompter::Answer;

// Command bytes the simulator counts; a save that leaves both counts at zero has not changed the
// logger's memory.
constexpr std::uint8_t eraseCommand = 0x27;
constexpr std::uint8_t writeCommand = 0x35;

const QString savedText = QStringLiteral("Settings were saved to device.");

// Builds a date in 2013; the optional is dereferenced without a check, so the arguments must form
// a real date.
DateTime day(int month, int dayOfMonth, int hour = 0)
{
    return *encodeDateTime(2013, month, dayOfMonth, hour);
}

class SaveFlowTest : public UiFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first, then the panels are shown as they are in the window.
        UiFixture::SetUp();
        carPanel.show();
        mileTracking.show();
    }

    // Reads a logger with the sample configuration (two cars, Monday 8:30 to 17:00 at -5 hours),
    // then forgets the traffic of the read. The sample's Tuesday starts at hour 30, which shows as
    // 23:00 and would fail the check; it becomes 8:00 to 17:00 here.
    void readSample()
    {
        openWithConfiguration(3141);
        ASSERT_EQ(readFromDevice(context), ReadOutcome::Loaded);
        // A row holds a leading value followed by start hour, start minute, end hour and end
        // minute; index 0 is Monday, 1 Tuesday and 4 Friday, as the messages below show.
        state.scheduleRows[1] = {0, 8, 0, 17, 0};
        showWhatWasRead();
        // Clearing prompts and command records here means every later expectation counts only the
        // save's own traffic.
        prompter.clear();
        simLogger().resetRecords();
    }

    // As the main window does after a read.
    void showWhatWasRead()
    {
        carPanel.refresh();
        mileTracking.refresh();
        odometerGrid.showRows();
    }

    // editors carries both panels so that the flow can see whether either of them is mid-edit.
    SaveOutcome save() { return saveConfigurationToDevice(context, editors); }

    bool loggerUntouched() const
    {
        const sim::SimCounters counters = simLogger().counters();
        // Reads are allowed; only erase or write commands count as touching the logger.
        return counters.commandsWith(eraseCommand) == 0 && counters.commandsWith(writeCommand) == 0;
    }

    std::vector<std::uint8_t> imageSector(int page, int sector) const
    {
        const std::optional<sim::SectorData> data =
            simLogger().sector({0, static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(sector)});
        // An absent sector gives an empty vector rather than a failure.
        return data ? std::vector<std::uint8_t>(data->begin(), data->end()) : std::vector<std::uint8_t>{};
    }

    // Members initialise in declaration order: the grid exists before carPanel, the connection is
    // made once carPanel exists, and editors needs both panels, so reordering these lines would
    // use objects not yet constructed.
    OdometerGrid odometerGrid{state.reportCarEndMiles};
    CarSettingsPanel carPanel{state, prompter, progress};
    // As the main window composes them: a saved car's list goes to the odometer grid.
    const QMetaObject::Connection gridFollowsSaves = QObject::connect(
        &carPanel, &CarSettingsPanel::carSaved, [this] { odometerGrid.writeOdometerGridRows(state.cars); });
    MileTrackingPanel mileTracking{state, prompter, progress};
    ConfigurationEditorPanels editors{carPanel, mileTracking};
};

TEST_F(SaveFlowTest, BeforeAnyReadNothingIsWritten)
{
    // The connection is open but nothing was read, so the save refuses with an error and writes
    // nothing.
    ASSERT_TRUE(state.connection.open());
    simLogger().resetRecords();
    EXPECT_EQ(save(), SaveOutcome::Refused);
    EXPECT_EQ(prompter.texts(Kind::Error),
              QStringList{QStringLiteral(
                  "Error: inconsistent settings data. Please first read the settings from the device !")});
    EXPECT_TRUE(loggerUntouched());
}

TEST_F(SaveFlowTest, SettingsNotReadInThisRunAskFirst)
{
    readSample();
    // Marks the settings as not read in this run while they are still present, which makes the
    // save ask before overwriting the logger.
    state.settingsLoaded = false;
    prompter.answerWarning(A::Cancel);
    EXPECT_EQ(save(), SaveOutcome::Refused);
    ASSERT_EQ(prompter.calls().size(), 1u);
    EXPECT_EQ(
        prompter.calls()[0].text,
        QStringLiteral("Would you like the current settigns to overite the settings from device? Answering "
                       "Yes will delete all device settings."));
    // The question offers only Yes and Cancel; Cancel refuses here, and the second attempt below
    // answers Yes and saves.
    EXPECT_EQ(prompter.calls()[0].buttons, Prompter::Question::YesCancel);
    EXPECT_TRUE(loggerUntouched());

    prompter.clear();
    prompter.answerWarning(A::Yes);
    EXPECT_EQ(save(), SaveOutcome::Saved);
    EXPECT_EQ(prompter.texts(Kind::Information), QStringList{savedText});
}

TEST_F(SaveFlowTest, WithoutCarsTheCarEditorStartsAdding)
{
    readSample();
    // With no cars left, the save refuses and also switches the car panel into adding a car.
    state.cars.clear();
    carPanel.refresh();
    EXPECT_EQ(save(), SaveOutcome::Refused);
    EXPECT_EQ(
        prompter.texts(Kind::Error),
        QStringList{QStringLiteral("Error: At least one car must be setup. Please add at least one car.")});
    EXPECT_TRUE(state.carAddMode);
    EXPECT_TRUE(carPanel.isEditing());
    EXPECT_TRUE(loggerUntouched());
}

TEST_F(SaveFlowTest, WhileACarIsEditedNothingIsWritten)
{
    readSample();
    // Puts the car panel into edit mode; the refusal is then a single warning with only an Ok
    // button.
    carPanel.editOrCancel();
    EXPECT_EQ(save(), SaveOutcome::Refused);
    ASSERT_EQ(prompter.calls().size(), 1u);
    EXPECT_EQ(prompter.calls()[0].kind, Kind::Warning);
    EXPECT_EQ(prompter.calls()[0].buttons, Prompter::Question::Ok);
    EXPECT_EQ(
        prompter.calls()[0].text,
        QStringLiteral("Unable to save. You are in car edit mode. Please save or cancel car editing first."));
    EXPECT_TRUE(loggerUntouched());
}

TEST_F(SaveFlowTest, AScheduleEndBeforeItsStartStopsTheSave)
{
    readSample();
    // Friday is set to start at 17:00 and end at 9:00, so the check refuses before any command
    // goes out.
    state.scheduleRows[4] = {1, 17, 0, 9, 0};
    EXPECT_EQ(save(), SaveOutcome::Refused);
    EXPECT_EQ(
        prompter.texts(Kind::Error),
        QStringList{QStringLiteral(
            "The Friday Work Schedule Start Time must be smaller than End Time. Please review settings.")});
    EXPECT_TRUE(loggerUntouched());
}

TEST_F(SaveFlowTest, InvalidExceptionDaysMarkTheErrorFocusTheRowAndWriteNothing)
{
    readSample();
    // The second row starts on the day the first ends; the error names record 2, counted from 1,
    // while the table's current row is 1, counted from 0.
    state.exceptionRows = {{day(3, 1), day(3, 5), ""}, {day(3, 5), day(3, 9), ""}};
    mileTracking.refresh();
    EXPECT_EQ(save(), SaveOutcome::Refused);
    EXPECT_TRUE(state.exceptionDaysError);
    EXPECT_EQ(mileTracking.exceptionTable()->currentIndex().row(), 1);
    ASSERT_EQ(prompter.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(
        prompter.texts(Kind::Error)[0].startsWith(QStringLiteral("Exception Days Error at Record 2: ")));
    EXPECT_TRUE(loggerUntouched());
}

TEST_F(SaveFlowTest, TheSelectedCarGoesFirstAndTheScheduleInGmt)
{
    readSample();
    // Adds a third car with id 7 and selects it at index 2; the cars sector then starts with it,
    // and the sample cars 1 and 2 follow, one every 64 bytes.
    state.cars.push_back(Car{7, "SAAB", "9-3", "", 5, 0});
    carPanel.refresh();
    carPanel.showCar(2);
    state.GMTOffsetSchedule = 4;  // -8 hours
    state.scheduleRows[0] = {1, 9, 0, 17, 0};
    // At -8 hours the holiday from 12/24 8:00 to 12/26 18:00 becomes 12/24 16:00 to 12/27 2:00 in
    // GMT, as the exception bytes below show.
    state.exceptionRows = {{day(12, 24, 8), day(12, 26, 18), "Holidays"}};
    state.settingsModified = true;

    EXPECT_EQ(save(), SaveOutcome::Saved);
    EXPECT_EQ(prompter.texts(), QStringList{savedText});
    EXPECT_FALSE(state.settingsModified);
    // Exactly one erase precedes the writes.
    EXPECT_EQ(simLogger().counters().commandsWith(eraseCommand), 1);

    const std::vector<std::uint8_t> settings = imageSector(0, 0);
    ASSERT_EQ(settings.size(), 512u);
    EXPECT_EQ(settings[7], 0xF8);
    // Monday 9:00 plus 8 hours is 17:00, and 17:00 plus 8 is 25:00, past midnight, so the day
    // splits into an entry from 17:00 to 23:59 and one from 0:00 to 1:00, five bytes each.
    EXPECT_EQ(std::vector<std::uint8_t>(settings.begin() + 31, settings.begin() + 41),
              (std::vector<std::uint8_t>{1, 17, 0, 23, 59, 1, 0, 0, 1, 0}))
        << "Monday 09:00 to 17:00 at -8 hours is entries 1 and 2";
    const std::vector<std::uint8_t> cars = imageSector(59, 0);
    EXPECT_EQ(cars[0], 7);
    EXPECT_EQ(cars[64], 1);
    EXPECT_EQ(cars[128], 2);
    // Each period is stored as month, day, hour and minute for the start, the same for the end,
    // then a 0: 8 + 8 = 16 on the 24th, and 18 + 8 = 26 rolls over to the 27th at 2.
    const std::vector<std::uint8_t> entries = imageSector(58, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(entries.begin(), entries.begin() + 9),
              (std::vector<std::uint8_t>{12, 24, 16, 0, 12, 27, 2, 0, 0}));
}

// One injected write failure: the fault string handed to the simulator, the first message
// expected, whether the pending-save file must still exist, whether the saved notice follows the
// error, and the outcome.
struct WriteFailure {
    const char* name;
    const char* fault;
    std::string error;  // "{pending}" stands for the pending save's path
    bool pendingKept;
    bool saidSaved;
    SaveOutcome outcome;
};

// Prints only the case name in gtest output.
void PrintTo(const WriteFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class SaveWriteFailureTest : public SaveFlowTest, public ::testing::WithParamInterface<WriteFailure> {};

// Tail of the message for the three cases in which the save had already erased the logger before
// the failure.
const std::string keptText =
    " Everything the save writes is kept in {pending}: press Save to try again. When the logger is found "
    "without its settings, Synchronize offers to finish the save, also after a restart.";

TEST_P(SaveWriteFailureTest, SaysWhatTheLoggerHoldsAndKeepsTheSettingsUnsaved)
{
    const WriteFailure& c = GetParam();
    readSample();
    // Cleared first, so the check at the end shows that the failure itself marks the settings as
    // modified.
    state.settingsModified = false;
    ASSERT_TRUE(simLogger().addFaults(c.fault).ok());
    EXPECT_EQ(save(), c.outcome);
    const std::filesystem::path pending = GetAppDataFolder() / "3141.pending-save";
    std::string error = c.error;
    // 9 is the length of "{pending}".
    if (const std::size_t at = error.find("{pending}"); at != std::string::npos)
        error.replace(at, 9, pending.string());
    QStringList expected{QString::fromStdString(error)};
    if (c.saidSaved)
        expected << savedText;
    EXPECT_EQ(prompter.texts(), expected);
    // Even when the saved notice follows, the first prompt is the error.
    EXPECT_EQ(prompter.calls()[0].kind, Kind::Error);
    EXPECT_EQ(std::filesystem::exists(pending), c.pendingKept);
    EXPECT_TRUE(state.settingsModified) << "closing asks about the settings again";
}

// Fault addresses follow the sector triple of imageSector: page 0 holds the settings, 59 the cars
// and 58 the exception days. An erase failure leaves the logger as it was and keeps no pending
// file; a settings failure keeps the pending file and never says saved; cars or exception days
// failing after the settings landed count as partly saved and also show the saved notice.
INSTANTIATE_TEST_SUITE_P(
    Writes, SaveWriteFailureTest,
    ::testing::Values(
        WriteFailure{"Erase", "erase-fails 0 0x11",
                     "There was an error saving the settings !\n\nThe logger reported error 0x11 and did not "
                     "finish the write or erase: try again; if the error stays, the logger's memory may be "
                     "worn and the logger needs service. The logger did not erase its settings, so nothing "
                     "was written: it holds its configuration as it was before the save.",
                     false, false, SaveOutcome::SettingsFailed},
        WriteFailure{"Settings", "write-fails 0/0/0 3",
                     "There was an error saving the settings !\n\nThe logger now holds no settings, no cars "
                     "and no exception days." +
                         keptText,
                     true, false, SaveOutcome::SettingsFailed},
        WriteFailure{"Cars", "write-fails 0/59/0 3",
                     "There was an error saving the cars.\n\nThe logger holds the new settings and exception "
                     "days, but not all of the cars." +
                         keptText,
                     true, true, SaveOutcome::PartlySaved},
        WriteFailure{"ExceptionDays", "write-fails 0/58/0 3",
                     "There was an error saving the exception days.\n\nThe logger holds the new settings and "
                     "cars, but not all of the exception days." +
                         keptText,
                     true, true, SaveOutcome::PartlySaved}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

TEST_F(SaveFlowTest, ALoggerUnpluggedBeforeTheSaveIsReported)
{
    readSample();
    // Closing the connection after the read makes the save fail with a not-connected error instead
    // of refusing.
    state.connection.close();
    EXPECT_EQ(save(), SaveOutcome::SettingsFailed);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Error: Device not connected.")});
}

TEST_F(SaveFlowTest, SavingAgainAfterAFailedSettingsWriteRestoresTheLogger)
{
    readSample();
    // The first save fails on the settings sector and keeps the pending file; the retry then
    // writes the settings and cars and removes that file.
    ASSERT_TRUE(simLogger().addFaults("write-fails 0/0/0 3 x1").ok());
    EXPECT_EQ(save(), SaveOutcome::SettingsFailed);
    EXPECT_EQ(imageSector(0, 0)[0], 0xFF);
    EXPECT_TRUE(std::filesystem::exists(GetAppDataFolder() / "3141.pending-save"));
    prompter.clear();
    EXPECT_EQ(save(), SaveOutcome::Saved);
    EXPECT_EQ(imageSector(0, 0)[0], 0xA5);
    EXPECT_EQ(imageSector(59, 0)[0], 1);
    EXPECT_FALSE(std::filesystem::exists(GetAppDataFolder() / "3141.pending-save"));
}

// A save that cannot first keep what it writes (here: the data folder is a file) does not start.
TEST_F(SaveFlowTest, WithoutItsPendingSaveTheSaveDoesNotTouchTheLogger)
{
    readSample();
    // Replaces the data folder with an empty file, so the pending save cannot be written and the
    // save must refuse before any erase.
    std::filesystem::remove_all(GetAppDataFolder());
    writeBytes(GetAppDataFolder(), "");
    EXPECT_EQ(save(), SaveOutcome::Refused);
    ASSERT_EQ(prompter.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(
        prompter.texts(Kind::Error)[0].startsWith(QStringLiteral("Nothing was written to the logger.")));
    EXPECT_TRUE(loggerUntouched());
    // Removes the file so that later tests get a usable data folder.
    std::filesystem::remove(GetAppDataFolder());
}

// A read that stopped at a damaged day, or days deleted, leave the table shorter than the logger's
// list: the save asks before it writes fewer.
TEST_F(SaveFlowTest, FewerExceptionDaysThanTheLoggerHoldsAreSavedOnlyWhenTheUserAgrees)
{
    readSample();
    // The sample logger holds one exception day; an empty table would drop it, so the save asks
    // first, with the erasing flag set on the question.
    state.exceptionRows.clear();
    prompter.answerWarning(A::Cancel);
    EXPECT_EQ(save(), SaveOutcome::Refused);
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral(
                  "The logger holds 1 exception days, but only 0 of them are here to be saved: saving "
                  "removes the others from the logger. Would you like to save anyway?")});
    EXPECT_TRUE(prompter.calls()[0].erasing);
    EXPECT_TRUE(loggerUntouched());

    prompter.clear();
    prompter.answerWarning(A::Yes);
    EXPECT_EQ(save(), SaveOutcome::Saved);
    // After Yes the logger holds no exception days, so the third save has nothing to ask and only
    // reports saved.
    EXPECT_EQ(imageSector(58, 0)[0], 0xFF) << "no exception days";
    prompter.clear();
    EXPECT_EQ(save(), SaveOutcome::Saved) << "the logger holds none now: nothing to ask";
    EXPECT_EQ(prompter.texts(), QStringList{savedText});
}

// The logger keeps no year: a period across the turn of the year would come back ending before it
// starts, and every later save would fail.
TEST_F(SaveFlowTest, AnExceptionDayTheLoggerCannotKeepStopsTheSave)
{
    readSample();
    // 12/30/2013 to 1/2/2014 spans two years; the logger keeps no year, so record 2 is refused and
    // its row, index 1, gets the focus.
    state.exceptionRows = {{day(3, 1), day(3, 5), ""},
                           {day(12, 30), *encodeDateTime(2014, 1, 2), "New Year"}};
    mileTracking.refresh();
    EXPECT_EQ(save(), SaveOutcome::Refused);
    EXPECT_TRUE(state.exceptionDaysError);
    EXPECT_EQ(mileTracking.exceptionTable()->currentIndex().row(), 1);
    ASSERT_EQ(prompter.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(prompter.texts(Kind::Error)[0].startsWith(
        QStringLiteral("Exception Days Error at Record 2: the period from ")));
    EXPECT_TRUE(prompter.texts(Kind::Error)[0].contains(QStringLiteral("crosses the turn of the year")));
    EXPECT_TRUE(loggerUntouched());
}

// A 29 February on the logger reads in a leap year and is saved back as it was.
TEST_F(SaveFlowTest, ALoggersTwentyNinthOfFebruaryIsSavedBackUnchanged)
{
    openWithConfiguration(3141);
    // Written straight to the logger before the read, so the save must reproduce exactly these
    // bytes.
    const std::vector<ExceptionInterval> stored{{2, 28, 20, 0, 2, 29, 23, 0, "Leap"},
                                                {3, 1, 6, 0, 3, 2, 0, 0, "After"}};
    ASSERT_EQ(state.connection.writeExceptions(stored), 0);
    ASSERT_EQ(readFromDevice(context), ReadOutcome::Loaded);
    state.scheduleRows[1] = {0, 8, 0, 17, 0};
    showWhatWasRead();
    // The read raises no prompt; if it does, the joined texts show which one.
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    ASSERT_EQ(state.exceptionRows.size(), 2u);
    // The stored end, 2/29 at 23:00, shifts by the sample's -5 hours to 18:00, 6:00 PM, and is
    // placed in 2012 because 2013 has no 29 February.
    EXPECT_EQ(formatStoredDateTime(state.exceptionRows[0].end), "2/29/2012 6:00:00 PM") << "2013 has none";
    const std::vector<std::uint8_t> before = imageSector(58, 0);

    EXPECT_EQ(save(), SaveOutcome::Saved);
    // Both the raw sector bytes and the intervals read back must match what was stored.
    EXPECT_EQ(imageSector(58, 0), before);
    std::vector<ExceptionInterval> back;
    ASSERT_EQ(state.connection.readExceptions(back), 0);
    EXPECT_EQ(back, stored);
}

TEST_F(SaveFlowTest, ALoggerPluggedInAfterTheReadMustBeTheOneRead)
{
    struct Case {
        const char* name;
        std::uint32_t pluggedSerial;
        SaveOutcome outcome;
        QStringList messages;
    };
    const Case cases[] = {
        {"the same logger again", 3141, SaveOutcome::Saved, {savedText}},
        {"another logger",
         2718,
         SaveOutcome::Refused,
         {QStringLiteral("The logger connected now (Serial No: 2718) is not the one whose settings were read "
                         "(Serial No: 3141). Nothing was written. Synchronize to read its settings, then "
                         "save again.")}},
    };
    // Each pass closes the connection the previous pass left open before reading, then swaps in a
    // logger with pluggedSerial.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.connection.close();
        readSample();
        state.connection.close();
        openWithConfiguration(c.pluggedSerial);
        simLogger().resetRecords();
        EXPECT_EQ(save(), c.outcome);
        EXPECT_EQ(prompter.texts(), c.messages);
        // The logger is untouched exactly when the save refuses: the same logger is written,
        // another one is not.
        EXPECT_EQ(loggerUntouched(), c.outcome == SaveOutcome::Refused);
        // Byte 1 of the settings sector holds the serial's low byte either way: 3141 & 0xFF = 69
        // and 2718 & 0xFF = 158.
        EXPECT_EQ(imageSector(0, 0).at(1), c.pluggedSerial & 0xFF) << "the logger keeps its serial number";
        prompter.clear();
    }
}

}  // namespace
}  // namespace kilvar::test
