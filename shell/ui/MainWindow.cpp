#include "shell/ui/MainWindow.h"

#include "common/Clock.h"
#include "common/Version.h"
#include "common/ui/ProgressWindow.h"
#include "common/ui/QtPrompter.h"
#include "device/ManufacturingSettings.h"
#include "device/ui/ActivityList.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/DeviceMaintenance.h"
#include "device/ui/EngineeringPage.h"
#include "device/ui/MainState.h"
#include "device/ui/ManufacturingPage.h"
#include "device/ui/StatusBar.h"
#include "shell/ui/BuildVersion.h"
#include "shell/ui/CategoryPanel.h"
#include "shell/ui/DeviceChange.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/OdometerGrid.h"
#include "shell/ui/PreferenceFiles.h"
#include "shell/ui/PrintReportFlow.h"
#include "shell/ui/ReportPreview.h"
#include "shell/ui/ReportSettingsPanel.h"
#include "shell/ui/SidePanel.h"
#include "shell/ui/UdevHotPlugMonitor.h"
#include "shell/ui/WelcomePage.h"
#include "shell/ui/WindowReportSources.h"
#include "sync/AppDataFolder.h"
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

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

namespace kilvar {

namespace {

constexpr QSize toolIconSize(24, 24);

// An icon without a picture of the toolbar's size would show smaller than the others and put its
// caption out of line with theirs.
QIcon themeIcon(const QStyle* style, const char* name, QStyle::StandardPixmap fallback)
{
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
    if (icon.actualSize(toolIconSize) == toolIconSize)
        return icon;
    return QIcon(
        icon.pixmap(toolIconSize).scaled(toolIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QWidget* emptyPage(const QString& name, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    return page;
}

}  // namespace

MainWindow::MainWindow() : MainWindow(Options{}) {}

MainWindow::MainWindow(Options options, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(titleText));
    setMinimumSize(760, 520);
    resize(1120, 720);

    if (options.prompter == nullptr) {
        ownPrompter_ = std::make_unique<QtPrompter>(this);
        options.prompter = ownPrompter_.get();
    }
    prompter_ = options.prompter;
    programFolder_ = QCoreApplication::applicationDirPath().toStdString();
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
    context_ = std::make_unique<DeviceContext>(
        DeviceContext{*state_, *prompter_, *activity_, *status_, *progress_, waiter, localCurrentYear, {}});
    maintenance_ = new DeviceMaintenance(*context_, this);
    DownloadManager& store = options.store != nullptr ? *options.store : DownloadManager::instance();
    synchronize_ = new SynchronizeFlow(*context_, store, this);

    buildToolBar();
    buildPages();
    buildCentre();
    wireTripsView(store);
    wireComments(store);
    wireReports(store, options.preview);
    preferences_ = std::make_unique<PreferenceFiles>(*this, *comments_);

    sidePanelWidth_ = sidePanel_->panelWidth();
    sidePanel_->carSettingsPanel_->setContentHeight(SidePanel::carPanelHeight);
    sidePanel_->setPanelWidth(0);
    state_->carAddMode = false;
    pages_->setCurrentWidget(welcomePage_);

    monitor_ = options.monitor ? std::move(options.monitor) : std::make_unique<UdevHotPlugMonitor>();
    connect(monitor_.get(), &HotPlugMonitor::deviceArrived, this, [this] { onDeviceArrival(*context_); });
    connect(monitor_.get(), &HotPlugMonitor::deviceRemoved, this, [this] { onDeviceRemoval(*context_); });
    if (!monitor_->start())
        activity_->append(QStringLiteral("Failed to register device notification"));

    state_->settings = BasicSettings{};

    wireSynchronizeSteps();
}

void MainWindow::wireSynchronizeSteps()
{
    SynchronizeFlow::Steps& flow = synchronize_->steps;
    flow.setDownloadEnabled = [this](bool enabled) {
        downloadAction_->setEnabled(enabled);
        wholeLogAction_->setEnabled(enabled);
    };
    flow.setMainWindowVisible = [this](bool visible) { setVisible(visible); };
    flow.sidePanelOpen = [this] { return sidePanel_->panelWidth() > 1; };
    flow.closeSidePanel = [this] { closeSidePanel(); };
    flow.clearCommentMemory = [this] { comments_->memory().clear(); };
    flow.savePreferences = [this] { preferences_->saveProgramPreferences(); };
    // The store is emptied next: its trips no longer go with their comment file.
    flow.saveProfile = [this] {
        preferences_->saveDeviceProfile();
        comments_->forgetCommentFile();
    };
    flow.loadPreferences = [this] { preferences_->loadProgramPreferences(); };
    flow.loadProfile = [this] { preferences_->loadDeviceProfile(); };
    flow.loadComments = [this] {
        comments_->loadComments(commentFilePath(GetAppDataFolder(), state_->serialText));
    };
    flow.enableTripButtons = [this] {
        tripsPage_->exportButton_->setEnabled(true);
        tripsPage_->commentButton_->setEnabled(true);
        printReportAction_->setEnabled(true);
        updatePrintButton();
        odometerGrid_->showRows();
    };
}

MainWindow::~MainWindow()
{
    // The flows refer to the state and the pages; they go first.
    delete printReport_;
    delete tripsView_;
    delete synchronize_;
    delete maintenance_;
}

void MainWindow::buildToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("Commands"));
    toolBar_->setObjectName(QStringLiteral("dxBarManager1Bar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(toolIconSize);
    const QStyle* style = this->style();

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

    downloadAction_->setShortcut(QKeySequence::Refresh);
    wholeLogAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    connect(downloadAction_, &QAction::triggered, this, [this] { synchronize_->download(); });
    connect(openAction_, &QAction::triggered, this, &MainWindow::toggleSidePanel);
    connect(printReportAction_, &QAction::triggered, this, &MainWindow::togglePrintReport);
    connect(resetAction_, &QAction::triggered, maintenance_, &DeviceMaintenance::resetLogger);
    connect(connectAction_, &QAction::triggered, maintenance_, &DeviceMaintenance::reconnect);
    connect(wholeLogAction_, &QAction::triggered, maintenance_, &DeviceMaintenance::downloadWholeLog);
    connect(maintenance_, &DeviceMaintenance::wholeLogConfirmed, this,
            [this] { synchronize_->downloadWholeLog(); });
    helpAction_->setShortcut(QKeySequence::HelpContents);
    connect(helpAction_, &QAction::triggered, this,
            [this] { HelpWindow::showHelp(*prompter_, programFolder_, this); });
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
    manufacturingPage_ = new ManufacturingPage(
        *context_, *maintenance_, [this] { return setTemplateDefaultCar(); }, systemClock(), pages_);
    pages_->addTab(manufacturingPage_, QStringLiteral("Manufacture Settings"));

    connect(welcomePage_->synchronizeButton_, &QPushButton::clicked, this,
            [this] { synchronize_->downloadFromButton(welcomePage_->synchronizeButton_); });
    connect(welcomePage_->carSettingsButton_, &QPushButton::clicked, this, &MainWindow::openCarSettings);
    connect(welcomePage_->mileTrackingButton_, &QPushButton::clicked, this, [this] {
        if (!state_->connection.isOpen()) {
            prompter_->information(
                QStringLiteral("You must be connected to a Kilvar GPS Module before you can change "
                               "the Device Tracking Settings."));
            return;
        }
        sidePanel_->expandOnly(sidePanel_->workSchedulePanel_);
        openSidePanel();
    });
    connect(welcomePage_->reportSettingsButton_, &QPushButton::clicked, this,
            &MainWindow::openReportSettings);
}

// The trips page's handlers live in DetailTripsView; the window gives it its toolbar button, its
// visibility, its page, the time zone of the grid and the data file of the last download.
void MainWindow::wireTripsView(DownloadManager& store)
{
    const QDate today = QDate::currentDate();
    tripsPage_->startDatePicker_->dateEdit()->setMaximumDate(today);
    tripsPage_->endDatePicker_->dateEdit()->setMaximumDate(today.addDays(2));

    tripsView_ = new DetailTripsView(*tripsPage_, store, *prompter_, *progress_, this);
    DetailTripsView::Steps& trips = tripsView_->steps;
    trips.setRunEnabled = [this](bool enabled) { runAction_->setEnabled(enabled); };
    trips.setMainWindowVisible = [this](bool visible) { setVisible(visible); };
    trips.showTripsPage = [this] { pages_->setCurrentWidget(tripsPage_); };
    trips.gmtOffsetGridIndex = [this] { return state_->GMTOffsetGrid; };
    trips.dataFilePath = [this] { return synchronize_->dataFile(); };
    connect(runAction_, &QAction::triggered, tripsView_, &DetailTripsView::run);
    connect(welcomePage_->viewTripsButton_, &QPushButton::clicked, tripsView_, &DetailTripsView::viewTrips);

    synchronize_->steps.runTripsView = [this] { tripsView_->run(); };
    connect(tripsPage_->exportButton_, &QPushButton::clicked, this,
            [this] { exportListedTrips(tripsPage_->model(), *prompter_, GetAppDataFolder()); });
    connect(tripsPage_->editTripsButton_, &QPushButton::clicked, this, &MainWindow::chooseEditColumns);
}

// Add/Edit Comment and the double click on a row.
void MainWindow::wireComments(DownloadManager& store)
{
    comments_ = new TripComments(*tripsPage_, store, *prompter_, *commentDialog_, this);
    connect(tripsPage_->commentButton_, &QPushButton::clicked, comments_, &TripComments::editFocusedTrip);
    connect(tripsPage_, &DetailTripsPage::recordDoubleClicked, comments_, &TripComments::editRecord);
}

void MainWindow::chooseEditColumns()
{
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
    reportPanel_ = new ReportSettingsPanel(systemClock().now().value_or(0), sidePanel_->reportSettingsPanel_);
    sidePanel_->reportSettingsPanel_->contentLayout()->addWidget(reportPanel_);
    odometerGrid_ = new OdometerGrid(state_->reportCarEndMiles, reportPanel_);
    reportPanel_->setOdometerGrid(odometerGrid_);
    connect(sidePanel_->reportSettingsPanel_, &CategoryPanel::expandedChanged, odometerGrid_, [this](bool expanded) {
        if (expanded)
            odometerGrid_->showRows();
    });
    reportSources_ = std::make_unique<WindowReportSources>(*state_, *tripsPage_);
    if (preview == nullptr) {
        ownPreview_ = std::make_unique<PrintPreviewWindow>(*prompter_, this);
        preview = ownPreview_.get();
    }
    printReport_ =
        new PrintReportFlow(*reportPanel_, store, *reportSources_, *prompter_, *preview, systemClock(), this);

    connect(reportPanel_, &ReportSettingsPanel::printRequested, printReport_, &PrintReportFlow::printReport);
    connect(reportPanel_, &ReportSettingsPanel::closeRequested, this, &MainWindow::toggleSidePanel);
    // The report unit counts as a change of the car settings, as choosing a car does.
    connect(reportPanel_, &ReportSettingsPanel::unitChanged, this,
            [this] { state_->settingsModified = true; });
    connect(tripsView_, &DetailTripsView::runRangeFound, reportPanel_, &ReportSettingsPanel::takeRunRange);
    connect(tripsView_, &DetailTripsView::gridFiltered, this, [this](const TripFilter& filter) {
        state_->GMTOffsetReport = filter.gmtOffsetIndex;
        reportPanel_->takeTripsFilter(filter);
    });
    connect(tripsPage_->printButton_, &QPushButton::clicked, this, &MainWindow::printFromTripsPage);
    connect(sidePanel_, &SidePanel::widthChanged, this, &MainWindow::updatePrintButton);
    connect(sidePanel_->reportSettingsPanel_, &CategoryPanel::expandedChanged, this,
            &MainWindow::updatePrintButton);
    // Ctrl+P shows the report settings, and prints once they are in view.
    auto* print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, [this] {
        if (!printReportAction_->isEnabled())
            return;
        if (reportSettingsInView())
            printReport_->printReport();
        else
            togglePrintReport();
    });
}

bool MainWindow::reportSettingsInView() const
{
    return sidePanel_->isOpen() && sidePanel_->reportSettingsPanel_->isExpanded();
}

void MainWindow::togglePrintReport()
{
    if (reportSettingsInView()) {
        closeSidePanel();
        return;
    }
    sidePanel_->expandOnly(sidePanel_->reportSettingsPanel_);
    openSidePanel();
}

void MainWindow::printFromTripsPage()
{
    openSidePanel();
    sidePanel_->expandOnly(sidePanel_->reportSettingsPanel_);
    reportPanel_->takeTripRange(tripsPage_->startDatePicker_->value(), tripsPage_->endDatePicker_->value());
}

void MainWindow::updatePrintButton()
{
    tripsPage_->printButton_->setEnabled(printReportAction_->isEnabled() && !reportSettingsInView());
}

void MainWindow::openReportSettings()
{
    if (tripsPage_->model().recordCount() == 0) {
        prompter_->information(QStringLiteral(
            "There are no trips uploaded into the software. Please Synchronize first to download data."));
        return;
    }
    sidePanel_->expandOnly(sidePanel_->reportSettingsPanel_);
    openSidePanel();
}

void MainWindow::buildCentre()
{
    auto* centre = new QWidget(this);
    auto* layout = new QHBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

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

    connect(sidePanelToggle_, &QToolButton::clicked, this, &MainWindow::toggleSidePanel);
    connect(sidePanel_, &SidePanel::widthChanged, this, [this](int width) {
        sidePanelToggle_->setArrowType(width >= 2 ? Qt::LeftArrow : Qt::RightArrow);
        updateCategoryPanels();
    });
    connect(sidePanel_->carSettingsPanel_, &CategoryPanel::expandedChanged, this, [this](bool expanded) {
        if (!expanded)
            state_->GMTOffsetReport = state_->GMTOffsetGrid;
    });
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!created_) {
        created_ = true;
        onFirstShow();
    }
    QMainWindow::showEvent(event);
}

void MainWindow::onFirstShow()
{
    if (const std::filesystem::path folder = GetAppDataFolder(); !folder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    sidePanel_->carSettingsPanel_->setContentHeight(SidePanel::carPanelHeight);
    sidePanel_->collapseAll();
    if (state_->connection.open())
        status_->showConnected();

    for (QWidget* page : {summaryReportPage_, detailReportPage_, static_cast<QWidget*>(engineeringPage_),
                          static_cast<QWidget*>(manufacturingPage_)})
        setPageVisible(page, false);
    if (manufacturingMarkerPresent())
        setPageVisible(manufacturingPage_, true);
    updateTitle();
    state_->settingsModified = false;
    state_->settingsLoaded = false;
    state_->reportCarEndMiles.assign(reportCarRows, CarEndMilesRow{});
    engineeringPage_->setDefaultLogFile();
    preferences_->loadProgramPreferences(true);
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
    state.cars = {Car{1, "CARMAKE1", "CARMODEL1", "", 0, 0}};
    state.currentCar = 0;
    state.reportCarEndMiles.assign(reportCarRows, CarEndMilesRow{});
    state.reportCarEndMiles[0] = CarEndMilesRow{"1. CARMAKE1", "", "Mile"};
    return true;
}

void MainWindow::updateTitle()
{
    const std::string version = buildVersionText(fileVersionText(), programBuildDate(), state_->buildNumber);
    setWindowTitle(QString::fromLatin1(titleText) + QStringLiteral(" - ") + QString::fromStdString(version));
}

void MainWindow::openSidePanel()
{
    if (sidePanel_->panelWidth() != sidePanelWidth_)
        sidePanel_->setPanelWidth(sidePanelWidth_);
}

void MainWindow::closeSidePanel()
{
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
    const bool connected = state_->connection.isOpen();
    sidePanel_->workSchedulePanel_->setEnabled(connected);
    if (!connected)
        sidePanel_->carSettingsPanel_->setExpanded(false);
    sidePanel_->carSettingsPanel_->setEnabled(connected);
    const bool report = connected || (tripsPage_ != nullptr && tripsPage_->model().recordCount() > 0);
    if (!report)
        sidePanel_->reportSettingsPanel_->setExpanded(false);
    sidePanel_->reportSettingsPanel_->setEnabled(report);
}

void MainWindow::openCarSettings()
{
    if (!state_->connection.isOpen()) {
        prompter_->information(
            QStringLiteral("You must be connected to a Kilvar GPS Module before you can change "
                           "the Device Car Settings."));
        return;
    }
    sidePanel_->expandOnly(sidePanel_->carSettingsPanel_);
    openSidePanel();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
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
        if (state.settingsModified) {
            const QString question =
                state.settingsLoaded
                    ? QStringLiteral("Settings were not saved. Would you like to save the new settings?")
                    : QStringLiteral(
                          "Would you like the current settigns to overite the settings from device? "
                          "Important: Answering YES will DELETE all device settings!!!");
            switch (prompter_->warning(question, Prompter::Question::YesNoCancel)) {
            case Prompter::Answer::No:
                return true;
            case Prompter::Answer::Yes:
                if (steps.saveConfiguration)
                    steps.saveConfiguration();
                break;
            default:
                return false;
            }
        }
        if (state.exceptionDaysError) {
            return prompter_->warning(
                       QStringLiteral("There are Days Exception Period Errors. Would you like to exit "
                                      "and loose the modified Day Exception Settings?"),
                       Prompter::Question::YesNo) == Prompter::Answer::Yes;
        }
    }
    preferences_->saveProgramPreferences();
    preferences_->saveDeviceProfile();
    return true;
}

}  // namespace kilvar
