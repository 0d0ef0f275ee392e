#pragma once

#include "views/AddressRefresh.h"
#include "views/Geocoder.h"
#include "views/ui/EventLoopWaiting.h"

#include <QObject>

#include <filesystem>
#include <optional>

namespace kilvar {

class DetailTripsModel;
class ProgressWindow;
class Prompter;

// The address refresh in the window: it runs on the user-interface thread inside the progress
// window's modal showing, where it may update the grid cells and the "12 of 240" labels. Each
// lookup runs on a thread of its own while the window waits in a local event loop, so the window
// repaints and Cancel takes clicks; Cancel closes the connection of a lookup in progress and the
// refresh ends there, else at the start of the next trip.
class AddressRefreshWindow : public QObject {
    Q_OBJECT

public:
    AddressRefreshWindow(DownloadManager& store, DetailTripsModel& model, Prompter& prompter,
                         ProgressWindow& progress, QObject* parent = nullptr);

    // Does nothing while a refresh runs; otherwise hands the refresh over to the event loop (the
    // caller then shows the progress window modally, whose showing serves it). The trips are
    // written back to `dataFile`, the file they were loaded from. False when a refresh was already
    // running.
    bool startAddressRefresh(std::filesystem::path dataFile);
    bool addressRefreshRunning() const { return addressRefreshRunning_; }
    // What the last refresh did; none before the first has ended.
    const std::optional<AddressRefreshResult>& lastResult() const { return lastResult_; }
    // What the last refresh did, in a line for the status bar; empty before the first has ended.
    QString outcomeText() const;

    // The lookup of one address (it may block); when unset, lookups go to host, or to the
    // configured geocoding service when that is unset too.
    AddressLookup lookup;
    std::optional<GeocodeHost> host;

signals:
    void refreshEnded();

private:
    void runInWindow();
    AddressRefreshResult runAddressRefresh(const std::filesystem::path& dataFile);
    static AddressLookup offThread(AddressLookup blocking);

    DownloadManager& store_;
    DetailTripsModel& model_;
    Prompter& prompter_;
    ProgressWindow& progress_;
    EventLoopWaiter waiter_;
    LookupCancel lookupCancel_;
    bool addressRefreshRunning_ = false;
    std::filesystem::path dataFile_;
    std::optional<AddressRefreshResult> lastResult_;
};

}  // namespace kilvar
