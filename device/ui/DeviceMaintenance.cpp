/*
 * Runs the logger's maintenance commands: reconnecting, resetting, confirming a whole-log download
 * and the low-level format. formatLogger asks first, clears eraseCancelled and opens the modal
 * progress window, whose start callback starts formatTimer_. That timer's first tick runs
 * eraseAllBlocks, which ends the progress task with Ok or Cancel, and this result decides what
 * formatLogger reports. Results go to the shared MainState, the prompter and the status bar.
 */
#include "device/ui/DeviceMaintenance.h"

#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "device/DeviceResult.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"
#include "device/ui/StatusBar.h"

#include <QCoreApplication>

#include <vector>

namespace kilvar {

DeviceMaintenance::DeviceMaintenance(DeviceContext& context, QObject* parent)
    : QObject(parent), context_(context)
{
    formatTimer_.setObjectName(QStringLiteral("EraseDeviceTimer"));
    // Repeating does no harm: eraseAllBlocks stops the timer before erasing, so its processEvents
    // calls cannot start a second pass.
    formatTimer_.setInterval(10);
    formatTimer_.setSingleShot(false);
    connect(&formatTimer_, &QTimer::timeout, this, &DeviceMaintenance::eraseAllBlocks);
}

void DeviceMaintenance::reconnect()
{
    // On failure, the status bar is set back to disconnected and the serial text loses its number.
    if (context_.state.connection.reconnect()) {
        context_.status.setConnectionText(QStringLiteral("Connected"));
        return;
    }
    context_.prompter.error(QStringLiteral("Error. Unable to Connect."));
    context_.status.showDisconnected();
    context_.status.setSerialText(QStringLiteral("Serial No:"));
}

void DeviceMaintenance::resetLogger()
{
    // Without an open connection, the reset does nothing and shows no message.
    if (!context_.state.connection.isOpen())
        return;
    if (const int code = context_.state.connection.resetDevice(); code != result::success)
        context_.prompter.error(QStringLiteral("There was an error reseting the device. Error returned: ") +
                                QString::number(code) + QStringLiteral(". ") +
                                QString::fromStdString(deviceResultText({code, DeviceOperation::command})));
    else
        context_.prompter.information(QStringLiteral("Device was reseted."));
}

// Reading the whole memory takes about half an hour at the logger's speed; trips the data file
// already holds are not added again, so nothing is lost or doubled by asking for it.
void DeviceMaintenance::downloadWholeLog()
{
    if (!context_.state.connection.isOpen()) {
        context_.prompter.information(QStringLiteral("Device not connected."));
        return;
    }
    // Only a Yes emits the signal; the download itself belongs to whatever is connected to it.
    if (context_.prompter.warning(
            QStringLiteral("Would you like to download the whole log again? Every block of the logger's "
                           "memory is read, which may take up to half an hour. Trips already downloaded "
                           "are kept, and only trips that are missing are added."),
            Prompter::Question::YesNo) == Prompter::Answer::Yes)
        emit wholeLogConfirmed();
}

void DeviceMaintenance::formatLogger()
{
    if (context_.prompter.erasingWarning(
            QStringLiteral("Would you like to perform a low level format for the Device ? "
                           "Answering Yes will erase the device."),
            Prompter::Question::YesCancel) != Prompter::Answer::Yes)
        return;
    MainState& state = context_.state;
    // Cleared first so that an earlier cancelled format does not carry into this run's result.
    state.eraseCancelled = false;

    ProgressWindow& progress = context_.progress;
    progress.clearLabels();
    progress.setTask(QStringLiteral("Formatting Device..."));
    // A cancel, whether the user's or the one eraseAllBlocks ends with on a lost connection,
    // counts as a partial erase.
    if (progress.showModal([this] { formatTimer_.start(); }) == ProgressWindow::ResultCancel) {
        state.eraseCancelled = true;
        context_.prompter.information(
            QStringLiteral("Init Device: Erasing the device was only partial completed!"));
    } else {
        state.operationSucceeded = true;
    }
}

// The whole format runs in this one timer event. Between blocks the progress window shows how far it
// is and takes a Cancel; the device's plug events wait for the end.
void DeviceMaintenance::eraseAllBlocks()
{
    formatTimer_.stop();
    MainState& state = context_.state;
    ProgressWindow& progress = context_.progress;
    std::vector<int> badBlocks;
    // Cancel is polled before each block, e.g. a cancel clicked during block 10 lets that block
    // finish and stops before block 11.
    for (int block = 0; block < blockCount && !progress.cancelRequested(); ++block) {
        const int code = state.connection.eraseBlock(static_cast<std::uint16_t>(block));
        // A lost connection ends the format at once, with no bad-block report.
        if (code == result::notConnected) {
            context_.prompter.error(QStringLiteral("Error: Device not connected."));
            progress.endTask(ProgressWindow::ResultCancel);
            return;
        }
        // Any other failure only records the block, and erasing goes on.
        if (code != result::success)
            badBlocks.push_back(block);
        progress.setProgress(block + 1, blockCount);
        QCoreApplication::processEvents();
    }
    // Bad blocks are reported even when the run was cancelled.
    if (!badBlocks.empty()) {
        QString text = QStringLiteral("Bad Bloks: ");
        for (const int block : badBlocks)
            text += QLatin1Char(' ') + QString::number(block);
        context_.prompter.error(text);
    }
    if (progress.cancelRequested()) {
        progress.endTask(ProgressWindow::ResultCancel);
        return;
    }
    progress.endTask(ProgressWindow::ResultOk);
    // During a template run, the success message is left out.
    if (!state.templateRunning)
        context_.prompter.information(QStringLiteral("Success Init Device. Unit fully erased !"));
}

}  // namespace kilvar
