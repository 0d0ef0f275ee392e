#include "sync/ui/SynchronizeFlow.h"

#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"
#include "device/ui/ReadFlow.h"
#include "device/ui/StatusBar.h"
#include "sync/AppDataFolder.h"
#include "sync/DataFile.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace kilvar {

// One worker run: its outcome is written by the worker thread and read after `ended`.
struct SynchronizeFlow::Run {
    std::shared_ptr<StartLogData> start;
    std::atomic<bool> ended{false};
    DownloadOutcome outcome;
};

// Where the trips go: the data file and, with a logger, the block its log starts at.
struct SynchronizeFlow::Target {
    std::filesystem::path dataFile;
    std::uint32_t startDataBlock = 1;
};

namespace {

const QString notConnectedText = QStringLiteral("Device not connected.");
// A failed settings read leaves no serial number to name the data file: downloading into a file
// named after a record of zeros would hide the trips from the logger's own file.
const QString settingsUnreadText =
    QStringLiteral("The logger's settings could not be read, so its trips were not downloaded. Unplug the "
                   "logger, plug it in again and synchronize once more.");

void runStep(const std::function<void()>& step)
{
    if (step)
        step();
}

// The characters after the last separator and before the last ".".
QString baseNameOf(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(slash + 1);
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    return name;
}

}  // namespace

SynchronizeFlow::SynchronizeFlow(DeviceContext& context, DownloadManager& store, QObject* parent)
    : QObject(parent), context_(context), store_(store)
{}

SynchronizeFlow::~SynchronizeFlow()
{
    if (run_)
        run_->start->cancelRequested = true;
    if (worker_.joinable())
        worker_.join();
}

bool SynchronizeFlow::workerRunning() const
{
    return run_ && !run_->ended;
}

// A worker left running by a cancelled synchronization still appends its last trips to the store
// and the data file; a second one started beside it would load the file half-written and both
// would append to it. The earlier one stops before its next sector, so this wait is short.
void SynchronizeFlow::waitForEarlierWorker()
{
    if (run_)
        run_->start->cancelRequested = true;
    while (workerRunning()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (worker_.joinable())
        worker_.join();
}

void SynchronizeFlow::downloadFromButton(QWidget* button)
{
    button->setEnabled(false);
    download();
    button->setEnabled(true);
}

void SynchronizeFlow::download()
{
    runDownload(false);
}

void SynchronizeFlow::downloadWholeLog()
{
    runDownload(true);
}

namespace {

// The whole memory takes long: the window counts the blocks read.
void showWholeLogProgress(ProgressWindow& progress, const StartLogData& start, QTimer& counter)
{
    progress.taskLabel_->setText(QStringLiteral("Reading the Whole Log..."));
    progress.adviceLabel_->setText(
        QStringLiteral("Every block of the logger's memory is read; this may take up to half an hour."));
    progress.ofLabel_->setText(QStringLiteral("of"));
    progress.totalLabel_->setText(QString::number(blockCount - 1));
    auto showBlock = [&progress, &start] {
        const std::uint32_t block = 1 + start.sectorsRead.load() / (pagesPerBlock * sectorsPerPage);
        progress.countLabel_->setText(QString::number(std::min<std::uint32_t>(block, blockCount - 1)));
    };
    showBlock();
    QObject::connect(&counter, &QTimer::timeout, &progress, showBlock);
    counter.start(250);
}

}  // namespace

void SynchronizeFlow::runDownload(bool wholeLog)
{
    if (steps.setDownloadEnabled)
        steps.setDownloadEnabled(false);
    runStep(steps.clearCommentMemory);
    if (steps.setMainWindowVisible)
        steps.setMainWindowVisible(false);
    waitForEarlierWorker();

    runStep(steps.savePreferences);
    runStep(steps.saveProfile);
    if (steps.sidePanelOpen && steps.sidePanelOpen())
        runStep(steps.closeSidePanel);
    store_.clear();

    if (const std::optional<Target> target = chooseTarget(wholeLog)) {
        dataFile_ = target->dataFile;
        auto start = std::make_shared<StartLogData>(context_.state.connection, target->dataFile);
        start->startDataBlock = target->startDataBlock;
        start->fullWalk = wholeLog;
        startWorker(start);

        ProgressWindow& progress = context_.progress;
        progress.clearLabels();
        QTimer counter;
        if (wholeLog)
            showWholeLogProgress(progress, *start, counter);
        else
            progress.taskLabel_->setText(QStringLiteral("Downloading Trip Data..."));
        waitingFor_ = start;
        const int outcome = progress.showModal();
        waitingFor_.reset();
        counter.stop();
        if (outcome == ProgressWindow::ResultCancel) {
            start->cancelRequested = true;
            context_.prompter.information(QStringLiteral(
                "GPS data download was canceled. Please restart download to retrieve all records."));
        } else {
            finishAfterDownload();
        }
    }

    if (steps.setMainWindowVisible)
        steps.setMainWindowVisible(true);
    if (steps.setDownloadEnabled)
        steps.setDownloadEnabled(true);
}

// The logger's data file after reading its settings, or a local data file the user picks; none
// when the user declines or the logger's settings could not be read.
std::optional<SynchronizeFlow::Target> SynchronizeFlow::chooseTarget(bool wholeLog)
{
    MainState& state = context_.state;
    auto resetCarEndMiles = [&] {
        state.reportCarEndMiles.assign(reportCarRows, CarEndMilesRow{});
        runStep(steps.carEndMilesReset);
    };
    if (state.connection.isOpen()) {
        context_.status.setConnectionText(QStringLiteral("Connected"));
        runStep(steps.loadPreferences);
        resetCarEndMiles();
        readFromDevice(context_);
        const std::optional<LoggerRead> logger = state.connectedLogger();
        if (!logger) {
            context_.prompter.error(settingsUnreadText);
            return std::nullopt;
        }
        return Target{dataFilePath(true, logger->serialNumber, {}), logger->startDataBlock};
    }

    context_.prompter.information(notConnectedText);
    context_.status.setConnectionText(QStringLiteral("Disconnected"));
    context_.status.setSerialText(QStringLiteral("Serial No:"));
    if (wholeLog)
        return std::nullopt;
    if (context_.prompter.warning(QStringLiteral("Would you like to open a local data file?"),
                                  Prompter::Question::YesNo) != Prompter::Answer::Yes)
        return std::nullopt;
    const std::optional<QString> chosen = context_.prompter.openFile(
        {QStringLiteral("Select Kilvar Log Data File"), QString::fromStdString(GetAppDataFolder().string()),
         QString(), qtFileFilter(QStringLiteral("Kilvar Log Data File (*.dat)|*.dat")), QString()});
    if (!chosen || chosen->isEmpty())
        return std::nullopt;

    state.localDataFileName = chosen->toStdString();
    state.serialText = baseNameOf(*chosen).toStdString();
    context_.status.setSerialText(QStringLiteral("Serial No: ") + QString::fromStdString(state.serialText));
    runStep(steps.loadPreferences);
    resetCarEndMiles();
    return Target{dataFilePath(false, 0, state.localDataFileName)};
}

void SynchronizeFlow::startWorker(const std::shared_ptr<StartLogData>& start)
{
    run_ = std::make_shared<Run>();
    run_->start = start;
    // Runs on the worker thread: the window is closed on the user-interface thread.
    // The record does not own itself; run_ keeps it.
    start->onEnd = [this, weak = std::weak_ptr<StartLogData>(start)] {
        QMetaObject::invokeMethod(
            this,
            [this, weak] {
                if (const std::shared_ptr<StartLogData> ended = weak.lock())
                    closeProgressWhenShown(ended);
            },
            Qt::QueuedConnection);
    };
    worker_ = std::thread([run = run_, &store = store_, &waiter = context_.waiter] {
        run->outcome = downloadWorker(run->start, store, waiter);
        run->ended = true;
    });
}

// The worker's end closes the window of its own synchronization only; an end that arrives before
// the window shows waits for it.
void SynchronizeFlow::closeProgressWhenShown(const std::shared_ptr<StartLogData>& start)
{
    if (run_ && run_->start == start) {
        while (!run_->ended)
            std::this_thread::yield();
        lastOutcome_ = run_->outcome;
        emit workerEnded();
    }
    if (waitingFor_ != start)
        return;
    if (!context_.progress.isVisible()) {
        QMetaObject::invokeMethod(
            this, [this, start] { closeProgressWhenShown(start); }, Qt::QueuedConnection);
        return;
    }
    context_.progress.setModalResult(ProgressWindow::ResultOk);
}

// A damaged data file or one the new trips could not be written to is told, not passed over: the
// trips shown are then not all the file holds, or the file lacks trips that are shown.
void SynchronizeFlow::reportFileTrouble()
{
    if (!lastOutcome_)
        return;
    for (const Status* status : {&lastOutcome_->loadStatus, &lastOutcome_->writeStatus})
        if (!status->ok())
            context_.prompter.error(QString::fromStdString(status->message()));
}

void SynchronizeFlow::finishAfterDownload()
{
    reportFileTrouble();
    runStep(steps.loadProfile);
    runStep(steps.loadComments);
    runStep(steps.enableTripButtons);
    runStep(steps.runTripsView);
    context_.state.tripsLoaded = true;
    runStep(steps.clearCommentMemory);
}

}  // namespace kilvar
