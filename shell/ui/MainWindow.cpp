/*
 * Assembles the main window: the toolbar commands, a tab control of pages, a collapsible side
 * panel of settings editors, and the flows for downloading, maintenance, trips, comments,
 * corrections and reports. These flows share one MainState through a DeviceContext. The
 * constructor builds them in a fixed order, because later steps use widgets made by earlier ones.
 * User commands pass through the progress window's idle guard, so only one task runs at a time.
 * The first show does one-time setup, and closing first asks about unsaved device settings and
 * retries failed preference saves.
 */
#include "shell/ui/MainWindow.h"

#include "common/AppDataFolder.h"
#include "common/Clock.h"
#include "common/Version.h"
#include "common/ui/ProgressWindow.h"
#include "common/ui/QtPrompter.h"
#include "device/ManufacturingSettings.h"
#include "device/ui/ActivityList.h"
#include "device/ui/CarSettingsPanel.h"
#include "device/ui/ConfigurationEditorPanels.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/DeviceMaintenance.h"
#include "device/ui/EngineeringPage.h"
#include "device/ui/MainState.h"
#include "device/ui/ManufacturingPage.h"
#include "device/ui/MileTrackingPanel.h"
#include "device/ui/SaveFlow.h"
#include "device/ui/StatusBar.h"
#include "help/ui/HelpWindow.h"
#include "reports/SummaryReport.h"
#include "reports/ui/OdometerGrid.h"
#include "reports/ui/PrintReportFlow.h"
#include "reports/ui/ReportPreview.h"
#include "reports/ui/ReportSettingsPanel.h"
#include "reports/ui/WindowReportSources.h"
#include "shell/ConfigFiles.h"
#include "shell/ui/AboutDialog.h"
#include "shell/ui/BuildVersion.h"
#include "shell/ui/DeviceChange.h"
#include "shell/ui/PreferenceFiles.h"
#include "shell/ui/SidePanel.h"
#include "shell/ui/UdevHotPlugMonitor.h"
#include "shell/ui/WelcomePage.h"
#include "sync/DownloadManager.h"
#include "sync/ui/SynchronizeFlow.h"
#include "views/CommentFile.h"
#include "views/ui/CommentDialog.h"
#include "views/ui/CsvExportFlow.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/DetailTripsView.h"
#include "views/ui/EditTripOptionsDialog.h"
#include "views/ui/RangeDatePicker.h"
#include "views/ui/TripComments.h"
#include "views/ui/TripCorrectionFlow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

namespace kilvar {

namespace {

// The same size is used for the toolbar's icon size, for the size themeIcon checks and scales to,
// and for the pixmaps inColour paints.
constexpr QSize toolIconSize(24, 24);

// The logger's settings can be changed only with the logger; without it the user is told so.
bool loggerConnected(const MainState& state, Prompter& prompter, const char* settings)
{
    // Being connected means only that the connection is open. `settings` is inserted into the
    // message, so "Car" reads "Device Car Settings".
    if (state.connection.isOpen())
        return true;
    prompter.information(QStringLiteral("You must be connected to a Kilvar GPS Module before you can change the "
                                        "Device %1 Settings.")
                             .arg(QLatin1String(settings)));
    return false;
}

// An icon without a picture of the toolbar's size would show smaller than the others and put its
// caption out of line with theirs.
QIcon themeIcon(const QStyle* style, const char* name, QStyle::StandardPixmap fallback)
{
    // The theme icon is tried first, and the style's standard icon is the fallback when the theme
    // has none by that name.
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
    // An icon that can supply exactly 24x24 is kept as it is. Otherwise its best pixmap is scaled,
    // so a 16x16 picture becomes 24x24 with its aspect ratio kept.
    if (icon.actualSize(toolIconSize) == toolIconSize)
        return icon;
    return QIcon(
        icon.pixmap(toolIconSize).scaled(toolIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// A one-colour picture drawn in the colour of the toolbar's text, so that it reads on a light and
// on a dark palette alike.
QIcon inColour(const QIcon& icon, const QColor& colour)
{
    QIcon tinted;
    // Pixmaps at device pixel ratios 1 and 2 are both tinted, so a screen with ratio 2 finds a
    // tinted pixmap drawn at its own density.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap = icon.pixmap(toolIconSize, ratio);
        QPainter painter(&pixmap);
        // SourceIn keeps each pixel's alpha and replaces only its colour, so the shape survives
        // and transparent areas stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), pixmap.size()), colour);
        painter.end();
        tinted.addPixmap(pixmap);
    }
    return tinted;
}

// The hint with the command's keys: "Help (F1)".
void showKeysInHint(QAction* action, const QKeySequence& keys)
{
    // NativeText writes the keys the way the platform shows them in menus.
    action->setToolTip(action->toolTip() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                       QLatin1Char(')'));
}

// "1. FORD Focus", as the odometer grid names a car, with its model.
QString carChoiceName(const Car& car)
{
    std::string name = odometerCarText(car);
    // The model is added only when the car has one; otherwise the name matches the odometer grid's
    // text exactly.
    if (!car.model.empty())
        name += ' ' + car.model;
    return QString::fromStdString(name);
}

QWidget* emptyPage(const QString& name, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    return page;
}

}  // namespace

// With all-default Options, the window makes its own prompter, monitor and preview, and falls back
// to the shared store and the real waiter.
MainWindow::MainWindow() : MainWindow(Options{}) {}

MainWindow::MainWindow(Options options, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(titleText));
    setMinimumSize(minimumWindowSize);
    resize(1120, 720);

    // If no prompter is injected, the window makes one and keeps it in ownPrompter_, which keeps
    // prompter_ valid for the window's lifetime.
    if (options.prompter == nullptr) {
        ownPrompter_ = std::make_unique<QtPrompter>(this);
        options.prompter = ownPrompter_.get();
    }
    prompter_ = options.prompter;
    programFolder_ = QCoreApplication::applicationDirPath().toStdString();
    // An injected waiter replaces realWaiter for both the state and the device context.
    Waiter& waiter = options.waiter != nullptr ? *options.waiter : realWaiter();
    state_ = std::make_unique<MainState>(waiter);
    activity_ = new ActivityList(this);
    status_ = new StatusBar(this);
    setStatusBar(status_);
    // The progress window is created once, right after the main window, and reused.
    progress_ = new ProgressWindow(this);
    // So are the trips edit options and the comment dialogs, after it.
    editTripOptions_ = new EditTripOptionsDialog(this);
    commentDialog_ = new CommentDialog(this);
    // The context holds references to the state, prompter, activity list, status bar, progress
    // window and waiter, so each of these is created before it. Its editors are added later, in
    // buildSettingsEditors.
    context_ = std::make_unique<DeviceContext>(
        DeviceContext{*state_, *prompter_, *activity_, *status_, *progress_, waiter, localCurrentYear});
    maintenance_ = new DeviceMaintenance(*context_, this);
    // The store is DownloadManager::instance() unless one is injected.
    DownloadManager& store = options.store != nullptr ? *options.store : DownloadManager::instance();
    store_ = &store;
    synchronize_ = new SynchronizeFlow(*context_, store, *this, this);
    synchronize_->setRecentFolders(&folders_);
    // DeviceChanges gets the synchronize flow so that an unplugged logger can stop a running
    // download.
    deviceChanges_ = new DeviceChanges(*context_, *synchronize_, this);

    // The order matters. buildCentre adds the pages made by buildPages and creates the side panel.
    // buildSettingsEditors uses that panel and the manufacturing page. buildTripsView connects to
    // the engineering page. wireReports needs the trips view and the odometer grid.
    // PreferenceFiles needs the comments made in wireComments.
    buildMenuBar();
    buildToolBar();
    buildPages();
    buildCentre();
    buildSettingsEditors();
    buildTripsView(store);
    wireComments(store);
    wireReports(store, options.preview);
    wireCorrections(store, options.waiter);
    preferences_ = std::make_unique<PreferenceFiles>(*this, *comments_);
    // This is connected after the carSaved handler in buildSettingsEditors, so the odometer grid
    // rows are written before the device profile is saved.
    connect(carSettings_, &CarSettingsPanel::carSaved, this, [this] { preferences_->saveDeviceProfile(); });
    wireCommands(store);

    // The panel's built width is kept as the width to reopen to; the panel then starts closed, at
    // width 0, with the welcome page showing.
    sidePanelWidth_ = sidePanel_->panelWidth();
    sidePanel_->setCarPanelHeight(SidePanel::carPanelHeight);
    sidePanel_->setPanelWidth(0);
    state_->carAddMode = false;
    pages_->setCurrentWidget(welcomePage_);

    // The signals are connected before start, so an event that arrives right after starting still
    // reaches DeviceChanges. A failed start is only logged, and the window runs without plug
    // events.
    monitor_ = options.monitor ? std::move(options.monitor) : std::make_unique<UdevHotPlugMonitor>();
    connect(monitor_.get(), &HotPlugMonitor::deviceArrived, deviceChanges_, &DeviceChanges::arrived);
    connect(monitor_.get(), &HotPlugMonitor::deviceRemoved, deviceChanges_, &DeviceChanges::removed);
    if (!monitor_->start())
        activity_->append(QStringLiteral("Failed to register device notification"));

    state_->settings = BasicSettings{};
}

// unique_ptr members such as state_ and context_ are destroyed after this body but before the
// QMainWindow base deletes its child objects. Deleting a child also removes it from its parent, so
// these flows end while what they refer to still exists, and Qt does not delete them a second
// time.
MainWindow::~MainWindow()
{
    // The flows refer to the state and the pages; they go first.
    delete printReport_;
    delete deviceChanges_;
    delete tripsView_;
    delete synchronize_;
    delete maintenance_;
}

void MainWindow::buildMenuBar()
{
    // The Edit menu holds only Undo. It starts disabled, and wireCorrections ties its enabled
    // state to the corrections flow's undoAvailable.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    undoAction_ = edit->addAction(QStringLiteral("&Undo"));
    undoAction_->setObjectName(QStringLiteral("undoAction"));
    undoAction_->setShortcut(QKeySequence::Undo);
    undoAction_->setStatusTip(QStringLiteral("Take back the last correction of a trip"));
    undoAction_->setEnabled(false);
}

void MainWindow::buildToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("Commands"));
    toolBar_->setObjectName(QStringLiteral("dxBarManager1Bar"));
    // The toolbar stays fixed in place: it can be neither moved nor floated.
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(toolIconSize);
    const QStyle* style = this->style();

    // Each command's hint is used as both its tooltip and its status-bar tip.
    auto addCommand = [&](const char* name, const QString& caption, const QString& hint, const QIcon& icon) {
        QAction* action = toolBar_->addAction(icon, caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };
    downloadAction_ = addCommand("dxBarButtonDownload", QStringLiteral("Download"),
                                 QStringLiteral("Download Data From Device / Synchronize"),
                                 themeIcon(style, "folder-download", QStyle::SP_ArrowDown));
    openAction_ = addCommand("dxBarButtonOpen", QStringLiteral("Open"),
                             QStringLiteral("Open/Close Configuration Panel"),
                             themeIcon(style, "view-left-new", QStyle::SP_FileDialogListView));
    runAction_ =
        addCommand("dxBarButtonRun", QStringLiteral("Run"), QStringLiteral("Show Detail Trips /Maps"),
                   themeIcon(style, "view-list-details", QStyle::SP_FileDialogDetailedView));
    toolBar_->addSeparator();
    resetAction_ = addCommand("Reset", QStringLiteral("Reset"), QStringLiteral("Reset Device"),
                              themeIcon(style, "system-reboot", QStyle::SP_BrowserReload));
    saveAction_ =
        addCommand("dxBarButtonSave", QStringLiteral("Save"), QStringLiteral("Save Configuration to Device"),
                   themeIcon(style, "document-save", QStyle::SP_DialogSaveButton));
    printReportAction_ =
        addCommand("dxBarButtonStop", QStringLiteral("Stop"), QStringLiteral("Print Report..."),
                   themeIcon(style, "document-print", QStyle::SP_FileDialogContentsView));
    printReportAction_->setEnabled(false);  // until trips are loaded
    connectAction_ = addCommand("ConnectButton", QStringLiteral("Connect"), QStringLiteral("Reconnect"),
                                themeIcon(style, "network-wired", QStyle::SP_ComputerIcon));
    wholeLogAction_ = addCommand("WholeLogButton", QStringLiteral("Whole Log"),
                                 QStringLiteral("Download the whole log again"),
                                 themeIcon(style, "emblem-synchronizing", QStyle::SP_MediaSkipBackward));
    helpAction_ = addCommand("dxBarButtonHelp", QStringLiteral("Help"), QStringLiteral("Help"),
                             themeIcon(style, "help-contents", QStyle::SP_DialogHelpButton));

    // The download and whole-log commands get real shortcuts, and their hints then have the keys
    // appended.
    downloadAction_->setShortcut(QKeySequence::Refresh);
    wholeLogAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    helpAction_->setShortcut(QKeySequence::HelpContents);
    for (QAction* action : {downloadAction_, wholeLogAction_, helpAction_})
        showKeysInHint(action, action->shortcut());
    // The Print keys appear only in the hint and are not assigned to the action; they belong to
    // the QShortcut made in wireCommands.
    showKeysInHint(printReportAction_, QKeySequence::Print);
    updatePaletteIcons();

    // Help starts no task and touches no trips: it stays at hand while a task runs, and so does
    // "About Kilvar Log" in its menu.
    connect(helpAction_, &QAction::triggered, this, &MainWindow::showHelp);
    auto* aboutAction = new QAction(QStringLiteral("About Kilvar Log"), this);
    aboutAction->setObjectName(QStringLiteral("aboutAction"));
    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    auto* helpMenu = new QMenu(this);
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addAction(helpAction_);
    helpMenu->addAction(aboutAction);
    // The help button becomes a split button: its face runs Help, and its arrow opens the menu
    // with Help and About. The cast is checked because widgetForAction returns a plain QWidget
    // pointer.
    if (auto* helpButton = qobject_cast<QToolButton*>(toolBar_->widgetForAction(helpAction_))) {
        helpButton->setMenu(helpMenu);
        helpButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

void MainWindow::updatePaletteIcons()
{
    // Only the fallback picture is tinted. When the theme has emblem-synchronizing, themeIcon's
    // choice stays; otherwise the standard icon is redrawn in the current WindowText colour.
    if (!QIcon::hasThemeIcon(QStringLiteral("emblem-synchronizing")))
        wholeLogAction_->setIcon(inColour(style()->standardIcon(QStyle::SP_MediaSkipBackward),
                                          palette().color(QPalette::WindowText)));
}

void MainWindow::changeEvent(QEvent* event)
{
    // The null check skips palette changes that come before buildToolBar has made the action; each
    // later change re-tints the fallback icon.
    if (event->type() == QEvent::PaletteChange && wholeLogAction_ != nullptr)
        updatePaletteIcons();
    QMainWindow::changeEvent(event);
}

void MainWindow::showHelp()
{
    // A null help window gets no connection. From the help window, the About request opens the
    // same dialog as the menu entry.
    if (HelpWindow* help = HelpWindow::showHelp(*prompter_, programFolder_, this))
        connect(help, &HelpWindow::aboutRequested, this, &MainWindow::showAbout);
}

void MainWindow::showAbout()
{
    // The dialog takes whichever window is active as its parent, so when asked for from the help
    // window it opens over that window. exec runs it modally, and it is destroyed when exec
    // returns.
    AboutDialog about(*prompter_,
                      QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : this);
    about.exec();
}

void MainWindow::buildPages()
{
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("cxPageControl1"));
    pages_->setDocumentMode(true);

    welcomePage_ = new WelcomePage(pages_);
    pages_->addTab(welcomePage_, QStringLiteral("Settings / Synchronize"));
    tripsPage_ = new DetailTripsPage(pages_);
    pages_->addTab(tripsPage_, DetailTripsPage::caption());
    summaryReportPage_ = emptyPage(QStringLiteral("SummaryReportTab"), pages_);
    pages_->addTab(summaryReportPage_, QStringLiteral("Summary Report"));
    detailReportPage_ = emptyPage(QStringLiteral("DetailReportTab"), pages_);
    pages_->addTab(detailReportPage_, QStringLiteral("Detail Report"));
    engineeringPage_ = new EngineeringPage(*context_, pages_);
    pages_->addTab(engineeringPage_, QStringLiteral("TestTab"));
    // The manufacturing page gets setTemplateDefaultCar as a callback, so it can have the car
    // editor store a default car and find out whether the save succeeded.
    manufacturingPage_ = new ManufacturingPage(
        *context_, *maintenance_, [this] { return setTemplateDefaultCar(); }, systemClock(), pages_);
    pages_->addTab(manufacturingPage_, QStringLiteral("Manufacture Settings"));
}

// The trips page's handlers live in DetailTripsView; the window answers what they ask of it.
void MainWindow::buildTripsView(DownloadManager& store)
{
    const QDate today = QDate::currentDate();
    // The latest dates run from today to two days ahead.
    tripsPage_->setLatestDates(today, today.addDays(2));
    tripsView_ = new DetailTripsView(*tripsPage_, store, *prompter_, *progress_, *this, this);
    // Each reset of the trips model re-evaluates whether export, comment and print have any trips
    // to act on.
    connect(&tripsPage_->model(), &QAbstractItemModel::modelReset, this, &MainWindow::updateTripCommands);
    connect(tripsView_, &DetailTripsView::outcome, status_, &StatusBar::showOutcome);
    connect(engineeringPage_, &EngineeringPage::clearTripsRequested, this,
            [this] { tripsView_->clear(); });
}

// Every command goes through the progress window's guard: while a task runs, none starts.
void MainWindow::wireCommands(DownloadManager& store)
{
    const auto command = [this](auto* sender, auto signal, auto handler) {
        connect(sender, signal, this, progress_->whenIdle(handler));
    };
    command(downloadAction_, &QAction::triggered, [this] { synchronize_->download(); });
    command(welcomePage_, &WelcomePage::synchronizeClicked, [this] {
        // The welcome page's button stays disabled while download() runs and is enabled again when
        // it returns.
        welcomePage_->setSynchronizeEnabled(false);
        synchronize_->download();
        welcomePage_->setSynchronizeEnabled(true);
    });
    command(openAction_, &QAction::triggered, [this] { toggleSidePanel(); });
    command(sidePanelToggle_, &QToolButton::clicked, [this] { toggleSidePanel(); });
    command(runAction_, &QAction::triggered, [this] { tripsView_->run(); });
    command(resetAction_, &QAction::triggered, [this] { maintenance_->resetLogger(); });
    command(saveAction_, &QAction::triggered, [this] { saveConfiguration(); });
    command(printReportAction_, &QAction::triggered, [this] { togglePrintReport(); });
    command(tripsPage_, &DetailTripsPage::printClicked, [this] { printFromTripsPage(); });
    // Ctrl+P shows the report settings, and prints once they are in view.
    command(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, [this] {
        // With no trips the print action is disabled, so the shortcut does nothing either.
        if (!printReportAction_->isEnabled())
            return;
        if (reportSettingsInView())
            printReport_->printReport();
        else
            togglePrintReport();
    });
    command(connectAction_, &QAction::triggered, [this] { maintenance_->reconnect(); });
    command(welcomePage_, &WelcomePage::carSettingsClicked, [this] { openCarSettings(); });
    command(welcomePage_, &WelcomePage::mileTrackingClicked, [this] { openMileTracking(); });
    command(welcomePage_, &WelcomePage::reportSettingsClicked, [this] { openReportSettings(); });
    command(welcomePage_, &WelcomePage::viewTripsClicked, [this] { tripsView_->viewTrips(); });
    command(wholeLogAction_, &QAction::triggered, [this] { maintenance_->downloadWholeLog(); });
    // Confirmed inside the guarded command above: no task runs yet.
    connect(maintenance_, &DeviceMaintenance::wholeLogConfirmed, this,
            [this] { synchronize_->downloadWholeLog(); });
    // An empty file path means nothing was exported, and the recent folders and status bar are
    // left alone. Otherwise the exported file is remembered under exportFile and the outcome text
    // is shown.
    command(tripsPage_, &DetailTripsPage::exportClicked, [this, &store] {
        const ExportOutcome exported =
            exportListedTrips(tripsPage_->model(), store, *prompter_,
                              folders_.folder(RecentFolders::Kind::exportFile).toStdString(), tripInputs());
        if (exported.file.empty())
            return;
        folders_.remember(RecentFolders::Kind::exportFile, QString::fromStdString(exported.file.string()));
        status_->showOutcome(exported.text);
    });
    command(tripsPage_, &DetailTripsPage::editTripsClicked, [this] { chooseEditColumns(); });
    command(tripsPage_, &DetailTripsPage::commentClicked, [this] { comments_->editFocusedTrip(); });
    // The double click carries a record index and is connected directly. It checks isBusy itself,
    // so it is ignored while a task runs.
    connect(tripsPage_, &DetailTripsPage::commentRequested, this, [this](std::size_t record) {
        if (!progress_->isBusy())
            comments_->editRecord(record);
    });
}

// Add/Edit Comment and the double click on a row.
void MainWindow::wireComments(DownloadManager& store)
{
    // TripComments holds the comment memory and comment file that clearCommentMemory,
    // savePreferencesAndProfile and showDownloadedTrips use later.
    comments_ = new TripComments(*tripsPage_, store, *prompter_, *commentDialog_, this);
}

void MainWindow::wireCorrections(DownloadManager& store, Waiter* waiter)
{
    // Corrections ask for the data file through a callback, so they use whatever file synchronize_
    // holds at that moment rather than one captured now.
    corrections_ = new TripCorrectionFlow(
        *tripsPage_, store, *prompter_, *progress_, [this] { return tripsDataFile(); }, waiter, this);
    // The cars of the logger read, else those the device profile's odometer grid names.
    tripsPage_->setCarChoices([this] {
        // The list is rebuilt every time the page asks, so it follows the cars currently in the
        // state and the current odometer rows.
        std::vector<DetailTripsPage::CarChoice> choices;
        for (const Car& car : reportCars(state_->cars, reportSources_->odometerRows()).cars)
            choices.push_back({car.id, carChoiceName(car)});
        return choices;
    });
    connect(undoAction_, &QAction::triggered, corrections_, &TripCorrectionFlow::undo);
    connect(corrections_, &TripCorrectionFlow::undoAvailable, undoAction_, &QAction::setEnabled);
    connect(corrections_, &TripCorrectionFlow::outcome, status_, &StatusBar::showOutcome);
}

void MainWindow::chooseEditColumns()
{
    // DeleteTrips turns on only the second column flag and EditCarId only the first; any other
    // answer turns both off.
    switch (editTripOptions_->choose()) {
    case EditTripOptionsDialog::DeleteTrips:
        tripsPage_->showEditColumns(false, true);
        break;
    case EditTripOptionsDialog::EditCarId:
        tripsPage_->showEditColumns(true, false);
        break;
    default:
        tripsPage_->showEditColumns(false, false);
        break;
    }
}

// The report settings in the side panel, the print command behind them and behind "Stop" and
// "Print...", and the report dates following the trips page.
void MainWindow::wireReports(DownloadManager& store, ReportPreview* preview)
{
    // The panel starts from the clock's current time, or from 0 when the clock gives none.
    reportPanel_ = new ReportSettingsPanel(systemClock().now().value_or(0), sidePanel_);
    sidePanel_->setContent(SidePanel::Category::reportSettings, reportPanel_);
    reportPanel_->setOdometerGrid(odometerGrid_);
    reportSources_ = std::make_unique<WindowReportSources>(*state_, *tripsPage_);
    // Without an injected preview, the window owns a print preview window, which reports a saved
    // PDF on the status bar using the file's native path.
    if (preview == nullptr) {
        ownPreview_ = std::make_unique<PrintPreviewWindow>(
            *prompter_, this, [this] { return tripInputs(); }, &folders_, [this](const QString& file) {
                status_->showOutcome(QStringLiteral("Report saved as PDF to ") + QDir::toNativeSeparators(file));
            });
        preview = ownPreview_.get();
    }
    printReport_ =
        new PrintReportFlow(*reportPanel_, store, *reportSources_, *prompter_, *preview, systemClock(), this);

    // A print request from the panel passes through the same idle guard as the toolbar commands.
    connect(reportPanel_, &ReportSettingsPanel::printRequested, this,
            progress_->whenIdle([this] { printReport_->printReport(); }));
    connect(reportPanel_, &ReportSettingsPanel::closeRequested, this, &MainWindow::toggleSidePanel);
    // The report unit counts as a change of the car settings, as choosing a car does.
    connect(reportPanel_, &ReportSettingsPanel::unitChanged, this,
            [this] { state_->settingsModified = true; });
    connect(tripsView_, &DetailTripsView::runRangeFound, reportPanel_, &ReportSettingsPanel::takeRunRange);
    connect(tripsView_, &DetailTripsView::gridFiltered, this, [this](const TripFilter& filter) {
        // The grid filter's GMT offset index becomes the report's offset, and the panel takes the
        // rest of the filter.
        state_->GMTOffsetReport = filter.gmtOffsetIndex;
        reportPanel_->takeTripsFilter(filter);
    });
    connect(sidePanel_, &SidePanel::widthChanged, this, &MainWindow::updatePrintButton);
    // Only the report settings category matters here: expanding it refreshes the odometer rows,
    // and any change re-evaluates the trips page's print button.
    connect(sidePanel_, &SidePanel::expandedChanged, this,
            [this](SidePanel::Category category, bool expanded) {
                if (category != SidePanel::Category::reportSettings)
                    return;
                if (expanded)
                    odometerGrid_->showRows();
                updatePrintButton();
            });
}

bool MainWindow::reportSettingsInView() const
{
    // Both conditions must hold: a collapsed category in an open panel, or an expanded one in a
    // closed panel, is not in view.
    return sidePanel_->isOpen() && sidePanel_->isExpanded(SidePanel::Category::reportSettings);
}

void MainWindow::togglePrintReport()
{
    // A second press closes the panel. Otherwise only the report category is expanded, and the
    // panel opens to its remembered width.
    if (reportSettingsInView()) {
        closeSidePanel();
        return;
    }
    sidePanel_->expandOnly(SidePanel::Category::reportSettings);
    openSidePanel();
}

void MainWindow::printFromTripsPage()
{
    openSidePanel();
    sidePanel_->expandOnly(SidePanel::Category::reportSettings);
    // The trips page's current filter, read in the grid's GMT offset, supplies the start and end
    // that the report takes over.
    const TripFilter shown = tripsPage_->filter(state_->GMTOffsetGrid);
    reportPanel_->takeTripRange(shown.start, shown.end);
}

void MainWindow::updatePrintButton()
{
    // The trips page's print button is enabled only while trips exist and the report settings are
    // out of view; while they are shown, the panel's own print request serves instead.
    tripsPage_->setPrintEnabled(printReportAction_->isEnabled() && !reportSettingsInView());
}

// An empty grid (a canceled download, a filter that matches nothing) has nothing to print, export
// or comment on.
void MainWindow::updateTripCommands()
{
    // One record is enough to enable export, comment and print; the trips page's print button then
    // follows through updatePrintButton.
    const bool trips = tripsPage_->model().recordCount() > 0;
    tripsPage_->setExportEnabled(trips);
    tripsPage_->setCommentEnabled(trips);
    printReportAction_->setEnabled(trips);
    updatePrintButton();
}

void MainWindow::openReportSettings()
{
    // With an empty grid the report settings do not open, and the user is told to synchronize
    // first.
    if (tripsPage_->model().recordCount() == 0) {
        prompter_->information(QStringLiteral(
            "There are no trips uploaded into the software. Please Synchronize first to download data."));
        return;
    }
    sidePanel_->expandOnly(SidePanel::Category::reportSettings);
    openSidePanel();
}

void MainWindow::buildCentre()
{
    auto* centre = new QWidget(this);
    auto* layout = new QHBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // From left to right come the side panel, a 14-pixel toggle button, and the pages, which take
    // all the remaining width through stretch 1.
    sidePanel_ = new SidePanel(centre);
    layout->addWidget(sidePanel_);

    sidePanelToggle_ = new QToolButton(centre);
    sidePanelToggle_->setObjectName(QStringLiteral("sidePanelSplitter"));
    sidePanelToggle_->setToolTip(QStringLiteral("Open/Close Configuration Panel"));
    sidePanelToggle_->setArrowType(Qt::RightArrow);
    sidePanelToggle_->setAutoRaise(true);
    sidePanelToggle_->setFixedWidth(14);
    sidePanelToggle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(sidePanelToggle_);
    layout->addWidget(pages_, 1);
    setCentralWidget(centre);

    connect(sidePanel_, &SidePanel::widthChanged, this, [this](int width) {
        // A width of 2 or more counts as open, so the arrow points left to close. Every width
        // change also updates which categories are available.
        sidePanelToggle_->setArrowType(width >= 2 ? Qt::LeftArrow : Qt::RightArrow);
        updateCategoryPanels();
    });
    connect(sidePanel_, &SidePanel::expandedChanged, this,
            [this](SidePanel::Category category, bool expanded) {
                // Collapsing the car settings sets the report's GMT offset back to the grid's,
                // just as closing the panel does.
                if (category == SidePanel::Category::carSettings && !expanded)
                    state_->GMTOffsetReport = state_->GMTOffsetGrid;
            });
}

void MainWindow::buildSettingsEditors()
{
    using Category = SidePanel::Category;
    // The grid is built over the state's reportCarEndMiles, the rows onFirstShow later resets.
    odometerGrid_ = new OdometerGrid(state_->reportCarEndMiles, sidePanel_);
    carSettings_ = new CarSettingsPanel(*state_, *prompter_, *progress_, sidePanel_);
    // After a car is saved, the grid's rows are rewritten from the state's cars.
    connect(carSettings_, &CarSettingsPanel::carSaved, odometerGrid_,
            [this] { odometerGrid_->writeOdometerGridRows(state_->cars); });
    sidePanel_->setContent(Category::carSettings, carSettings_);
    connect(carSettings_, &CarSettingsPanel::panelHeightChanged, sidePanel_, &SidePanel::setCarPanelHeight);

    mileTracking_ = new MileTrackingPanel(*state_, *prompter_, *progress_, sidePanel_);
    sidePanel_->setContent(Category::mileTracking, mileTracking_);
    connect(manufacturingPage_, &ManufacturingPage::timeZoneRead, mileTracking_, &MileTrackingPanel::refresh);

    // The editors are placed in the shared device context; saveConfiguration also passes them in
    // explicitly.
    editors_ = std::make_unique<ConfigurationEditorPanels>(*carSettings_, *mileTracking_);
    context_->editors = editors_.get();
}

void MainWindow::showPreferences()
{
    carSettings_->showOptions();
    odometerGrid_->showRows();
}

SaveOutcome MainWindow::saveConfiguration()
{
    return saveConfigurationToDevice(*context_, *editors_);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // showEvent fires every time the window is shown, including when setSynchronizing hides and
    // reshows it; created_ limits onFirstShow to the first time.
    if (!created_) {
        created_ = true;
        onFirstShow();
    }
    QMainWindow::showEvent(event);
}

void MainWindow::onFirstShow()
{
    // A folder that cannot be made shows when the first file in it is written.
    if (const std::filesystem::path folder = GetAppDataFolder(); !folder.empty())
        static_cast<void>(createPrivateFolder(folder));
    sidePanel_->setCarPanelHeight(SidePanel::carPanelHeight);
    sidePanel_->collapseAll();
    // The first connection attempt is made here; if it fails, the status bar is left unchanged.
    if (state_->connection.open())
        status_->showConnected();

    // The two report pages and the engineering and manufacturing pages are hidden; the
    // manufacturing page comes back only when its marker is present.
    for (QWidget* page : {summaryReportPage_, detailReportPage_, static_cast<QWidget*>(engineeringPage_),
                          static_cast<QWidget*>(manufacturingPage_)})
        setPageVisible(page, false);
    if (manufacturingMarkerPresent())
        setPageVisible(manufacturingPage_, true);
    updateTitle();
    // Both settings flags are cleared before the preferences load, so loading starts from an
    // unmodified, not-loaded state.
    state_->settingsModified = false;
    state_->settingsLoaded = false;
    // The odometer rows start as reportCarRows default rows.
    state_->reportCarEndMiles.assign(reportCarRows, CarEndMilesRow{});
    engineeringPage_->setDefaultLogFile();
    preferences_->loadProgramPreferences(true);
    showPreferences();
}

// A hidden page is disabled too: the page control's Ctrl+Tab skips disabled pages only, and would
// otherwise bring the hidden engineering and manufacturing pages up.
void MainWindow::setPageVisible(QWidget* page, bool visible)
{
    const int index = pages_->indexOf(page);
    pages_->setTabVisible(index, visible);
    pages_->setTabEnabled(index, visible);
}

bool MainWindow::setTemplateDefaultCar()
{
    MainState& state = *state_;
    // All cars are dropped and no car is current before the template car is entered.
    state.cars.clear();
    state.currentCar = -1;
    carSettings_->refresh();
    // Typed into the car editor as a user would; its save tells whether the car was stored.
    carSettings_->addCar();
    carSettings_->enterCar(QStringLiteral("CarMake1"), QStringLiteral("CarModel1"), QString(),
                           QStringLiteral("0"));
    // The flag is cleared just before saveCar, so the value read back reflects this save and not
    // an earlier operation.
    state.operationSucceeded = false;
    carSettings_->saveCar();
    return state.operationSucceeded;
}

void MainWindow::updateTitle()
{
    const std::string version = buildVersionText(fileVersionText(), programBuildDate(), state_->buildNumber);
    setWindowTitle(QString::fromLatin1(titleText) + QStringLiteral(" - ") + QString::fromStdString(version));
}

void MainWindow::openSidePanel()
{
    // This restores the width remembered in the constructor; a panel already at that width is left
    // alone.
    if (sidePanel_->panelWidth() != sidePanelWidth_)
        sidePanel_->setPanelWidth(sidePanelWidth_);
}

void MainWindow::closeSidePanel()
{
    // Closing a panel that is already closed does nothing, so the report's GMT offset is reset
    // only when the panel actually closes.
    if (!sidePanel_->isOpen())
        return;
    sidePanel_->setPanelWidth(0);
    state_->GMTOffsetReport = state_->GMTOffsetGrid;
}

void MainWindow::toggleSidePanel()
{
    if (sidePanel_->isOpen())
        closeSidePanel();
    else
        openSidePanel();
}

// Without a logger the device settings cannot be edited, and the report settings need trips.
void MainWindow::updateCategoryPanels()
{
    using Category = SidePanel::Category;
    // For example, with no logger but trips in the grid, car settings and mile tracking are
    // disabled and car settings is collapsed, while report settings stays available. Collapsing
    // comes before disabling.
    const bool connected = state_->connection.isOpen();
    sidePanel_->setCategoryEnabled(Category::mileTracking, connected);
    if (!connected)
        sidePanel_->collapse(Category::carSettings);
    sidePanel_->setCategoryEnabled(Category::carSettings, connected);
    const bool report = connected || (tripsPage_ != nullptr && tripsPage_->model().recordCount() > 0);
    if (!report)
        sidePanel_->collapse(Category::reportSettings);
    sidePanel_->setCategoryEnabled(Category::reportSettings, report);
}

void MainWindow::openCarSettings()
{
    if (!loggerConnected(*state_, *prompter_, "Car"))
        return;
    sidePanel_->expandOnly(SidePanel::Category::carSettings);
    openSidePanel();
}

void MainWindow::openMileTracking()
{
    if (!loggerConnected(*state_, *prompter_, "Tracking"))
        return;
    sidePanel_->expandOnly(SidePanel::Category::mileTracking);
    openSidePanel();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // An ignored event keeps the window open; the hot-plug monitor stops only when the close goes
    // ahead.
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    monitor_->stop();
    event->accept();
}

bool MainWindow::confirmClose()
{
    MainState& state = *state_;
    if (state.connection.isOpen()) {
        // The device settings question comes up only while the logger is connected and the
        // settings were changed. If they were loaded from the device, the user is asked whether to
        // save them. If not, saving would overwrite the device's settings, so the erasing warning
        // is shown instead.
        if (state.settingsModified) {
            const QString question =
                state.settingsLoaded
                    ? QStringLiteral("Settings were not saved. Would you like to save the new settings?")
                    : QStringLiteral(
                          "Would you like the current settigns to overite the settings from device? "
                          "Important: Answering YES will DELETE all device settings!!!");
            const Prompter::Answer answer =
                state.settingsLoaded ? prompter_->warning(question, Prompter::Question::YesNoCancel)
                                     : prompter_->erasingWarning(question, Prompter::Question::YesNoCancel);
            switch (answer) {
            case Prompter::Answer::No:
                // No closes without saving the device settings and without asking about exception
                // days.
                return true;
            // A save that ends Saved, or Refused while exception-day errors exist, goes on to the
            // exception-day question below.
            case Prompter::Answer::Yes:
                // A save that failed keeps the window open with its message: the user may try again,
                // or close once more and leave the pending save for later.
                if (const SaveOutcome saved = saveConfiguration();
                    saved != SaveOutcome::Saved &&
                    !(saved == SaveOutcome::Refused && state.exceptionDaysError))
                    return false;
                break;
            // Cancel, or any answer other than Yes or No, keeps the window open.
            default:
                return false;
            }
        }
        // Yes drops the faulty exception-day settings and closes; any other answer keeps the
        // window open.
        if (state.exceptionDaysError) {
            return prompter_->warning(
                       QStringLiteral("There are Days Exception Period Errors. Would you like to exit "
                                      "and loose the modified Day Exception Settings?"),
                       Prompter::Question::YesNo) == Prompter::Answer::Yes;
        }
    }
    return saveBeforeClose();
}

bool MainWindow::saveBeforeClose()
{
    // This repeats until every save succeeds or the user stops: Yes retries, No closes anyway, and
    // anything else cancels the close. Each failure text is listed on its own line.
    while (true) {
        const std::vector<std::string> failures = preferences_->saveBeforeClose();
        if (failures.empty())
            return true;
        QString text = QStringLiteral("Kilvar Log could not save before closing:\n");
        for (const std::string& failure : failures)
            text += QStringLiteral("\n") + QString::fromStdString(failure);
        text +=
            QStringLiteral("\n\nWould you like to try again? No closes without saving; Cancel keeps Kilvar "
                           "Log open, for example to free some disk space first.");
        switch (prompter_->warning(text, Prompter::Question::YesNoCancel)) {
        case Prompter::Answer::Yes:
            continue;
        case Prompter::Answer::No:
            return true;
        default:
            return false;
        }
    }
}

void MainWindow::setSynchronizing(bool running)
{
    downloadAction_->setEnabled(!running);
    wholeLogAction_->setEnabled(!running);
    // The whole window is hidden while a download runs and shown again when it ends.
    setVisible(!running);
}

void MainWindow::clearCommentMemory()
{
    comments_->memory().clear();
}

void MainWindow::forgetTrips()
{
    tripsView_->clear();
}

// The store is emptied next: its trips no longer go with their comment file.
void MainWindow::savePreferencesAndProfile()
{
    preferences_->saveProgramPreferences();
    preferences_->saveDeviceProfile();
    // The comment file is forgotten only after both saves have been made.
    comments_->forgetCommentFile();
}

void MainWindow::loadPreferences()
{
    preferences_->loadProgramPreferences();
    showPreferences();
}

void MainWindow::showDeviceSettings()
{
    carSettings_->refresh();
    mileTracking_->refresh();
    odometerGrid_->showRows();
}

void MainWindow::resetCarEndMiles()
{
    odometerGrid_->showRows();
}

std::vector<std::pair<std::string, std::filesystem::path>> MainWindow::tripInputs() const
{
    const std::filesystem::path& dataFile = synchronize_->dataFile();
    // Before any download there is no data file, so no inputs are listed.
    if (dataFile.empty())
        return {};
    const std::filesystem::path folder = GetAppDataFolder();
    // The comment file is looked up in the data folder by the logger's serial text.
    return dataFileInputs(dataFile, commentFilePath(folder, state_->serialText), folder);
}

void MainWindow::showDownloadedTrips()
{
    // The device profile is loaded and shown first; then come the comments for this logger's
    // serial, the correction marks and the odometer rows, and only then are the trips run.
    preferences_->loadDeviceProfile();
    showPreferences();
    comments_->loadComments(commentFilePath(GetAppDataFolder(), state_->serialText));
    // Before the address refresh: a trip the logger recorded as PersonalHidden and the user marked
    // Work keeps its places withheld.
    corrections_->loadMarks();
    odometerGrid_->showRows();
    tripsView_->run();
}

void MainWindow::setRunEnabled(bool enabled)
{
    runAction_->setEnabled(enabled);
}

void MainWindow::showMainWindow()
{
    setVisible(true);
}

void MainWindow::showTripsPage()
{
    pages_->setCurrentWidget(tripsPage_);
}

int MainWindow::gmtOffsetGridIndex() const
{
    return state_->GMTOffsetGrid;
}

std::filesystem::path MainWindow::tripsDataFile() const
{
    return synchronize_->dataFile();
}

}  // namespace kilvar
