#pragma once

#include "sync/DownloadWorker.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QWidget;

namespace kilvar {

struct DeviceContext;

// "Download" / "Synchronize   ": empties the trip store, reads the logger (or lets the user pick a
// local data file), runs the download worker on its own thread behind the modal progress window
// and, when the worker has ended, hands the trips on to the views.
class SynchronizeFlow : public QObject {
    Q_OBJECT

public:
    // Steps of the main window and of the other parts of the program that the flow runs in order.
    // An unset step is skipped.
    struct Steps {
        std::function<void(bool)> setDownloadEnabled;  // the toolbar's "Download"
        std::function<void(bool)> setMainWindowVisible;
        std::function<void()> clearCommentMemory;
        std::function<void()> savePreferences;
        std::function<void()> saveProfile;
        std::function<void()> loadPreferences;
        std::function<void()> loadProfile;
        std::function<bool()> sidePanelOpen;
        std::function<void()> closeSidePanel;
        std::function<void()> carEndMilesReset;
        std::function<void()> loadComments;
        std::function<void()> enableTripButtons;  // "Stop" (Print Report), "Print...", "Export..."
        std::function<void()> runTripsView;       // the trips page's Run
    };

    SynchronizeFlow(DeviceContext& context, DownloadManager& store, QObject* parent = nullptr);
    // Cancels a download still running and waits for its worker.
    ~SynchronizeFlow() override;

    // The toolbar's "Download".
    void download();
    // "Download the whole log again": the download over the logger's whole memory, adding only the
    // trips its data file does not hold yet; the progress window counts the blocks. Needs the
    // logger.
    void downloadWholeLog();
    // "Synchronize   ": the download, with the button disabled for its time.
    void downloadFromButton(QWidget* button);

    bool workerRunning() const;
    // What the last worker that ended did.
    const std::optional<DownloadOutcome>& lastOutcome() const { return lastOutcome_; }
    // The data file the last download or file open started with: the trips in the store came from
    // it, and the address refresh writes them back to it. Empty before the first.
    const std::filesystem::path& dataFile() const { return dataFile_; }

    Steps steps;

signals:
    void workerEnded();

private:
    struct Run;
    struct Target;

    void runDownload(bool wholeLog);
    void waitForEarlierWorker();
    std::optional<Target> chooseTarget(bool wholeLog);
    void startWorker(const std::shared_ptr<StartLogData>& start);
    void closeProgressWhenShown(const std::shared_ptr<StartLogData>& start);
    void reportFileTrouble();
    void finishAfterDownload();

    DeviceContext& context_;
    DownloadManager& store_;
    std::thread worker_;
    std::shared_ptr<Run> run_;
    std::shared_ptr<StartLogData> waitingFor_;
    std::optional<DownloadOutcome> lastOutcome_;
    std::filesystem::path dataFile_;
};

}  // namespace kilvar
