#pragma once

#include "sync/DownloadWorker.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace kilvar {

class RecentFolders;
struct DeviceContext;

// "Download" / "Synchronize   ": empties the trip store, reads the logger (or lets the user pick a
// local data file), runs the download worker on its own thread behind the modal progress window
// and, when the worker has ended, hands the trips on to the views. The worker owns the logger
// connection while it runs; the progress window stays up until it has ended, also after a Cancel.
class SynchronizeFlow : public QObject {
    Q_OBJECT

public:
    // What the rest of the program does for the synchronization, in the order the flow asks.
    class Host {
    public:
        // From the start of the flow to its end the main window is hidden and "Download" disabled.
        virtual void setSynchronizing(bool running) = 0;
        // The comment dialog forgets its remembered text and check boxes.
        virtual void clearCommentMemory() = 0;
        // The program preferences, then the current device profile, before anything changes.
        virtual void savePreferencesAndProfile() = 0;
        virtual void loadPreferences() = 0;
        // "Read From Device" has loaded the logger's settings, or ended at a damaged exception day
        // after the cars and the schedule: the editors show what was read.
        virtual void showDeviceSettings() = 0;
        virtual void closeSidePanel() = 0;
        // The store is emptied next: the trips grid and its map let go of the trips they show.
        virtual void forgetTrips() = 0;
        // The report's car end-mileage table starts empty again.
        virtual void resetCarEndMiles() = 0;
        // After a download that was not canceled: the profile of the logger or file, the comments,
        // then Run.
        virtual void showDownloadedTrips() = 0;

    protected:
        ~Host() = default;
    };

    static constexpr const char* canceledMessage =
        "GPS data download was canceled. Please restart download to retrieve all records.";
    // A download the logger left early: it was unplugged, or stopped answering.
    static QString loggerLostMessage(bool unplugged, std::uint32_t tripsKept);

    SynchronizeFlow(DeviceContext& context, DownloadManager& store, Host& host, QObject* parent = nullptr);
    // Cancels a download still running and waits for its worker.
    ~SynchronizeFlow() override;

    // The toolbar's "Download" and the welcome page's "Synchronize   ".
    void download();
    // The logger was pulled out: a running download stops before its next sector.
    void loggerUnplugged();
    // "Download the whole log again": the download over the logger's whole memory, adding only the
    // trips its data file does not hold yet; the progress window counts the blocks. Needs the
    // logger.
    void downloadWholeLog();

    // Where the dialog for a local data file starts, and which remembers the file chosen; without
    // it the dialog starts in the application data folder.
    void setRecentFolders(RecentFolders* folders) { folders_ = folders; }

    bool workerRunning() const { return worker_.joinable(); }
    // What the worker of the last download did; empty when it could not be started.
    const std::optional<DownloadOutcome>& lastOutcome() const { return lastOutcome_; }
    // The data file the last download or file open started with: the trips in the store came from
    // it, and the address refresh writes them back to it. Empty before the first.
    const std::filesystem::path& dataFile() const { return dataFile_; }

signals:
    void workerEnded();

private:
    struct Target;

    void runDownload(bool wholeLog);
    std::optional<Target> chooseTarget(bool wholeLog);
    // Runs the worker behind the progress window until it has ended.
    void runWorker(const std::shared_ptr<StartLogData>& start);
    void startWorker(const std::shared_ptr<StartLogData>& start);
    void workerFinished(const DownloadOutcome& outcome);
    void showOutcome(const DownloadOutcome& outcome);
    void showProgress(const StartLogData& start);
    void finishDownload();
    void reportEarlyEnd(const DownloadOutcome& outcome);
    void reportFileTrouble();
    void finishAfterDownload();

    DeviceContext& context_;
    DownloadManager& store_;
    Host& host_;
    RecentFolders* folders_ = nullptr;
    std::thread worker_;
    std::shared_ptr<StartLogData> running_;
    bool unplugged_ = false;
    std::optional<DownloadOutcome> lastOutcome_;
    std::filesystem::path dataFile_;
};

}  // namespace kilvar
