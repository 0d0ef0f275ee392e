/*
 * Copies the logger's data file to a backup, using the application data folder and the program's
 * build number, and shows the failure message in an error box.
 */
#include "sync/ui/OneTimeBackup.h"

#include "common/AppDataFolder.h"
#include "common/ui/Prompter.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"
#include "sync/DataFile.h"

namespace kilvar {

void takeOneTimeBackup(DeviceContext& context)
{
    const MainState& state = context.state;
    // The first argument true with the settings' serial number names the logger's own data file,
    // as chooseTarget does, rather than a chosen local file.
    const Status backup = backupDataFile(GetAppDataFolder(), state.serialText,
                                         dataFilePath(true, state.settings.serialNumber, {}),
                                         state.buildNumber, context.waiter);
    if (!backup)
        context.prompter.error(QString::fromStdString(backup.message()));
}

}  // namespace kilvar
