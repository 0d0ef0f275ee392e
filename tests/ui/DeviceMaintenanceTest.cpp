/*
 * Drives DeviceMaintenance's format, reset, reconnect and whole-log download commands through the
 * fixture's shared context, with a scripted prompter that queues answers to warnings and records
 * every message it is shown. Each test checks the exact sequence of message texts, the state flags
 * the command leaves behind, and how many commands of a given code reached the simulated logger.
 * Some tests open the connection first and some leave it closed to exercise the "not connected"
 * paths.
 */
#include "device/ui/DeviceMaintenance.h"

#include "tests/ui/UiFixture.h"
#include <QLabel>

namespace kilvar::test {
namespace {

using Kind = ScriptedPrompter::Kind;

// These strings are compared character for character with what the program shows, so they must
// stay exactly as written.
const QString formatQuestion = QStringLiteral(
    "Would you like to perform a low level format for the Device ? Answering Yes will erase the device.");
const QString partialText = QStringLiteral("Init Device: Erasing the device was only partial completed!");
const QString successText = QStringLiteral("Success Init Device. Unit fully erased !");
const QString wholeLogQuestion =
    QStringLiteral("Would you like to download the whole log again? Every block of the logger's memory is "
                   "read, which may take up to half an hour. Trips already downloaded are kept, and only "
                   "trips that are missing are added.");

class DeviceMaintenanceTest : public UiFixture {
protected:
    // The UiFixture base is constructed before this member, so context already exists when
    // maintenance is built from it.
    DeviceMaintenance maintenance{context};
};

TEST_F(DeviceMaintenanceTest, InitDeviceAnsweredCancelLeavesTheTimerOffAndErasesNothing)
{
    ASSERT_TRUE(state.connection.open());
    simLogger().resetRecords();
    // A Cancel answer to the format warning must stop before any 0x27 command is sent and must not
    // start the format timer.
    prompter.answerWarning(Prompter::Answer::Cancel);
    maintenance.formatLogger();
    EXPECT_FALSE(maintenance.formatPending());
    EXPECT_EQ(prompter.texts(), QStringList{formatQuestion});
    EXPECT_EQ(prompter.calls()[0].buttons, Prompter::Question::YesCancel);
    EXPECT_TRUE(prompter.calls()[0].erasing) << "Enter answers Cancel: the format erases the trips";
    EXPECT_EQ(simLogger().counters().commandsWith(0x27), 0);
    EXPECT_FALSE(state.operationSucceeded);
}

TEST_F(DeviceMaintenanceTest, BadBlocksAreReportedAndTheFormatStillSucceeds)
{
    openWithConfiguration(77);
    // Faults are added for 17 and then 5, but the report lists them in ascending order, "5 17",
    // and shows it once as an error before the success message.
    ASSERT_TRUE(simLogger().addFaults("erase-fails 17 0x11; erase-fails 5 0x22").ok());
    simLogger().resetRecords();
    prompter.answerWarning(Prompter::Answer::Yes);
    maintenance.formatLogger();

    EXPECT_EQ(prompter.texts(),
              (QStringList{formatQuestion, QStringLiteral("Bad Bloks:  5 17"), successText}));
    EXPECT_EQ(prompter.texts(Kind::Error), QStringList{QStringLiteral("Bad Bloks:  5 17")});
    // A format that goes ahead sends 2048 commands with that code, even with the two failures.
    EXPECT_EQ(simLogger().counters().commandsWith(0x27), 2048);
    EXPECT_EQ(progress.task(), QStringLiteral("Formatting Device..."));
    EXPECT_FALSE(maintenance.formatPending());
    EXPECT_TRUE(state.operationSucceeded);
    EXPECT_FALSE(state.eraseCancelled);
    BasicSettings settings;
    // Reading the settings back after the erase still returns 0, but what it reads is not valid
    // settings.
    EXPECT_EQ(state.connection.readSettings(settings), 0);
    EXPECT_FALSE(settings.isValid()) << "block 0 was erased";
}

TEST_F(DeviceMaintenanceTest, ATemplateRunShowsNoSuccessMessage)
{
    ASSERT_TRUE(state.connection.open());
    // During a template run the success message is held back, while operationSucceeded is still
    // set.
    state.templateRunning = true;
    prompter.answerWarning(Prompter::Answer::Yes);
    maintenance.formatLogger();
    EXPECT_EQ(prompter.texts(), QStringList{formatQuestion});
    EXPECT_TRUE(state.operationSucceeded);
}

// No connection is opened here, so the format reports the error and then the partial message, and
// marks the erase as cancelled.
TEST_F(DeviceMaintenanceTest, AClosedConnectionEndsTheFormatAsPartial)
{
    prompter.answerWarning(Prompter::Answer::Yes);
    maintenance.formatLogger();
    EXPECT_EQ(prompter.texts(),
              (QStringList{formatQuestion, QStringLiteral("Error: Device not connected."), partialText}));
    EXPECT_EQ(prompter.calls()[1].kind, Kind::Error);
    EXPECT_EQ(prompter.calls()[2].kind, Kind::Information);
    EXPECT_TRUE(state.eraseCancelled);
    EXPECT_FALSE(state.operationSucceeded);
}

TEST_F(DeviceMaintenanceTest, ResetReportsItsResultAndDoesNothingWithoutALogger)
{
    // Without an open connection, reset shows nothing at all.
    maintenance.resetLogger();
    EXPECT_TRUE(prompter.calls().empty());

    ASSERT_TRUE(state.connection.open());
    maintenance.resetLogger();
    // The injected fault makes the third reset fail with -1, which is folded into a message that
    // explains the fix to the user.
    ASSERT_TRUE(simLogger().addFaults("short-command").ok());
    maintenance.resetLogger();
    EXPECT_EQ(prompter.texts(),
              (QStringList{QStringLiteral("Device was reseted."),
                           QStringLiteral("There was an error reseting the device. Error returned: -1. The logger "
                                          "did not take the command: check the USB cable, plug the logger in "
                                          "again and retry.")}));
}

// With a logger attached, reconnect only updates the text of panel 0; the colour stays yellow.
TEST_F(DeviceMaintenanceTest, ReconnectShowsTheConnectionStateWithoutChangingTheColour)
{
    maintenance.reconnect();
    EXPECT_EQ(status.panelText(0), QStringLiteral("Connected"));
    EXPECT_EQ(status.panelColour(0), StatusBar::yellow);

    simLogger().detach();
    // The serial text is set first so the test can show that a failed reconnect clears it back to
    // its bare label.
    status.setSerialText(QStringLiteral("Serial No: 77"));
    maintenance.reconnect();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Error. Unable to Connect.")});
    EXPECT_EQ(status.panelText(0), QStringLiteral("Disconnected"));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Serial No:"));
}

// The download itself is the synchronization's; the command asks first, and only with a logger.
TEST_F(DeviceMaintenanceTest, DownloadTheWholeLogAgainAsksFirst)
{
    struct Case {
        const char* name;
        bool connected;
        Prompter::Answer answer;  // to the question, when it is asked
        QStringList texts;
        int confirmed;
    };
    const Case cases[] = {
        {"no logger", false, Prompter::Answer::Ok, {QStringLiteral("Device not connected.")}, 0},
        {"answered No", true, Prompter::Answer::No, {wholeLogQuestion}, 0},
        {"answered Yes", true, Prompter::Answer::Yes, {wholeLogQuestion}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        // Each case begins closed, so the no-logger case does not inherit a connection from an
        // earlier one.
        state.connection.close();
        if (c.connected) {
            ASSERT_TRUE(state.connection.open());
        }
        int confirmed = 0;
        // The lambda captures the local counter by reference, so it is disconnected after each
        // case before confirmed goes out of scope.
        const QMetaObject::Connection counting =
            QObject::connect(&maintenance, &DeviceMaintenance::wholeLogConfirmed, [&] { ++confirmed; });
        // An answer is queued only when the question will be asked; without a logger the command
        // shows only the "not connected" message.
        if (c.connected)
            prompter.answerWarning(c.answer);

        maintenance.downloadWholeLog();

        QObject::disconnect(counting);
        EXPECT_EQ(prompter.texts(), c.texts);
        // calls()[0] is the question only when connected; otherwise it is the plain message, whose
        // buttons are not checked.
        if (c.connected) {
            EXPECT_EQ(prompter.calls()[0].buttons, Prompter::Question::YesNo);
        }
        EXPECT_EQ(confirmed, c.confirmed);
    }
}

}  // namespace
}  // namespace kilvar::test
