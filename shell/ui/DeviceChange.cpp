/*
 * Reacts to USB plug and pull events against the logger connection held in the shared MainState,
 * logging to the activity list and updating the status bar. While the progress window is busy,
 * DeviceChanges only records that an event of each kind happened, and replays the events when the
 * task ends.
 */
#include "shell/ui/DeviceChange.h"

#include "common/ui/ProgressWindow.h"
#include "device/ui/ActivityList.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"
#include "device/ui/StatusBar.h"
#include "sync/ui/SynchronizeFlow.h"

#include <utility>

namespace kilvar {

void onDeviceArrival(DeviceContext& context)
{
    MainState& state = context.state;
    if (loggerAnswers(state.connection))
        return;
    // Any stale handle is closed before the connection is reopened; the activity list and status
    // bar change only when the open succeeds.
    state.connection.close();
    if (state.connection.open()) {
        context.activity.append(QStringLiteral("Device conected"));
        context.status.showConnected();
    }
}

void onDeviceRemoval(DeviceContext& context)
{
    MainState& state = context.state;
    if (!state.connection.isOpen() || loggerAnswers(state.connection))
        return;
    state.connection.close();
    context.activity.append(QStringLiteral("Device disconected"));
    context.status.showDisconnected();
}

DeviceChanges::DeviceChanges(DeviceContext& context, SynchronizeFlow& download, QObject* parent)
    : QObject(parent), context_(context), download_(download)
{
    connect(&context_.progress, &ProgressWindow::taskEnded, this, &DeviceChanges::handleWaiting);
}

void DeviceChanges::arrived()
{
    if (context_.progress.isBusy())
        arrivalWaiting_ = true;
    else
        onDeviceArrival(context_);
}

void DeviceChanges::removed(bool logger)
{
    // The download is told about a pulled logger before the busy check, so it learns of it even
    // while its own task is running.
    if (logger)
        download_.loggerUnplugged();
    if (context_.progress.isBusy())
        removalWaiting_ = true;
    else
        onDeviceRemoval(context_);
}

void DeviceChanges::handleWaiting()
{
    // Each flag is cleared as it is read, so several events of one kind during a task are replayed
    // only once.
    if (std::exchange(removalWaiting_, false))
        onDeviceRemoval(context_);
    if (std::exchange(arrivalWaiting_, false))
        onDeviceArrival(context_);
}

}  // namespace kilvar
