#include "shell/ui/PreferenceFiles.h"

#include "common/AppDataFolder.h"
#include "common/ui/Prompter.h"
#include "device/ui/MainState.h"
#include "reports/ui/ReportSettingsPanel.h"
#include "shell/ui/MainWindow.h"
#include "views/Geocoder.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/TripComments.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace kilvar {

namespace {

// A frame is shown again only where a screen shows its title bar, so that a window closed on a
// screen that has since gone does not open out of reach.
bool onSomeScreen(const QRect& frame)
{
    const QRect titleBar(frame.left(), frame.top(), frame.width(), 32);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersected(titleBar).width() >= 64)
            return true;
    return false;
}

}  // namespace

PreferenceFiles::PreferenceFiles(MainWindow& window, TripComments& comments)
    : window_(window), comments_(comments)
{}

void PreferenceFiles::tell(const Status& status)
{
    if (!status)
        window_.prompter().error(QString::fromStdString(status.message()));
}

void PreferenceFiles::loadProgramPreferences(bool restoreWindowLayout)
{
    Status problem = Status::success();
    const ProgramPreferences preferences = kilvar::loadProgramPreferences(programPreferencesPath(), &problem);
    MainState& state = window_.state();
    state.noPersonal = preferences.noPersonal;
    applyGridOptions(preferences.grid);
    // The report's trip kinds are kept in the device profile alone.
    ReportOptions report = preferences.report;
    const ReportOptions shown = reportOptions();
    report.showPersonalMiles = shown.showPersonalMiles;
    report.showWorkMiles = shown.showWorkMiles;
    applyReportOptions(report);
    if (restoreWindowLayout)
        this->restoreWindowLayout(preferences.window);
    tell(problem);
}

Status PreferenceFiles::writeProgramPreferences()
{
    return kilvar::saveProgramPreferences(programPreferencesPath(), currentPreferences(),
                                          window_.state().buildNumber);
}

void PreferenceFiles::saveProgramPreferences()
{
    tell(writeProgramPreferences());
}

void PreferenceFiles::loadDeviceProfile()
{
    MainState& state = window_.state();
    const std::filesystem::path file = deviceProfilePath(GetAppDataFolder(), state.serialText);
    if (file.empty())
        return;
    DeviceProfile profile = currentProfile();
    const Status loaded = kilvar::loadDeviceProfile(file, state.connection.isOpen(), profile);
    state.noPersonal = profile.noPersonal;
    state.reportCarEndMiles.resize(profile.odometer.size());
    for (std::size_t i = 0; i < profile.odometer.size(); ++i) {
        const OdometerRow& row = profile.odometer[i];
        state.reportCarEndMiles[i] = {row.carId, row.endReading, row.type};
    }
    applyGridOptions(profile.grid);
    applyReportOptions(profile.report);
    tell(loaded);
}

Status PreferenceFiles::writeDeviceProfile()
{
    const MainState& state = window_.state();
    return kilvar::saveDeviceProfile(deviceProfilePath(GetAppDataFolder(), state.serialText),
                                     currentProfile(), state.buildNumber);
}

void PreferenceFiles::saveDeviceProfile()
{
    tell(writeDeviceProfile());
    comments_.saveComments();
}

std::vector<std::string> PreferenceFiles::saveBeforeClose()
{
    std::vector<std::string> failures;
    for (const Status& saved : {writeProgramPreferences(), writeDeviceProfile()})
        if (!saved)
            failures.push_back(saved.message());
    if (const CommentSaveResult comments = comments_.writeCommentFile(); !comments.ok())
        failures.push_back(comments.message);
    return failures;
}

ProgramPreferences PreferenceFiles::currentPreferences() const
{
    ProgramPreferences preferences;
    const DeviceProfile profile = currentProfile();
    preferences.noPersonal = profile.noPersonal;
    preferences.grid = profile.grid;
    preferences.report = profile.report;
    preferences.window = currentWindowLayout();
    return preferences;
}

DeviceProfile PreferenceFiles::currentProfile() const
{
    const MainState& state = window_.state();
    const DetailTripsPage& page = window_.tripsPage();
    DeviceProfile profile;
    profile.noPersonal = state.noPersonal;
    for (const CarEndMilesRow& row : state.reportCarEndMiles)
        profile.odometer.push_back({row.car, row.endMiles, row.unit});
    profile.grid = {state.GMTOffsetGrid, page.showsPersonal(), page.showsWork()};
    profile.report = reportOptions();
    return profile;
}

void PreferenceFiles::applyGridOptions(const TripsGridOptions& grid)
{
    window_.state().GMTOffsetGrid = grid.gmtOffsetGrid;
    window_.tripsPage().setTripTypesShown(grid.showPersonal, grid.showWork);
}

ReportOptions PreferenceFiles::reportOptions() const
{
    const ReportSettings settings = window_.reportPanel().settings();
    ReportOptions report;
    report.summaryReport = settings.summaryReport;
    report.detailReport = settings.detailReport;
    report.reportMilesKm = settings.inKm() ? 1 : 0;
    report.useMileEstimation = settings.useMileEstimation;
    report.showPersonalMiles = settings.filter.showPersonalTrips;
    report.showWorkMiles = settings.filter.showWorkTrips;
    report.gmtOffsetReport = window_.state().GMTOffsetReport;
    return report;
}

void PreferenceFiles::applyReportOptions(const ReportOptions& report)
{
    ReportSettingsPanel& panel = window_.reportPanel();
    ReportSettings settings = panel.settings();
    settings.summaryReport = report.summaryReport;
    settings.detailReport = report.detailReport;
    settings.unit = report.reportMilesKm == 1 ? ReportUnit::km : ReportUnit::miles;
    settings.useMileEstimation = report.useMileEstimation;
    settings.filter.showPersonalTrips = report.showPersonalMiles;
    settings.filter.showWorkTrips = report.showWorkMiles;
    panel.setSettings(settings);
    window_.state().GMTOffsetReport = report.gmtOffsetReport;
}

WindowLayout PreferenceFiles::currentWindowLayout() const
{
    WindowLayout layout;
    const QRect frame = window_.normalGeometry();
    if (frame.isValid())
        layout.frame = WindowLayout::Frame{frame.x(), frame.y(), frame.width(), frame.height()};
    layout.maximized = window_.isMaximized();
    const DetailTripsPage& page = window_.tripsPage();
    layout.tripsSplitter = page.splitSizes();
    layout.tripsColumnWidths = page.columnWidths();
    return layout;
}

void PreferenceFiles::restoreWindowLayout(const WindowLayout& layout)
{
    if (layout.frame) {
        const QRect frame(layout.frame->left, layout.frame->top, layout.frame->width, layout.frame->height);
        if (onSomeScreen(frame))
            window_.setGeometry(frame);
    }
    if (layout.maximized)
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    DetailTripsPage& page = window_.tripsPage();
    page.restoreSplitSizes(layout.tripsSplitter);
    page.restoreColumnWidths(layout.tripsColumnWidths);
}

}  // namespace kilvar
