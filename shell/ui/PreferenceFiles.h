#pragma once

#include "shell/ConfigFiles.h"

#include <string>
#include <vector>

namespace kilvar {

class MainWindow;
class TripComments;

// The main window's side of the two preference files: which controls and values go into them and
// where what is read goes, with the messages for what fails.
class PreferenceFiles {
public:
    PreferenceFiles(MainWindow& window, TripComments& comments);

    // At start the window also takes back its size, its place and the trips page's layout. The
    // folders the file dialogs start in come back each time.
    void loadProgramPreferences(bool restoreWindowLayout = false);
    void saveProgramPreferences();
    // The profile of the current logger or data file (serialText); then the comment file.
    void loadDeviceProfile();
    void saveDeviceProfile();
    // Both files and the comment file as the window closes; the message of each save that failed.
    std::vector<std::string> saveBeforeClose();

    // The report options kept in the files, as the "Print Report Settings" panel shows them, with
    // the report's time zone (MainState::GMTOffsetReport).
    ReportOptions reportOptions() const;

private:
    Status writeProgramPreferences();
    Status writeDeviceProfile();
    ProgramPreferences currentPreferences() const;
    DeviceProfile currentProfile() const;
    void applyGridOptions(const TripsGridOptions& grid);
    void applyReportOptions(const ReportOptions& report);
    WindowLayout currentWindowLayout() const;
    void restoreWindowLayout(const WindowLayout& layout);
    void restoreDialogFolders(const DialogFolders& folders);
    void tell(const Status& status);

    MainWindow& window_;
    TripComments& comments_;
};

}  // namespace kilvar
