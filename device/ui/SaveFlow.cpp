#include "device/ui/SaveFlow.h"

#include "common/AppDataFolder.h"
#include "common/ui/Prompter.h"
#include "device/CarList.h"
#include "device/ConfigurationSave.h"
#include "device/DeviceConnection.h"
#include "device/ui/ConfigurationEditors.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"

#include <algorithm>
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

// True when the save writes as many exception days as the logger holds, or the user agrees to
// fewer (a read that stopped at a damaged day leaves the table short).
bool keepsExceptionDays(const MainState& state, Prompter& prompter)
{
    const auto kept = static_cast<std::size_t>(
        std::count_if(state.exceptionRows.begin(), state.exceptionRows.end(),
                      [](const LocalExceptionInterval& row) { return row.isComplete(); }));
    if (kept >= state.exceptionDaysOnLogger)
        return true;
    return prompter.erasingWarning(
               QStringLiteral("The logger holds %1 exception days, but only %2 of them are here to be saved: "
                              "saving removes the others from the logger. Would you like to save anyway?")
                   .arg(state.exceptionDaysOnLogger)
                   .arg(kept),
               Prompter::Question::YesCancel) == Prompter::Answer::Yes;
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
    if (!state.settingsLoaded &&
        prompter.erasingWarning(QString::fromLatin1(configurationText::overwriteQuestion),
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
    return keepsExceptionDays(state, prompter);
}

// What to do with the pending save the message names.
const char* const remedyText = "press Save to try again. When the logger is found without its settings, "
                               "Synchronize offers to finish the save, also after a restart.";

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

SaveOutcome writeConfigurationToLogger(DeviceContext& context, const DeviceConfiguration& configuration,
                                       const BasicSettings& before)
{
    const SaveReport report =
        saveConfiguration(context.state.connection, configuration, before, GetAppDataFolder());
    if (report.complete()) {
        context.prompter.information(QString::fromLatin1(configurationText::saved));
        return SaveOutcome::Saved;
    }
    context.prompter.error(text(saveFailureText(report, remedyText)));
    if (!report.journal)
        return SaveOutcome::Refused;
    if (report.writes.settings != result::success ||
        report.readBack.settings != LoggerReadBack::Settings::asSaved)
        return SaveOutcome::SettingsFailed;
    // The settings are on the logger: what the save did is said as before, after what it did not do.
    context.prompter.information(QString::fromLatin1(configurationText::saved));
    return SaveOutcome::PartlySaved;
}

SaveOutcome saveConfigurationToDevice(DeviceContext& context, ConfigurationEditors& editors)
{
    editors.postPendingEdits();
    if (!mayWrite(context, editors))
        return SaveOutcome::Refused;

    MainState& state = context.state;
    const DeviceConfiguration device = configurationToDevice(state.settings, configurationOf(state));
    const SaveOutcome outcome = writeConfigurationToLogger(context, device, state.settings);
    if (outcome == SaveOutcome::Refused)
        return outcome;
    // The record now holds what the logger was given; the next save starts from it.
    state.settings = device.settings;
    // What did not reach the logger is still unsaved: closing asks about it again.
    state.settingsModified = outcome != SaveOutcome::Saved;
    if (outcome == SaveOutcome::Saved)
        state.exceptionDaysOnLogger = device.exceptions.size();
    return outcome;
}

}  // namespace kilvar
