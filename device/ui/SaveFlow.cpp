#include "device/ui/SaveFlow.h"

#include "common/ui/Prompter.h"
#include "device/CarList.h"
#include "device/DeviceConnection.h"
#include "device/ui/ConfigurationEditors.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"

#include <cstdint>
#include <optional>

namespace kilvar {

namespace {

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The settings record carries the logger's serial number and where its log starts: written to
// another logger, that logger would take them over and its trips would land in the first one's
// data file. A logger plugged in again after the read is asked who it is; an erased one takes the
// record, so that a save after a failed one restores it.
std::optional<std::uint32_t> otherLoggersSerial(MainState& state)
{
    if (!state.connection.isOpen() || state.connectedLogger())
        return std::nullopt;
    BasicSettings connected;
    if (state.connection.readSettings(connected) != result::success || !connected.isValid() ||
        connected.serialNumber == state.settings.serialNumber)
        return std::nullopt;
    return connected.serialNumber;
}

// The checks before anything is written, in the order the user meets them.
bool mayWrite(DeviceContext& context, ConfigurationEditors& editors)
{
    MainState& state = context.state;
    Prompter& prompter = context.prompter;
    if (!state.settings.isValid()) {
        prompter.error(QString::fromLatin1(configurationText::inconsistentSettings));
        return false;
    }
    if (const std::optional<std::uint32_t> other = otherLoggersSerial(state)) {
        prompter.error(
            QStringLiteral("The logger connected now (Serial No: %1) is not the one whose settings "
                           "were read (Serial No: %2). Nothing was written. Synchronize to read "
                           "its settings, then save again.")
                .arg(*other)
                .arg(state.settings.serialNumber));
        return false;
    }
    if (!state.settingsLoaded && prompter.warning(QString::fromLatin1(configurationText::overwriteQuestion),
                                                  Prompter::Question::YesCancel) != Prompter::Answer::Yes)
        return false;
    if (const std::optional<std::string> message = checkCarList(state.cars)) {
        prompter.error(text(*message));
        if (state.cars.empty())
            editors.addCar();
        return false;
    }
    if (editors.carEditing()) {
        prompter.warning(QString::fromLatin1(configurationText::carEditMode), Prompter::Question::Ok);
        return false;
    }
    if (!editors.checkSchedule())
        return false;
    if (const std::optional<std::string> message = checkExceptionDayCount(state.exceptionRows.size())) {
        prompter.error(text(*message));
        return false;
    }
    int errorRow = -1;
    if (!editors.checkExceptionDays(errorRow, true)) {
        state.exceptionDaysError = true;
        editors.focusExceptionRow(errorRow);
        return false;
    }
    return true;
}

// Shows the message of a failed write; false when it failed.
bool reportWrite(Prompter& prompter, const std::string& message)
{
    if (message.empty())
        return true;
    prompter.error(text(message));
    return false;
}

}  // namespace

Configuration configurationOf(const MainState& state)
{
    Configuration configuration;
    configuration.cars = state.cars;
    configuration.selectedCar = state.currentCar;
    configuration.workWeek = state.scheduleRows;
    configuration.exceptionDays = state.exceptionRows;
    configuration.gmtOffset = state.GMTOffsetSchedule - gmtIndexOffset;
    configuration.noPersonalLogging = state.noPersonal;
    return configuration;
}

SaveOutcome saveConfigurationToDevice(DeviceContext& context, ConfigurationEditors& editors)
{
    editors.postPendingEdits();
    if (!mayWrite(context, editors))
        return SaveOutcome::Refused;

    MainState& state = context.state;
    const DeviceConfiguration device = configurationToDevice(state.settings, configurationOf(state));
    const SaveResults results = writeConfiguration(state.connection, device);
    // The record now holds what the logger was given; the next save starts from it.
    state.settings = device.settings;
    if (!reportWrite(context.prompter, settingsWriteMessage(results.settings)))
        return SaveOutcome::SettingsFailed;
    const bool carsWritten = reportWrite(context.prompter, carsWriteMessage(*results.cars));
    const bool exceptionsWritten = reportWrite(context.prompter, exceptionsWriteMessage(*results.exceptions));
    // What did not reach the logger is still unsaved: closing asks about it again.
    if (carsWritten && exceptionsWritten)
        state.settingsModified = false;
    context.prompter.information(QString::fromLatin1(configurationText::saved));
    return carsWritten && exceptionsWritten ? SaveOutcome::Saved : SaveOutcome::PartlySaved;
}

}  // namespace kilvar
