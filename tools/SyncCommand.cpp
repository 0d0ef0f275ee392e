/*
 * Downloads the connected logger's log into a data file from the command line. syncCommand parses
 * the options, opens the logger and reads its settings, then picks the data file: the one given,
 * or else the logger's own after a backup. runWorker runs downloadWorker on its own thread while
 * the main thread draws progress on standard error and routes Ctrl-C to the download's cancel
 * flag. The result is printed as counts on standard output and a message on standard error, and
 * exitCodeOf maps how the download ended to the tool's exit code.
 */
#include "common/Version.h"
#include "common/AppDataFolder.h"
#include "device/BasicSettings.h"
#include "device/DeviceConnection.h"
#include "sync/DataFile.h"
#include "sync/DownloadWorker.h"
#include "sync/SyncOutcome.h"
#include "tools/Commands.h"
#include "tools/LoggerAccess.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace kilvar::tool {

namespace {

// The running download's cancel flag: Ctrl-C stops the walk before its next sector, as Cancel
// does in the window. A lock-free atomic may be set from a signal handler.
std::atomic<bool>* cancelFlag = nullptr;
// The build stops where std::atomic<bool> would need a lock, because a signal handler must not
// take one.
static_assert(std::atomic<bool>::is_always_lock_free);

void onInterrupt(int)
{
    // The flag is null outside runWorker, so a signal arriving then changes nothing.
    if (cancelFlag != nullptr)
        cancelFlag->store(true);
}

struct SyncOptions {
    std::optional<std::filesystem::path> dataFile;
    bool fullWalk = false;
};

// Accepts only --full and --data-file FILE, in any order, and a repeated --data-file keeps the
// last one. Anything else, including --data-file at the end without a value, is a usage error.
std::optional<SyncOptions> parseSyncOptions(Arguments arguments)
{
    SyncOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--full")
            options.fullWalk = true;
        else if (arguments[i] == "--data-file" && i + 1 < arguments.size())
            options.dataFile = arguments[++i];
        else
            return std::nullopt;
    }
    return options;
}

// The data file the program would take: the logger's own, after the one-time backup. A failed
// backup is reported and the data file is continued, as in the program.
std::optional<std::filesystem::path> programDataFile(std::uint32_t serialNumber)
{
    const std::filesystem::path folder = GetAppDataFolder();
    std::error_code error;
    // The folder is created only when it is known. Both an unknown folder and a failed creation
    // end in one message and no data file.
    if (!folder.empty())
        error = createPrivateFolder(folder);
    if (folder.empty() || error) {
        std::fprintf(stderr, "No application data folder%s\n",
                     folder.empty() ? ": set HOME or XDG_DATA_HOME." : (": " + error.message()).c_str());
        return std::nullopt;
    }
    const std::filesystem::path path = dataFilePath(true, serialNumber, {});
    // The backup is tried on each call with the serial number's text. Its failure only prints a
    // message, and the path is still returned.
    if (Status backup = backupDataFile(folder, std::to_string(serialNumber), path, fileVersionText());
        !backup)
        std::fprintf(stderr, "%s\n", backup.message().c_str());
    return path;
}

class ProgressLine {
public:
    // Checked once. On a terminal the line is redrawn in place with "\r", and elsewhere (a pipe or
    // a file) each update is a full line.
    ProgressLine() : terminal_(isatty(STDERR_FILENO) == 1) {}

    void show(const StartLogData& start, bool final)
    {
        const auto now = std::chrono::steady_clock::now();
        // Off a terminal, updates are limited to one every two seconds so a long download does not
        // fill a log with lines. The final update is always written.
        if (!final && !terminal_ && now - lastPlain_ < std::chrono::seconds(2))
            return;
        lastPlain_ = now;
        std::fprintf(stderr, "%ssectors read %u, trips %u%s", terminal_ ? "\r" : "", start.sectorsRead.load(),
                     start.tripsAdded.load(), terminal_ && !final ? "" : "\n");
        std::fflush(stderr);
    }

private:
    bool terminal_;
    std::chrono::steady_clock::time_point lastPlain_{};
};

DownloadOutcome runWorker(const std::shared_ptr<StartLogData>& start)
{
    // The flag is set before the handler is installed, so even an early Ctrl-C reaches the
    // download.
    cancelFlag = &start->cancelRequested;
    std::signal(SIGINT, onInterrupt);
    std::future<DownloadOutcome> worker = std::async(
        std::launch::async, [start] { return downloadWorker(start, DownloadManager::instance()); });
    ProgressLine progress;
    // Polls every 100 ms. The counters are atomics loaded while the worker updates them.
    while (worker.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        progress.show(*start, false);
    progress.show(*start, true);
    // The default action is restored and the flag cleared before the shared data can go away, so a
    // later Ctrl-C ends the tool as usual.
    std::signal(SIGINT, SIG_DFL);
    cancelFlag = nullptr;
    return worker.get();
}

int exitCodeOf(const DownloadOutcome& outcome)
{
    switch (outcome.end) {
    case DownloadOutcome::End::Cancelled:
        return exitInterrupted;
    case DownloadOutcome::End::ReadFailure:
    case DownloadOutcome::End::Unplugged:
        return exitDeviceError;
    case DownloadOutcome::End::NoLogger:
        return exitNoLogger;
    case DownloadOutcome::End::DataFileInUse:
        return exitFileInUse;
    case DownloadOutcome::End::DataFileUnreadable:
    case DownloadOutcome::End::WriteFailure:
        return exitDamagedFile;
    case DownloadOutcome::End::EndOfLog:
    case DownloadOutcome::End::EndOfMemory:
        break;
    }
    // Only a download that reached the end of the log or of memory can succeed, and even then
    // damage set aside gives exitDamagedFile.
    return outcome.damageSetAside ? exitDamagedFile : exitSuccess;
}

}  // namespace

int syncCommand(Arguments arguments)
{
    const std::optional<SyncOptions> options = parseSyncOptions(arguments);
    if (!options)
        return printUsage(*findCommand("sync"));
    // A missing data file is made; anything but a file (a folder, a pipe that would wait for a
    // writer for ever) is refused.
    if (options->dataFile && std::filesystem::exists(*options->dataFile) &&
        !isDataFileArgument("kilvar-tool sync", *options->dataFile))
        return exitDamagedFile;

    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    BasicSettings settings;
    if (const int code = openLoggerAndReadSettings(connection, settings); code != exitSuccess)
        return code;

    std::optional<std::filesystem::path> dataFile = options->dataFile;
    // Without --data-file the path follows from the logger's serial number, which needs usable
    // settings.
    if (!dataFile) {
        if (!settings.isUsable()) {
            std::fprintf(stderr, "The logger holds no valid settings, so its data file is unknown.\n");
            return exitDeviceError;
        }
        dataFile = programDataFile(settings.serialNumber);
        if (!dataFile)
            return exitDamagedFile;
    }

    auto start = std::make_shared<StartLogData>(connection, *dataFile);
    start->fullWalk = options->fullWalk;
    // The start block comes from the logger only when its settings are usable; otherwise
    // StartLogData keeps its own value.
    if (settings.isUsable())
        start->startDataBlock = settings.startDataBlock;
    const DownloadOutcome outcome = runWorker(start);

    // Load and write problems are told first, and the counts are printed even when the download
    // failed.
    if (!outcome.loadStatus)
        std::fprintf(stderr, "%s\n", outcome.loadStatus.message().c_str());
    if (!outcome.writeStatus)
        std::fprintf(stderr, "%s\n", outcome.writeStatus.message().c_str());
    std::printf("trips loaded %u, new %u, sectors read %u\n", outcome.tripsLoaded, outcome.tripsAdded,
                outcome.sectorsRead);
    // Flushed so the counts come before the outcome text when both streams go to one place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", synchronizationOutcomeText(outcome).c_str());
    return exitCodeOf(outcome);
}

}  // namespace kilvar::tool
