#pragma once

#include "common/Waiter.h"
#include "common/ui/RecentFolders.h"
#include "device/ui/SaveFlow.h"
#include "shell/ui/HotPlugMonitor.h"
#include "sync/ui/SynchronizeFlow.h"
#include "views/ui/DetailTripsView.h"

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace kilvar {

class ActivityList;
class CarSettingsPanel;
class CommentDialog;
class ConfigurationEditorPanels;
class DetailTripsPage;
class DeviceChanges;
class DeviceMaintenance;
class DownloadManager;
class EditTripOptionsDialog;
class EngineeringPage;
class ManufacturingPage;
class MileTrackingPanel;
class OdometerGrid;
class PreferenceFiles;
class PrintReportFlow;
class ProgressWindow;
class Prompter;
class ReportPreview;
class ReportSettingsPanel;
class ReportSources;
class SidePanel;
class StatusBar;
class TripComments;
class TripCorrectionFlow;
class WelcomePage;
struct DeviceContext;
struct MainState;

// The main window (Form1): toolbar, side panel, page control and status bar, the logger connection
// and the state read from it. It lives from start-up to exit. Its commands do nothing while a task
// runs behind the progress window.
class MainWindow : public QMainWindow, private SynchronizeFlow::Host, private DetailTripsView::Host {
    Q_OBJECT

public:
    static constexpr const char* titleText = "Kilvar Log  - helping millions track their miles ";
    static constexpr QSize minimumWindowSize{760, 520};

    struct Options {
        Prompter* prompter = nullptr;             // none: message boxes and file dialogs
        std::unique_ptr<HotPlugMonitor> monitor;  // none: the udev monitor
        Waiter* waiter = nullptr;                 // none: real pauses
        DownloadManager* store = nullptr;         // none: the program's trip store
        ReportPreview* preview = nullptr;         // none: the print preview window
    };

    MainWindow();
    explicit MainWindow(Options options, QWidget* parent = nullptr);
    ~MainWindow() override;

    void updateTitle();
    void openSidePanel();
    // Also the synchronization's step before it empties the store.
    void closeSidePanel() override;
    void toggleSidePanel();
    // "Save Configuration to Device": the toolbar's "Save", and Yes to the question on closing.
    SaveOutcome saveConfiguration();
    // After "Read From Device": the car and mile-tracking editors and the odometer grid show what
    // was read. The synchronization's step, and the one after a read of its own.
    void showDeviceSettings() override;
    // Where the help documents are looked for; the running program's folder unless set.
    void setProgramFolder(std::filesystem::path folder) { programFolder_ = std::move(folder); }

    MainState& state() { return *state_; }
    DeviceContext& context() { return *context_; }
    ActivityList& activity() { return *activity_; }
    StatusBar& status() { return *status_; }
    ProgressWindow& progressWindow() { return *progress_; }
    DeviceMaintenance& maintenance() { return *maintenance_; }
    SynchronizeFlow& synchronizeFlow() { return *synchronize_; }
    DetailTripsView& tripsView() { return *tripsView_; }
    DetailTripsPage& tripsPage() { return *tripsPage_; }
    ManufacturingPage& manufacturingPage() { return *manufacturingPage_; }
    ReportSettingsPanel& reportPanel() { return *reportPanel_; }
    PrintReportFlow& printReportFlow() { return *printReport_; }
    SidePanel& sidePanel() { return *sidePanel_; }
    Prompter& prompter() { return *prompter_; }
    CarSettingsPanel& carSettings() { return *carSettings_; }
    MileTrackingPanel& mileTracking() { return *mileTracking_; }
    OdometerGrid& odometerGrid() { return *odometerGrid_; }
    // The program preferences and the device profile: saved on a car's save, read by the reports.
    PreferenceFiles& preferences() { return *preferences_; }
    TripComments& comments() { return *comments_; }
    TripCorrectionFlow& corrections() { return *corrections_; }
    QAction& undoAction() { return *undoAction_; }
    CommentDialog& commentDialog() { return *commentDialog_; }
    EditTripOptionsDialog& editTripOptions() { return *editTripOptions_; }
    // Where the file dialogs start: the folders of the files last exported, saved and opened.
    RecentFolders& recentFolders() { return folders_; }
    // "About Kilvar Log", modal.
    void showAbout();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // SynchronizeFlow::Host
    void setSynchronizing(bool running) override;
    void clearCommentMemory() override;
    void forgetTrips() override;
    void savePreferencesAndProfile() override;
    void loadPreferences() override;
    void resetCarEndMiles() override;
    void showDownloadedTrips() override;
    // DetailTripsView::Host
    void setRunEnabled(bool enabled) override;
    void showMainWindow() override;
    void showTripsPage() override;
    int gmtOffsetGridIndex() const override;
    std::filesystem::path tripsDataFile() const override;

    void buildToolBar();
    // Icons drawn in the palette's text colour follow a change between a light and a dark palette.
    void updatePaletteIcons();
    void showHelp();
    void buildPages();
    void buildCentre();
    // The car and mile-tracking editors in their category panels, and the odometer grid.
    void buildSettingsEditors();
    // The editors show what the preference files set: the time zone, privacy, end readings.
    void showPreferences();
    void buildTripsView(DownloadManager& store);
    void wireCommands(DownloadManager& store);
    void wireComments(DownloadManager& store);
    // The grid's corrections of a trip's type and car, and Edit > Undo.
    void wireCorrections(DownloadManager& store, Waiter* waiter);
    void buildMenuBar();
    // "Edit Trips": the grid's edit column that "Trips Edit Options" chooses.
    void chooseEditColumns();
    void wireReports(DownloadManager& store, ReportPreview* preview);
    // The files the trips shown were read with, which no export may overwrite.
    std::vector<std::pair<std::string, std::filesystem::path>> tripInputs() const;
    // "Stop" ("Print Report..."): the side panel with "Print Report Settings", or closed again.
    void togglePrintReport();
    // The trips page's "Print...": the report settings with the page's date range.
    void printFromTripsPage();
    // "Print..." works while trips are loaded and the report settings are not in view.
    void updatePrintButton();
    // "Print Report...", "Print...", "Export..." and the comment button need trips in the grid.
    void updateTripCommands();
    bool reportSettingsInView() const;
    // "Open Print Report Settings", "Car Settings", "Mile Tracking Settings": the side panel with
    // that category expanded.
    void openReportSettings();
    void openCarSettings();
    void openMileTracking();
    // Runs once, when the window is about to show for the first time.
    void onFirstShow();
    // Asks about unsaved device settings and writes the preference files; false when the window
    // stays open.
    bool confirmClose();
    // Writes the preference files and the comments as the window closes. When a save fails the
    // user reads why and chooses to try again, to close without saving or to keep the window open
    // (false).
    bool saveBeforeClose();
    void updateCategoryPanels();
    void setPageVisible(QWidget* page, bool visible);
    // The template's "3) Set Default Car": one car in place of the list, so that every logger of a
    // series leaves with that car alone.
    bool setTemplateDefaultCar();

    std::unique_ptr<Prompter> ownPrompter_;
    Prompter* prompter_ = nullptr;
    std::unique_ptr<MainState> state_;
    ActivityList* activity_ = nullptr;
    StatusBar* status_ = nullptr;
    ProgressWindow* progress_ = nullptr;
    std::unique_ptr<DeviceContext> context_;
    DeviceMaintenance* maintenance_ = nullptr;
    DownloadManager* store_ = nullptr;
    SynchronizeFlow* synchronize_ = nullptr;
    DetailTripsView* tripsView_ = nullptr;
    DeviceChanges* deviceChanges_ = nullptr;
    CarSettingsPanel* carSettings_ = nullptr;
    MileTrackingPanel* mileTracking_ = nullptr;
    OdometerGrid* odometerGrid_ = nullptr;
    std::unique_ptr<ConfigurationEditorPanels> editors_;
    EditTripOptionsDialog* editTripOptions_ = nullptr;
    CommentDialog* commentDialog_ = nullptr;
    TripComments* comments_ = nullptr;
    TripCorrectionFlow* corrections_ = nullptr;
    std::unique_ptr<PreferenceFiles> preferences_;
    ReportSettingsPanel* reportPanel_ = nullptr;
    std::unique_ptr<ReportSources> reportSources_;
    std::unique_ptr<ReportPreview> ownPreview_;
    PrintReportFlow* printReport_ = nullptr;
    std::unique_ptr<HotPlugMonitor> monitor_;
    std::filesystem::path programFolder_;
    RecentFolders folders_;
    bool created_ = false;
    int sidePanelWidth_ = 0;

    QToolBar* toolBar_ = nullptr;
    QAction* downloadAction_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* runAction_ = nullptr;
    QAction* resetAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* printReportAction_ = nullptr;  // "Stop" ("Print Report...")
    QAction* connectAction_ = nullptr;
    QAction* wholeLogAction_ = nullptr;  // "Download the whole log again"
    QAction* helpAction_ = nullptr;
    QAction* undoAction_ = nullptr;  // Edit > Undo: the last correction of a trip
    SidePanel* sidePanel_ = nullptr;
    QToolButton* sidePanelToggle_ = nullptr;
    QTabWidget* pages_ = nullptr;
    WelcomePage* welcomePage_ = nullptr;
    DetailTripsPage* tripsPage_ = nullptr;  // "Detail Trips / Maps"
    QWidget* summaryReportPage_ = nullptr;
    QWidget* detailReportPage_ = nullptr;
    EngineeringPage* engineeringPage_ = nullptr;
    ManufacturingPage* manufacturingPage_ = nullptr;
};

}  // namespace kilvar
