/*
 * Decides, before the logger is read, whether a logger without usable settings gets a
 * configuration written back, and where it comes from. restoreErasedLogger reads the settings
 * first and stops when they are valid. Otherwise, unsaved valid settings in the window take
 * precedence over a pending save file from the app data folder. Both paths ask a Yes/No question
 * and turn the save's outcome into a LoggerRestore.
 */
#include "device/ui/InterruptedSave.h"

#include "common/AppDataFolder.h"
#include "common/ui/Prompter.h"
#include "device/PendingSave.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"
#include "device/ui/SaveFlow.h"

#include <algorithm>

namespace kilvar {

namespace {

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QString loggerStateText(bool unreadable)
{
    return unreadable ? QStringLiteral("The logger's settings cannot be read")
                      : QStringLiteral("The logger holds no settings");
}

// A partial save counts as restored, so the read goes on after it.
bool restored(SaveOutcome outcome)
{
    return outcome == SaveOutcome::Saved || outcome == SaveOutcome::PartlySaved;
}

LoggerRestore writeWindowCopyBack(DeviceContext& context, bool unreadable)
{
    MainState& state = context.state;
    const QString question =
        loggerStateText(unreadable) +
        QStringLiteral(": a save of its configuration may not have finished. The settings in this window "
                       "(Serial No: %1) are not saved yet. Would you like to write them to the logger now? "
                       "Answering No keeps them here, and the logger is not read.")
            .arg(state.settings.serialNumber);
    // A No answer, or having no editors to save from, keeps the window's copy and leaves the
    // logger unread.
    if (context.prompter.warning(question, Prompter::Question::YesNo) != Prompter::Answer::Yes ||
        context.editors == nullptr)
        return LoggerRestore::KeptCopy;
    return restored(saveConfigurationToDevice(context, *context.editors)) ? LoggerRestore::Restored
                                                                          : LoggerRestore::Failed;
}

// The pending save of the serial number last read from the connection's logger, else the newest.
std::optional<PendingSaveFile> pendingSaveToOffer(const MainState& state)
{
    const std::vector<PendingSaveFile> saves = pendingSaves(GetAppDataFolder());
    if (saves.empty())
        return std::nullopt;
    // Matching is by serial number only. Without a match, or without any earlier read, the first
    // file pendingSaves returned is offered.
    if (state.lastLoggerRead) {
        const auto seen = std::find_if(saves.begin(), saves.end(), [&](const PendingSaveFile& save) {
            return save.serialNumber == state.lastLoggerRead->serialNumber;
        });
        if (seen != saves.end())
            return *seen;
    }
    return saves.front();
}

LoggerRestore finishInterruptedSave(DeviceContext& context, const BasicSettings& found, bool unreadable)
{
    const std::optional<PendingSaveFile> offered = pendingSaveToOffer(context.state);
    if (!offered)
        return LoggerRestore::NotNeeded;
    const PendingSaveRead pending = readPendingSave(offered->path);
    // An unreadable pending file is reported and then treated as NotNeeded, so the read goes on.
    if (!pending.configuration) {
        context.prompter.error(text(pending.error));
        return LoggerRestore::NotNeeded;
    }
    const QString question =
        QStringLiteral("Finish the interrupted save?\n\n") + loggerStateText(unreadable) +
        QStringLiteral(": a save of its configuration was interrupted. Kilvar Log kept what that save "
                       "writes: %1. Would you like to write them to the logger now?")
            .arg(text(pendingSaveContentText(*pending.configuration)));
    if (context.prompter.warning(question, Prompter::Question::YesNo) != Prompter::Answer::Yes)
        return LoggerRestore::Declined;
    return restored(writeConfigurationToLogger(context, *pending.configuration, found))
               ? LoggerRestore::Restored
               : LoggerRestore::Failed;
}

}  // namespace

LoggerRestore restoreErasedLogger(DeviceContext& context)
{
    MainState& state = context.state;
    BasicSettings found;
    // Any code other than success counts as unreadable and changes the wording of the question.
    const bool unreadable = state.connection.readSettings(found) != result::success;
    if (!unreadable && found.isValid())
        return LoggerRestore::NotNeeded;
    // Unsaved, valid window settings take precedence over any pending save file.
    if (state.settingsModified && state.settings.isValid())
        return writeWindowCopyBack(context, unreadable);
    return finishInterruptedSave(context, found, unreadable);
}

}  // namespace kilvar
