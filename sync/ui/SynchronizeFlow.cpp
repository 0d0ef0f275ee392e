#include "sync/ui/SynchronizeFlow.h"

#include "common/AppDataFolder.h"
#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "common/ui/RecentFolders.h"
#include "device/BasicSettings.h"
#include "device/DeviceConnection.h"
#include "device/DeviceResult.h"
#include "device/ui/ActivityList.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"
#include "device/ui/ReadFlow.h"
#include "device/ui/StatusBar.h"
#include "sync/DataFile.h"
#include "sync/SyncOutcome.h"
#include "sync/ui/OneTimeBackup.h"

#include <QTimer>

#include <algorithm>
#include <system_error>

namespace kilvar {

// Where the trips go: the data file and, with a logger, the block its log starts at.
struct SynchronizeFlow::Target {
    std::filesystem::path dataFile;
    std::uint32_t startDataBlock = 1;
};

namespace {

// A failed settings read leaves no serial number to name the data file: downloading into a file
// named after a record of zeros would hide the trips from the logger's own file.
const QString settingsUnreadText =
    QStringLiteral("The logger's settings could not be read, so its trips were not downloaded. Unplug the "
                   "logger, plug it in again and synchronize once more.");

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

SynchronizeFlow::SynchronizeFlow(DeviceContext& context, DownloadManager& store, Host& host, QObject* parent)
    : QObject(parent), context_(context), store_(store), host_(host)
{}

SynchronizeFlow::~SynchronizeFlow()
{
    if (running_)
        running_->cancelRequested = true;
    if (worker_.joinable())
        worker_.join();
}

void SynchronizeFlow::download()
{
    runDownload(false);
}

void SynchronizeFlow::downloadWholeLog()
{
    runDownload(true);
}

void SynchronizeFlow::runDownload(bool wholeLog)
{
    host_.setSynchronizing(true);
    host_.clearCommentMemory();
    host_.savePreferencesAndProfile();
    host_.closeSidePanel();
    host_.forgetTrips();
    store_.clear();
    // The grid is empty now: the last outcome no longer tells what it shows.
    context_.status.showOutcome({});

    if (const std::optional<Target> target = chooseTarget(wholeLog)) {
        dataFile_ = target->dataFile;
        const auto start = std::make_shared<StartLogData>(context_.state.connection, target->dataFile);
        start->startDataBlock = target->startDataBlock;
        start->fullWalk = wholeLog;
        runWorker(start);
        finishDownload();
    }
    host_.setSynchronizing(false);
}

QString SynchronizeFlow::loggerLostMessage(bool unplugged, std::uint32_t tripsKept)
{
    return QStringLiteral("The logger %1 during the download. %2 new %3 kept and nothing is lost: the drive "
                          "being read comes in whole with the next synchronization. Plug the logger in again "
                          "and synchronize to read the rest.")
        .arg(unplugged ? QStringLiteral("was unplugged") : QStringLiteral("stopped answering"))
        .arg(tripsKept)
        .arg(tripsKept == 1 ? QStringLiteral("trip was") : QStringLiteral("trips were"));
}

void SynchronizeFlow::loggerUnplugged()
{
    if (!running_ || !workerRunning())
        return;
    unplugged_ = true;
    running_->loggerUnplugged = true;
    running_->cancelRequested = true;
    context_.progress.cancel();
}

// A canceled download leaves the grid empty; every other end lists the trips the store holds,
// after saying what cut the walk short.
void SynchronizeFlow::finishDownload()
{
    if (!lastOutcome_)
        return;  // the worker could not be started, which was said
    if (lastOutcome_->end == DownloadOutcome::End::Cancelled) {
        context_.prompter.information(QString::fromLatin1(canceledMessage));
        return;
    }
    reportEarlyEnd(*lastOutcome_);
    finishAfterDownload();
}

// A logger that left the download, or a read that failed, is told in a message box: the grid
// would otherwise look complete, with the status line the only sign.
void SynchronizeFlow::reportEarlyEnd(const DownloadOutcome& outcome)
{
    using End = DownloadOutcome::End;
    const bool stoppedAnswering =
        outcome.end == End::ReadFailure &&
        DeviceResult{outcome.lastResult, DeviceOperation::readSector}.loggerStoppedAnswering();
    if (outcome.end == End::Unplugged || stoppedAnswering)
        context_.prompter.error(
            loggerLostMessage(outcome.end == End::Unplugged || unplugged_, outcome.tripsAdded));
    else if (outcome.end == End::ReadFailure)
        context_.prompter.error(QString::fromStdString(unlistedOutcomeText(outcome)));
}

// The logger's data file after reading its settings, or a local data file the user picks; none
// when the user declines or the logger's settings could not be read.
std::optional<SynchronizeFlow::Target> SynchronizeFlow::chooseTarget(bool wholeLog)
{
    MainState& state = context_.state;
    auto resetCarEndMiles = [&] {
        state.reportCarEndMiles.assign(reportCarRows, CarEndMilesRow{});
        host_.resetCarEndMiles();
    };
    if (state.connection.isOpen()) {
        context_.status.setConnectionText(QStringLiteral("Connected"));
        host_.loadPreferences();
        resetCarEndMiles();
        if (const ReadOutcome read = readFromDevice(context_, [this] { takeOneTimeBackup(context_); });
            read == ReadOutcome::Loaded || read == ReadOutcome::ReadFailed)
            host_.showDeviceSettings();
        const std::optional<LoggerRead> logger = state.connectedLogger();
        if (!logger) {
            context_.prompter.error(settingsUnreadText);
            return std::nullopt;
        }
        return Target{dataFilePath(true, logger->serialNumber, {}), logger->startDataBlock};
    }

    context_.prompter.information(QStringLiteral("Device not connected."));
    context_.status.showDisconnected();
    context_.status.setSerialText(QStringLiteral("Serial No:"));
    if (wholeLog)
        return std::nullopt;
    if (context_.prompter.warning(QStringLiteral("Would you like to open a local data file?"),
                                  Prompter::Question::YesNo) != Prompter::Answer::Yes)
        return std::nullopt;
    const QString folder = folders_ != nullptr ? folders_->folder(RecentFolders::Kind::dataFile)
                                               : QString::fromStdString(GetAppDataFolder().string());
    const std::optional<QString> chosen = context_.prompter.openFile(
        {QStringLiteral("Select Kilvar Log Data File"), folder, QString(),
         qtFileFilter(QStringLiteral("Kilvar Log Data File (*.dat)|*.dat")), QString()});
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    if (folders_ != nullptr)
        folders_->remember(RecentFolders::Kind::dataFile, *chosen);

    state.localDataFileName = chosen->toStdString();
    state.serialText = baseNameOf(*chosen).toStdString();
    context_.status.setSerialText(QStringLiteral("Serial No: ") + QString::fromStdString(state.serialText));
    host_.loadPreferences();
    resetCarEndMiles();
    return Target{dataFilePath(false, 0, state.localDataFileName)};
}

// The worker owns the logger connection until it has ended: the progress window stays up, also
// after a Cancel, which the worker notices before its next sector.
void SynchronizeFlow::runWorker(const std::shared_ptr<StartLogData>& start)
{
    ProgressWindow& progress = context_.progress;
    progress.clearLabels();
    if (start->fullWalk) {
        progress.setTask(QStringLiteral("Reading the Whole Log..."));
        progress.setAdvice(
            QStringLiteral("Every block of the logger's memory is read; this may take up to half an hour."));
    } else {
        progress.setTask(QStringLiteral("Downloading Trip Data..."));
    }
    running_ = start;
    unplugged_ = false;
    lastOutcome_.reset();
    const QMetaObject::Connection cancel =
        connect(&progress, &ProgressWindow::cancelled, this, [start] { start->cancelRequested = true; });
    // The whole memory is counted in blocks; a download's bar fills as far as the end of the written
    // log is known.
    QTimer progressTimer;
    progressTimer.setInterval(100);
    connect(&progressTimer, &QTimer::timeout, this, [this, start] { showProgress(*start); });
    showProgress(*start);
    progressTimer.start();
    progress.showModal([this, start] { startWorker(start); });
    disconnect(cancel);
    running_.reset();
}

void SynchronizeFlow::startWorker(const std::shared_ptr<StartLogData>& start)
{
    try {
        // The worker's end comes back to this thread as a queued call: the window then closes.
        worker_ = std::thread([this, start, &store = store_, &waiter = context_.waiter] {
            const DownloadOutcome outcome = downloadWorker(start, store, waiter);
            QMetaObject::invokeMethod(
                this, [this, outcome] { workerFinished(outcome); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error& error) {
        context_.prompter.error(QStringLiteral("The download could not be started: ") +
                                QString::fromLocal8Bit(error.what()));
        context_.progress.endTask(ProgressWindow::ResultCancel);
    }
}

void SynchronizeFlow::workerFinished(const DownloadOutcome& outcome)
{
    // The worker's last act was to queue this call; its thread ends at once.
    worker_.join();
    lastOutcome_ = outcome;
    showOutcome(outcome);
    emit workerEnded();
    context_.progress.endTask(outcome.end == DownloadOutcome::End::Cancelled ? ProgressWindow::ResultCancel
                                                                             : ProgressWindow::ResultOk);
}

// Every synchronization ends with its one line; the status line leaves out the trips loaded where
// the grid stays empty. A logger that stopped answering and does not answer now is gone; when its
// removal was noticed during the walk, the removal's own handling closes the connection once the
// progress window is down, whichever of the two the worker saw first.
void SynchronizeFlow::showOutcome(const DownloadOutcome& outcome)
{
    const QString line = QString::fromStdString(synchronizationOutcomeText(outcome));
    context_.activity.append(line);
    context_.status.showOutcome(outcome.end == DownloadOutcome::End::Cancelled
                                    ? QString::fromStdString(unlistedOutcomeText(outcome))
                                    : line);
    DeviceConnection& connection = context_.state.connection;
    if (!unplugged_ && outcome.end == DownloadOutcome::End::ReadFailure &&
        DeviceResult{outcome.lastResult, DeviceOperation::readSector}.loggerStoppedAnswering() &&
        !loggerAnswers(connection)) {
        connection.close();
        context_.status.showDisconnected();
    }
}

void SynchronizeFlow::showProgress(const StartLogData& start)
{
    ProgressWindow& progress = context_.progress;
    const std::uint32_t read = start.sectorsRead.load();
    if (start.fullWalk) {
        const int blocks = blockCount - start.startBlock;
        const int block = std::min(1 + static_cast<int>(read / (pagesPerBlock * sectorsPerPage)), blocks);
        progress.setCounter(QString::number(block), QStringLiteral("of"), QString::number(blocks));
        progress.setProgress(block, blocks);
        return;
    }
    const std::uint32_t total = start.sectorsToRead.load();
    progress.setProgress(std::min(read, total), total);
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
    host_.showDownloadedTrips();
    context_.state.tripsLoaded = true;
    host_.clearCommentMemory();
}

}  // namespace kilvar
