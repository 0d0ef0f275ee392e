/*
 * Moves settings between the main window and two files: the program preferences and a device
 * profile whose path comes from the logger's serialText. Loading reads a file into a plain struct
 * and pushes its parts into MainState, the trips page, the report settings panel and the
 * recent-folder list. Saving gathers the same parts back through currentProfile and
 * currentPreferences. Failures come back as Status values: the public load and save calls show
 * them through the window's prompter, while saveBeforeClose collects their messages. The window
 * layout is restored only on request, and a saved frame is clamped onto a screen that exists.
 */
#include "shell/ui/PreferenceFiles.h"

#include "common/AppDataFolder.h"
#include "common/ui/Prompter.h"
#include "common/ui/RecentFolders.h"
#include "device/ui/MainState.h"
#include "reports/ui/ReportSettingsPanel.h"
#include "shell/ui/MainWindow.h"
#include "views/Geocoder.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/TripComments.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>

namespace kilvar {

namespace {

// The screen a saved frame belongs on: the one that shows its centre, else the one the window is
// on. Saved values may be anything a file holds, so they are added up in 64 bits.
const QScreen* screenFor(const WindowLayout::Frame& frame, const QWidget& window)
{
    // The width is halved before the sum, and the sum is done in 64 bits so that a left edge near
    // the int limit cannot overflow. Example: left 100 and width 801 give a centre x of 100 + 400
    // = 500.
    const std::int64_t x = std::int64_t{frame.left} + frame.width / 2;
    const std::int64_t y = std::int64_t{frame.top} + frame.height / 2;
    // Screens are tried in the order Qt lists them, so where available areas overlap the first
    // match wins. QRect's right() and bottom() are inclusive edges.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        if (x >= area.left() && x <= area.right() && y >= area.top() && y <= area.bottom())
            return screen;
    }
    // When no screen contains the centre, the window's current screen is used, then the primary
    // one. Qt returns a null primary screen when it has no screens, and the caller checks for
    // that.
    return window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
}

// The window's place and size (without its frame) at most as large as the screen's free area and,
// with its frame and title bar, wholly on it; not below the window's smallest size.
QRect placedOn(const QRect& area, const QMargins& frameMargins, const WindowLayout::Frame& frame,
               const QSize& minimum)
{
    // std::max(low, high) keeps std::clamp's rule low <= high when the free area is smaller than
    // the minimum; then the minimum wins. Example: width 3000 with minimum 400 and free width 1900
    // gives 1900; with free width 300 it gives 400.
    const auto clamped = [](std::int64_t value, std::int64_t low, std::int64_t high) {
        return static_cast<int>(std::clamp(value, low, std::max(low, high)));
    };
    // Removing the frame margins from the available area leaves room for the title bar and borders
    // around the client rectangle that is returned.
    const QRect inside = area.marginsRemoved(frameMargins);
    const int width = clamped(frame.width, minimum.width(), inside.width());
    const int height = clamped(frame.height, minimum.height(), inside.height());
    // The left edge lies between inside.left() and the last position where the whole width still
    // fits. Example: inside left 0, inside width 1900, window width 1000 and saved left 1500 give
    // a highest left of 900, so 900.
    return {clamped(frame.left, inside.left(), std::int64_t{inside.left()} + inside.width() - width),
            clamped(frame.top, inside.top(), std::int64_t{inside.top()} + inside.height() - height), width,
            height};
}

// The border width on each side, as the gap between the frame geometry (decoration included) and
// the client geometry.
QMargins frameMarginsOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

}  // namespace

PreferenceFiles::PreferenceFiles(MainWindow& window, TripComments& comments)
    : window_(window), comments_(comments)
{}

// Success is silent; only a failure shows its message, as an error, through the window's prompter.
void PreferenceFiles::tell(const Status& status)
{
    if (!status)
        window_.prompter().error(QString::fromStdString(status.message()));
}

void PreferenceFiles::loadProgramPreferences(bool restoreWindowLayout)
{
    // The loader reports its problem through this out-parameter and still returns preferences.
    // Those preferences are applied before the message is shown.
    Status problem = Status::success();
    const ProgramPreferences preferences = kilvar::loadProgramPreferences(programPreferencesPath(), &problem);
    MainState& state = window_.state();
    state.noPersonal = preferences.noPersonal;
    applyGridOptions(preferences.grid);
    // The report's trip kinds are kept in the device profile alone.
    ReportOptions report = preferences.report;
    // Copying the personal and work flags from the panel as it stands means applying these options
    // leaves those two flags unchanged.
    const ReportOptions shown = reportOptions();
    report.showPersonalMiles = shown.showPersonalMiles;
    report.showWorkMiles = shown.showWorkMiles;
    applyReportOptions(report);
    if (restoreWindowLayout)
        this->restoreWindowLayout(preferences.window);
    restoreDialogFolders(preferences.folders);
    // The message is shown last, after every value has been applied, so a partly failed load still
    // takes effect.
    tell(problem);
}

Status PreferenceFiles::writeProgramPreferences()
{
    // The writing calls only return a Status. Each caller then chooses to show it through tell or
    // to collect its message.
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
    // An empty path ends the load with nothing changed and no message.
    const std::filesystem::path file = deviceProfilePath(GetAppDataFolder(), state.serialText);
    if (file.empty())
        return;
    // Loading starts from the current settings, so any value the file does not supply keeps what
    // the window shows now. The connection's open state is passed to the loader as well.
    DeviceProfile profile = currentProfile();
    const Status loaded = kilvar::loadDeviceProfile(file, state.connection.isOpen(), profile);
    state.noPersonal = profile.noPersonal;
    // The odometer table in MainState is resized to the profile's row count and then overwritten
    // row by row, so rows past the loaded count are dropped.
    state.reportCarEndMiles.resize(profile.odometer.size());
    for (std::size_t i = 0; i < profile.odometer.size(); ++i) {
        const OdometerRow& row = profile.odometer[i];
        state.reportCarEndMiles[i] = {row.carId, row.endReading, row.type};
    }
    // These are applied even when loading failed, using the profile as the loader left it.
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
    // Comments are saved after the profile, whether or not the profile write succeeded.
    comments_.saveComments();
}

std::vector<std::string> PreferenceFiles::saveBeforeClose()
{
    std::vector<std::string> failures;
    // Both writes run to build the list before any status is checked, so a failed
    // program-preferences write does not stop the device profile from being written.
    for (const Status& saved : {writeProgramPreferences(), writeDeviceProfile()})
        if (!saved)
            failures.push_back(saved.message());
    // The comment file's result is not a Status, so its message is added separately. An empty
    // vector means every save succeeded.
    if (const CommentSaveResult comments = comments_.writeCommentFile(); !comments.ok())
        failures.push_back(comments.message);
    return failures;
}

ProgramPreferences PreferenceFiles::currentPreferences() const
{
    ProgramPreferences preferences;
    // The program preferences copy the grid and report values from the same snapshot the device
    // profile is built from, so both files hold the same values at the moment of saving.
    const DeviceProfile profile = currentProfile();
    preferences.noPersonal = profile.noPersonal;
    preferences.grid = profile.grid;
    preferences.report = profile.report;
    preferences.window = currentWindowLayout();
    const RecentFolders& folders = window_.recentFolders();
    // The order must match the DialogFolders fields that restoreDialogFolders reads: export, PDF,
    // then data file.
    preferences.folders = {folders.lastFolder(RecentFolders::Kind::exportFile).toStdString(),
                           folders.lastFolder(RecentFolders::Kind::reportPdf).toStdString(),
                           folders.lastFolder(RecentFolders::Kind::dataFile).toStdString()};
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
    // The grid's time-zone offset comes from MainState, while the trip kinds shown come from the
    // trips page.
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
    // The unit is stored as a number: 1 for kilometres, 0 for miles. applyReportOptions treats
    // only 1 as kilometres, so any other stored number means miles.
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
    // Starting from the panel's current settings keeps its report dates, which ReportOptions does
    // not carry.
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

void PreferenceFiles::restoreDialogFolders(const DialogFolders& folders)
{
    RecentFolders& recent = window_.recentFolders();
    recent.setLastFolder(RecentFolders::Kind::exportFile, QString::fromStdString(folders.exportFolder));
    recent.setLastFolder(RecentFolders::Kind::reportPdf, QString::fromStdString(folders.pdfFolder));
    recent.setLastFolder(RecentFolders::Kind::dataFile, QString::fromStdString(folders.dataFileFolder));
}

WindowLayout PreferenceFiles::currentWindowLayout() const
{
    WindowLayout layout;
    // normalGeometry is the frame the window has when it is not maximized, so a maximized window
    // still saves the frame it returns to. An invalid rectangle leaves the frame unset, and
    // restoreWindowLayout then skips it.
    const QRect frame = window_.normalGeometry();
    if (frame.isValid())
        layout.frame = WindowLayout::Frame{frame.x(), frame.y(), frame.width(), frame.height()};
    layout.maximized = window_.isMaximized();
    layout.tripsSplitter = window_.tripsPage().splitSizes();
    return layout;
}

void PreferenceFiles::restoreWindowLayout(const WindowLayout& layout)
{
    // A place or a size that no screen can show (a screen since gone, a damaged file) is brought
    // onto the screen; the next save keeps it so.
    if (layout.frame) {
        if (const QScreen* screen = screenFor(*layout.frame, window_))
            window_.setGeometry(placedOn(screen->availableGeometry(), frameMarginsOf(window_), *layout.frame,
                                         window_.minimumSize()));
    }
    // Maximizing is added to the existing window state after the normal geometry is set, so
    // un-maximizing returns to the restored frame.
    if (layout.maximized)
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    // Splitter sizes are restored even when no frame was saved.
    window_.tripsPage().restoreSplitSizes(layout.tripsSplitter);
}

}  // namespace kilvar
