/*
 * Tests the manufacturing page: its default boxes, digit-only input, saving and reading the
 * logger's settings record, and running templates of steps. Each test presses buttons found by
 * object name. It then checks the prompter's recorded messages, the simulated logger's flash and
 * command counters, the shared state and the template log file. The fixture gives the page a fixed
 * clock, so every log line carries the same timestamp text. It also gives a default-car callback
 * that counts its runs and can be made to fail.
 */
#include "device/ui/ManufacturingPage.h"

#include "common/AppDataFolder.h"
#include "device/TemplateLog.h"
#include "device/ui/DeviceMaintenance.h"
#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace kilvar::test {
namespace {

using Kind = ScriptedPrompter::Kind;
using F = ManufacturingField;

// Expected prompt texts are compared word for word with what the page shows, so a change of
// wording on the page must be made here too.
const QString formatQuestion = QStringLiteral(
    "Would you like to perform a low level format for the Device ? Answering Yes will erase the device.");
const QString finishedText = QStringLiteral("Template has been run. See log file for more information.");
const QString initFailedText =
    QStringLiteral("Template Error: Unable to initialize the device. Template was aborted.");
const QString savedText = QStringLiteral("Success writing to the device !");

// Returns the same moment on every call, so the expected template log lines can hold one fixed
// timestamp text.
class FixedClock final : public Clock {
public:
    std::optional<DateTime> now() const override { return encodeDateTime(2013, 3, 15, 8, 5, 0); }
};

class ManufacturingPageTest : public UiFixture {
protected:
    // The car editor's default car, as the main window gives it to the page.
    bool setDefaultCar()
    {
        // Counted so a test can check that a full template asks for the default car exactly once.
        ++defaultCarRuns;
        // Replaces the car list with one car and selects it, so a later read of the logger's cars
        // can be compared with state.cars.
        state.cars = {Car{1, "CARMAKE1", "CARMODEL1", "", 0, 0}};
        state.currentCar = 0;
        // The page sees this result; setting defaultCarSucceeds to false makes the template abort
        // at the car step.
        return defaultCarSucceeds;
    }

    void click(const char* name)
    {
        // On a missing button, ASSERT_NE returns from this helper only, with the name in the
        // failure message; the calling test goes on.
        auto* button = page.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Read as raw bytes, so the "\r\n" line endings and the exact spacing of each log line are
    // compared too.
    std::string templateLog() const { return readBytes(GetAppDataFolder() / TemplateLog::fileName); }

    // The settings record straight from the logger's flash.
    BasicSettings loggerSettings() const
    {
        // The settings record sits at the start of sector {0,0,0}; its first BasicSettings::size
        // bytes are parsed.
        const auto sector = simLogger().sector({0, 0, 0});
        EXPECT_TRUE(sector);
        return BasicSettings::fromBytes(
            std::span<const std::uint8_t, BasicSettings::size>(sector->data(), BasicSettings::size));
    }

    // Members are built in declaration order, so the clock, maintenance and counters exist before
    // the page's constructor receives them.
    FixedClock clock;
    DeviceMaintenance maintenance{context};
    int defaultCarRuns = 0;
    bool defaultCarSucceeds = true;
    ManufacturingPage page{context, maintenance, [this] { return setDefaultCar(); }, clock};
};

// Narrower than its three columns of groups (the side panel open, a small window), the page puts
// them in fewer columns: no caption is cut.
TEST_F(ManufacturingPageTest, ANarrowPageKeepsItsCaptionsWhole)
{
    // For each width the page is shown and pending events are processed, so the layout has settled
    // before any clipped caption is looked for; the width names a failing case.
    for (const int width : {1100, 800, 440, 300}) {
        page.resize(width, 500);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        EXPECT_EQ(test::squeezedWidgets(page), QStringList()) << width;
    }
}

TEST_F(ManufacturingPageTest, ShowsTheManufacturingDefaultsWithTheFixedFieldsReadOnly)
{
    EXPECT_EQ(page.objectName(), QStringLiteral("SettingsTab"));
    // Each entry holds a box's object name, its expected starting text and whether the user may
    // edit it.
    const struct {
        const char* name;
        const char* text;
        bool readOnly;
    } boxes[] = {{"ValidityFlagEdit", "165", true},
                 {"SerialEdit1", "0", false},
                 {"startModeEdit", "1", false},
                 {"blinkingEdit", "0", false},
                 {"degreeDifferenceToLog", "0", true},
                 {"minuteDiferenceToLog", "0", true},
                 {"FracDiferenceTolog", "300", false},
                 {"minSpeedToLogEdit", "5", false},
                 {"logAtIntervalEdit", "3", false},
                 {"scheduleOffset", "26", true},
                 {"exceptionPageEdit", "58", true},
                 {"carsPageEdit", "59", true},
                 {"startDataBlokEdit", "1", true},
                 {"detectingSignalInterval", "60", false},
                 {"inactivityBeforeHibernate", "300", false},
                 {"voltageTreshold", "2900", false},
                 {"SerialAdditionEdit1", "1", false}};
    for (const auto& box : boxes) {
        const auto* edit = page.findChild<QLineEdit*>(QString::fromLatin1(box.name));
        ASSERT_NE(edit, nullptr) << box.name;
        EXPECT_EQ(edit->text(), QString::fromLatin1(box.text)) << box.name;
        EXPECT_EQ(edit->isReadOnly(), box.readOnly) << box.name;
    }
    // All check boxes start unticked, and the count below catches any extra or missing box.
    for (QCheckBox* box : page.findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(page.findChildren<QCheckBox*>().size(), 5);
}

TEST_F(ManufacturingPageTest, BoxesTakeDigitsOnly)
{
    auto* serial = page.findChild<QLineEdit*>(QStringLiteral("SerialEdit1"));
    serial->clear();
    // Letters, the dash and spaces are refused and only nine digits fit: of the 13 digits typed,
    // 123456789 remains.
    QTest::keyClicks(serial, QStringLiteral("12a-3 4567890123"));
    EXPECT_EQ(serial->text(), QStringLiteral("123456789"));
}

TEST_F(ManufacturingPageTest, SaveSettingsWritesTheModeByteFromStartModeAndBlinking)
{
    // The connection is opened so the save reaches the simulated logger.
    ASSERT_TRUE(state.connection.open());
    // Index 7 of the time zone list is GMT -5:00, which the written record holds as gmtOffset -5.
    state.GMTOffsetSchedule = 7;
    page.setFieldText(F::serialNumber, QStringLiteral("123456789"));
    // Start mode 1 with blinking 1 must write 0xF0 to byte 21 of the record; both at 0 must write
    // 0x00.
    for (const auto& [startMode, blinking, modeFlags] :
         {std::tuple{"1", "1", 0xF0}, std::tuple{"0", "0", 0x00}}) {
        page.setFieldText(F::startMode, QString::fromLatin1(startMode));
        page.setFieldText(F::blinking, QString::fromLatin1(blinking));
        // Cleared before each click, so each pass shows that its own save set the flag.
        state.operationSucceeded = false;
        click("cxButtonSave");
        EXPECT_EQ(simLogger().sector({0, 0, 0}).value()[21], modeFlags) << startMode << blinking;
        EXPECT_TRUE(state.operationSucceeded);
    }
    EXPECT_EQ(prompter.texts(), (QStringList{savedText, savedText}));
    const BasicSettings written = loggerSettings();
    EXPECT_EQ(written.serialNumber, 123456789u);
    EXPECT_EQ(written.gmtOffset, -5);
    // 2900 is the voltage box's default, written unchanged.
    EXPECT_EQ(written.voltageThreshold, 2900);
}

TEST_F(ManufacturingPageTest, SaveSettingsLeavesTheLoggerAloneWhenABoxHoldsNoFittingNumber)
{
    // The logger starts with a record holding serial 77, which must still be there after the
    // rejected save.
    openWithConfiguration(77);
    // Clears what the simulated logger has recorded, so the command count below covers only this
    // save.
    simLogger().resetRecords();
    // 300 is outside the 0 to 255 range of this box, so validation stops the save before any
    // command is sent.
    page.setFieldText(F::logInterval, QStringLiteral("300"));
    click("cxButtonSave");
    EXPECT_EQ(
        prompter.texts(Kind::Error),
        QStringList{QStringLiteral("'300' is not a valid value for \"Log at interval secconds\": enter a "
                                   "whole number from 0 to 255.")});
    EXPECT_EQ(simLogger().counters().commandsWith(0x27), 0) << "block 0 not erased";
    EXPECT_EQ(loggerSettings().serialNumber, 77u);
    EXPECT_FALSE(state.operationSucceeded);
}

TEST_F(ManufacturingPageTest, SaveSettingsReportsEachFailingWrite)
{
    // The first save runs with the connection closed and reports that the device is not connected.
    click("cxButtonSave");
    ASSERT_TRUE(state.connection.open());
    // This fault makes the erase fail, giving the second error.
    ASSERT_TRUE(simLogger().addFaults("erase-fails 0 0x11").ok());
    click("cxButtonSave");
    simLogger().clearFaults();
    // The erase now works, but writing sector 0/0/0 fails, giving the third error.
    ASSERT_TRUE(simLogger().addFaults("write-fails 0/0/0 3").ok());
    click("cxButtonSave");
    EXPECT_EQ(prompter.texts(Kind::Error),
              (QStringList{QStringLiteral("Erase Settings Error: Device not connected."),
                           QStringLiteral("Erase Settings Error: Can't delete settings."),
                           QStringLiteral("Write Basic Settings Error: Can't write the settings.")}));
    // None of the three saves may show a success message.
    EXPECT_TRUE(prompter.texts(Kind::Information).isEmpty());
    EXPECT_FALSE(state.operationSucceeded);
}

TEST_F(ManufacturingPageTest, ReadSettingsShowsAnErasedLoggerAsItIsAndLeavesTheWindowsRecord)
{
    ASSERT_TRUE(state.connection.open());
    // A distinct serial in state.settings proves that reading the logger does not overwrite that
    // record.
    state.settings.serialNumber = 5;
    // Counts timeZoneRead emissions: one per read of the logger.
    QSignalSpy timeZone(&page, &ManufacturingPage::timeZoneRead);
    click("cxButtonReadDevice");
    // The simulated flash is erased, so each box shows the erased value as it stands, not a
    // default.
    EXPECT_EQ(page.fieldText(F::validityFlag), QStringLiteral("255"));
    EXPECT_EQ(page.fieldText(F::startMode), QStringLiteral("1"));
    EXPECT_EQ(page.fieldText(F::blinking), QStringLiteral("1"));
    EXPECT_EQ(page.fieldText(F::serialNumber), QStringLiteral("4294967295")) << "shown whole";
    EXPECT_EQ(state.GMTOffsetSchedule, 11) << "offset -1 from the erased byte";
    EXPECT_EQ(timeZone.count(), 1);
    EXPECT_EQ(state.settings.serialNumber, 5u);
    EXPECT_TRUE(prompter.calls().empty());

    // Written back, those boxes would make no logger's record.
    simLogger().resetRecords();
    // Save checks the boxes first: the validity flag 255 is rejected before block 0 is touched.
    click("cxButtonSave");
    EXPECT_EQ(prompter.texts(Kind::Error),
              QStringList{QStringLiteral("'255' is not a valid value for \"Validity Flag (0xA5)\": a "
                                         "settings record is valid only with 165.")});
    EXPECT_TRUE(prompter.texts(Kind::Information).isEmpty());
    EXPECT_EQ(simLogger().counters().commandsWith(0x27), 0) << "block 0 not erased";
    prompter.clear();

    // With a valid record of serial 31337 written, a new read replaces every box and sets the
    // offset index back to 7.
    writeSampleConfiguration(state.connection, 31337);
    click("cxButtonReadDevice");
    EXPECT_EQ(page.fieldText(F::serialNumber), QStringLiteral("31337"));
    EXPECT_EQ(page.fieldText(F::validityFlag), QStringLiteral("165"));
    EXPECT_EQ(state.GMTOffsetSchedule, 7);
}

TEST_F(ManufacturingPageTest, ReadSettingsAndResetReportTheirFailures)
{
    // With the connection closed, this read and reset each report that the device is not
    // connected.
    click("cxButtonReadDevice");
    click("cxButtonReset");
    ASSERT_TRUE(state.connection.open());
    // A short command makes the reset fail to write; the short reply below makes the next one fail
    // to read.
    ASSERT_TRUE(simLogger().addFaults("short-command").ok());
    click("cxButtonReset");
    ASSERT_TRUE(simLogger().addFaults("short-reply").ok());
    click("cxButtonReset");
    EXPECT_FALSE(state.operationSucceeded);
    // A read with a short command reports that it can't read the device settings.
    ASSERT_TRUE(simLogger().addFaults("short-command").ok());
    click("cxButtonReadDevice");
    EXPECT_EQ(prompter.texts(Kind::Error),
              (QStringList{QStringLiteral("Error: Device not connected."),
                           QStringLiteral("Error: Device not connected."),
                           QStringLiteral("Error: Unable to write data to Device."),
                           QStringLiteral("Error: Unable to read data from Device."),
                           QStringLiteral("Error: Can't read device settings.")}));
    // This last reset gets no new fault and succeeds, setting operationSucceeded again.
    click("cxButtonReset");
    EXPECT_TRUE(state.operationSucceeded);
}

TEST_F(ManufacturingPageTest, ATemplateWithNoBoxTickedOnlyShowsAndLogsItsEnd)
{
    // With no step ticked, the template shows only its finishing message, as information, and logs
    // it as its single line.
    click("DefaultInitButton");
    EXPECT_EQ(prompter.texts(), QStringList{finishedText});
    EXPECT_EQ(prompter.calls()[0].kind, Kind::Information);
    // Each log line is the clock's timestamp, three spaces, the message and "\r\n".
    EXPECT_EQ(templateLog(), "3/15/2013 8:05:00 AM   " + finishedText.toStdString() + "\r\n");
    EXPECT_FALSE(state.templateRunning);
}

TEST_F(ManufacturingPageTest, TwoRunsAddingOneToSerial41Leave43)
{
    // The increment box defaults to 1, so 41 becomes 42 on the first run and 43 on the second.
    page.setFieldText(F::serialNumber, QStringLiteral("41"));
    TemplateSteps steps;
    steps.addToSerialNumber = true;
    page.setTemplateSteps(steps);
    click("DefaultInitButton");
    EXPECT_EQ(page.fieldText(F::serialNumber), QStringLiteral("42"));
    EXPECT_NE(templateLog().find("   Serial Number (42) was setup.\r\n"), std::string::npos);
    click("DefaultInitButton");
    EXPECT_EQ(page.fieldText(F::serialNumber), QStringLiteral("43"));
    EXPECT_NE(templateLog().find("   Serial Number (43) was setup.\r\n"), std::string::npos);
    // The second run's log holds no "(42)", so each run rewrites the log rather than adding to it.
    EXPECT_EQ(templateLog().find("(42)"), std::string::npos) << "each run starts the log afresh";
    EXPECT_EQ(prompter.texts(), (QStringList{finishedText, finishedText}));
}

TEST_F(ManufacturingPageTest, AnIncrementThatIsNoNumberAbortsWithTheSerialMessage)
{
    // An empty increment is not a number, so the serial step fails and the serial keeps its
    // default 0.
    page.setSerialIncrement(QString());
    TemplateSteps steps;
    steps.addToSerialNumber = true;
    page.setTemplateSteps(steps);
    click("DefaultInitButton");
    EXPECT_EQ(
        prompter.texts(Kind::Error),
        QStringList{QStringLiteral("Template Error: Unable to set serial number. Template was aborted.")});
    EXPECT_EQ(page.fieldText(F::serialNumber), QStringLiteral("0"));
}

TEST_F(ManufacturingPageTest, InitDeviceAnsweredCancelAbortsTheTemplateAndAManualFormatStillReportsSuccess)
{
    ASSERT_TRUE(state.connection.open());
    TemplateSteps steps;
    steps.initDevice = true;
    steps.saveSettings = true;
    page.setTemplateSteps(steps);
    // Answering Cancel to the format question fails the init step; the template stops before the
    // save and shows its error.
    prompter.answerWarning(Prompter::Answer::Cancel);
    click("DefaultInitButton");
    EXPECT_EQ(prompter.texts(), (QStringList{formatQuestion, initFailedText}));
    EXPECT_EQ(prompter.calls()[1].kind, Kind::Error);
    EXPECT_EQ(templateLog(), "3/15/2013 8:05:00 AM   " + initFailedText.toStdString() + "\r\n");
    EXPECT_FALSE(state.templateRunning);

    prompter.clear();
    // The erase button asks the same question on its own and, answered Yes, reports success.
    prompter.answerWarning(Prompter::Answer::Yes);
    click("cxEraseButton");
    EXPECT_EQ(prompter.texts(),
              (QStringList{formatQuestion, QStringLiteral("Success Init Device. Unit fully erased !")}));
}

TEST_F(ManufacturingPageTest, AFullTemplatePreparesTheNextLoggerWithoutSuccessMessagesOnTheWay)
{
    // The logger holds serial 500; the page's 1000 plus the increment 5 gives the 1005 written
    // below.
    openWithConfiguration(500);
    page.setFieldText(F::serialNumber, QStringLiteral("1000"));
    page.setSerialIncrement(QStringLiteral("5"));
    // All five steps are ticked, and the format question is answered Yes.
    page.setTemplateSteps(TemplateSteps{true, true, true, true, true});
    prompter.answerWarning(Prompter::Answer::Yes);
    click("DefaultInitButton");

    // Steps that succeed only write to the log: the user sees just the format question and the
    // finishing message.
    EXPECT_EQ(prompter.texts(), (QStringList{formatQuestion, finishedText}));
    EXPECT_EQ(defaultCarRuns, 1);
    const BasicSettings written = loggerSettings();
    EXPECT_TRUE(written.isValid());
    EXPECT_EQ(written.serialNumber, 1005u);
    std::vector<Car> cars;
    EXPECT_EQ(state.connection.readCars(cars), result::success);
    EXPECT_EQ(cars, state.cars);
    std::vector<ExceptionInterval> exceptions;
    state.connection.readExceptions(exceptions);
    EXPECT_TRUE(exceptions.empty()) << "the format took the old exception days";
    // The log order shows the step order: reset, format, serial, car, save, then the finish.
    EXPECT_EQ(templateLog(),
              "3/15/2013 8:05:00 AM   Resetting Device was Successful.\r\n"
              "3/15/2013 8:05:00 AM   Erasing/Init Device was successfull.\r\n"
              "3/15/2013 8:05:00 AM   Serial Number (1005) was setup.\r\n"
              "3/15/2013 8:05:00 AM   Template Car Settings were saved.\r\n"
              "3/15/2013 8:05:00 AM   Settings were saved to device.\r\n"
              "3/15/2013 8:05:00 AM   Template has been run. See log file for more information.\r\n");
}

TEST_F(ManufacturingPageTest, ADefaultCarThatWasNotStoredAbortsBeforeTheSave)
{
    ASSERT_TRUE(state.connection.open());
    // The car callback reports failure, so the template aborts before the save and no erase
    // command reaches the logger.
    defaultCarSucceeds = false;
    page.setTemplateSteps(TemplateSteps{false, false, true, false, true});
    simLogger().resetRecords();
    click("DefaultInitButton");
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral(
                  "Template Error: Car was not setup due to an error. Template was aborted.")});
    EXPECT_EQ(simLogger().counters().commandsWith(0x27), 0);
}

TEST_F(ManufacturingPageTest, ASaveThatFailsInATemplateShowsItsErrorAndTheTemplatesAbort)
{
    // The connection is closed, so the save step fails at the erase.
    page.setFieldText(F::serialNumber, QStringLiteral("41"));
    page.setTemplateSteps(TemplateSteps{false, false, false, true, true});
    click("DefaultInitButton");
    EXPECT_EQ(prompter.texts(Kind::Error),
              (QStringList{QStringLiteral("Erase Settings Error: Device not connected."),
                           QStringLiteral("Template Error: Settings were not saved to device.")}));
    EXPECT_TRUE(prompter.texts(Kind::Information).isEmpty());
    EXPECT_EQ(page.fieldText(F::serialNumber), QStringLiteral("41")) << "42 goes to the next logger";
    // The serial line comes first, then the save error, then a note that 42 was not given to this
    // logger.
    EXPECT_EQ(templateLog(), "3/15/2013 8:05:00 AM   Serial Number (42) was setup.\r\n"
                             "3/15/2013 8:05:00 AM   Template Error: Settings were not saved to device.\r\n"
                             "3/15/2013 8:05:00 AM   Serial Number (42) was not given to this logger, as its "
                             "settings were not saved: the next run sets it up again.\r\n");
}

}  // namespace
}  // namespace kilvar::test
