#include "device/ui/SaveFlow.h"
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

constexpr std::uint8_t eraseCommand = 0x27;
constexpr std::uint8_t writeCommand = 0x35;

const QString savedText = QStringLiteral("Settings were saved to device.");

DateTime day(int month, int dayOfMonth, int hour = 0)
{
    return *encodeDateTime(2013, month, dayOfMonth, hour);
}

class SaveFlowTest : public UiFixture {
protected:
    void SetUp() override
    {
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
        state.scheduleRows[1] = {0, 8, 0, 17, 0};
        showWhatWasRead();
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

    SaveOutcome save() { return saveConfigurationToDevice(context, editors); }

    bool loggerUntouched() const
    {
        const sim::SimCounters counters = simLogger().counters();
        return counters.commandsWith(eraseCommand) == 0 && counters.commandsWith(writeCommand) == 0;
    }

    std::vector<std::uint8_t> imageSector(int page, int sector) const
    {
        const std::optional<sim::SectorData> data =
            simLogger().sector({0, static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(sector)});
        return data ? std::vector<std::uint8_t>(data->begin(), data->end()) : std::vector<std::uint8_t>{};
    }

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
    state.settingsLoaded = false;
    prompter.answerWarning(A::Cancel);
    EXPECT_EQ(save(), SaveOutcome::Refused);
    ASSERT_EQ(prompter.calls().size(), 1u);
    EXPECT_EQ(
        prompter.calls()[0].text,
        QStringLiteral("Would you like the current settigns to overite the settings from device? Answering "
                       "Yes will delete all device settings."));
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
    state.cars.push_back(Car{7, "SAAB", "9-3", "", 5, 0});
    carPanel.refresh();
    carPanel.showCar(2);
    state.GMTOffsetSchedule = 4;  // -8 hours
    state.scheduleRows[0] = {1, 9, 0, 17, 0};
    state.exceptionRows = {{day(12, 24, 8), day(12, 26, 18), "Holidays"}};
    state.settingsModified = true;

    EXPECT_EQ(save(), SaveOutcome::Saved);
    EXPECT_EQ(prompter.texts(), QStringList{savedText});
    EXPECT_FALSE(state.settingsModified);
    EXPECT_EQ(simLogger().counters().commandsWith(eraseCommand), 1);

    const std::vector<std::uint8_t> settings = imageSector(0, 0);
    ASSERT_EQ(settings.size(), 512u);
    EXPECT_EQ(settings[7], 0xF8);
    EXPECT_EQ(std::vector<std::uint8_t>(settings.begin() + 31, settings.begin() + 41),
              (std::vector<std::uint8_t>{1, 17, 0, 23, 59, 1, 0, 0, 1, 0}))
        << "Monday 09:00 to 17:00 at -8 hours is entries 1 and 2";
    const std::vector<std::uint8_t> cars = imageSector(59, 0);
    EXPECT_EQ(cars[0], 7);
    EXPECT_EQ(cars[64], 1);
    EXPECT_EQ(cars[128], 2);
    const std::vector<std::uint8_t> entries = imageSector(58, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(entries.begin(), entries.begin() + 9),
              (std::vector<std::uint8_t>{12, 24, 16, 0, 12, 27, 2, 0, 0}));
}

struct WriteFailure {
    const char* name;
    const char* fault;
    std::vector<QString> errors;
    bool saidSaved;
    SaveOutcome outcome;
};

void PrintTo(const WriteFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class SaveWriteFailureTest : public SaveFlowTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(SaveWriteFailureTest, SaysWhatWasNotSavedAndKeepsTheSettingsUnsaved)
{
    const WriteFailure& c = GetParam();
    readSample();
    state.settingsModified = true;
    ASSERT_TRUE(simLogger().addFaults(c.fault).ok());
    EXPECT_EQ(save(), c.outcome);
    QStringList expected;
    for (const QString& error : c.errors)
        expected << error;
    if (c.saidSaved)
        expected << savedText;
    EXPECT_EQ(prompter.texts(), expected);
    EXPECT_TRUE(state.settingsModified) << "closing asks about the settings again";
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SaveWriteFailureTest,
    ::testing::Values(
        WriteFailure{"Cars",
                     "write-fails 0/59/0 3",
                     {QStringLiteral("There was an error saving the cars.")},
                     true,
                     SaveOutcome::PartlySaved},
        WriteFailure{"ExceptionDays",
                     "write-fails 0/58/0 3",
                     {QStringLiteral("There was an error saving the exception days.")},
                     true,
                     SaveOutcome::PartlySaved},
        WriteFailure{
            "Settings",
            "write-fails 0/0/0 3",
            {QStringLiteral("There was an error saving the settings ! Please contact the manufacturer !\n\n"
                            "The logger now holds no settings, no cars and no exception days: they were "
                            "erased before the write. Saving again writes them back.")},
            false,
            SaveOutcome::SettingsFailed}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

TEST_F(SaveFlowTest, ALoggerUnpluggedBeforeTheSaveIsReported)
{
    readSample();
    state.connection.close();
    EXPECT_EQ(save(), SaveOutcome::SettingsFailed);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Error: Device not connected.")});
}

TEST_F(SaveFlowTest, SavingAgainAfterAFailedSettingsWriteRestoresTheLogger)
{
    readSample();
    ASSERT_TRUE(simLogger().addFaults("write-fails 0/0/0 3 x1").ok());
    EXPECT_EQ(save(), SaveOutcome::SettingsFailed);
    EXPECT_EQ(imageSector(0, 0)[0], 0xFF);
    prompter.clear();
    EXPECT_EQ(save(), SaveOutcome::Saved);
    EXPECT_EQ(imageSector(0, 0)[0], 0xA5);
    EXPECT_EQ(imageSector(59, 0)[0], 1);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.connection.close();
        readSample();
        state.connection.close();
        openWithConfiguration(c.pluggedSerial);
        simLogger().resetRecords();
        EXPECT_EQ(save(), c.outcome);
        EXPECT_EQ(prompter.texts(), c.messages);
        EXPECT_EQ(loggerUntouched(), c.outcome == SaveOutcome::Refused);
        EXPECT_EQ(imageSector(0, 0).at(1), c.pluggedSerial & 0xFF) << "the logger keeps its serial number";
        prompter.clear();
    }
}

}  // namespace
}  // namespace kilvar::test
