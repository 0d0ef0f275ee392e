#pragma once

#include "views/AddressRefresh.h"
#include "views/DetailTrips.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kilvar {

class AddressRefreshWindow;
class DetailTripsPage;
class DownloadManager;
class ProgressWindow;
class Prompter;

inline constexpr std::string_view addressRefreshCanceledMessage =
    "Address Refresh was canceled. You can resume by pressing the Address Button.";

// The handlers of the detail trips page: Run fills the grid with every trip and refreshes the
// addresses behind the progress window, Grid lists the trips that pass the filter, Addresses
// refreshes the addresses again.
class DetailTripsView : public QObject {
    Q_OBJECT

public:
    // What the main window does for the page. An unset step is skipped.
    struct Steps {
        std::function<void(bool)> setRunEnabled;  // the toolbar's "Run" button
        std::function<void(bool)> setMainWindowVisible;
        std::function<void()> showTripsPage;                  // switch to "Detail Trips / Maps"
        std::function<int()> gmtOffsetGridIndex;              // GMTOffsetGrid; entry 4 when unset
        std::function<std::filesystem::path()> dataFilePath;  // where the refresh writes the trips back
    };

    DetailTripsView(DetailTripsPage& page, DownloadManager& store, Prompter& prompter,
                    ProgressWindow& progress, QObject* parent = nullptr);
    ~DetailTripsView() override;

    void run();               // "Run"
    void refreshGrid();       // "Grid"
    void refreshAddresses();  // "Addresses"
    void viewTrips();         // "   View Trips    "

    bool startAddressRefresh();
    bool addressRefreshRunning() const;
    AddressRefreshWindow& addressRefresh() const { return *refresh_; }

    // The map service of the links; the configured one when unset.
    void setMapService(std::string service) { mapService_ = std::move(service); }
    // The lookup of one address; the configured geocoding service when unset.
    void setAddressLookup(AddressLookup lookup);

    Steps steps;

signals:
    // What Run and Grid pass on to the report settings: Run's date range of the trips, and the
    // filter Grid listed the trips with.
    void runRangeFound(const kilvar::DateRange& range);
    void gridFiltered(const kilvar::TripFilter& filter);

private:
    int gmtOffsetIndex() const;
    std::string mapService() const;
    // Starts the refresh and shows the progress window until it ends; the window's result.
    int showRefreshProgress();
    void setRunEnabled(bool enabled);
    void setMainWindowVisible();

    DetailTripsPage& page_;
    DownloadManager& store_;
    Prompter& prompter_;
    ProgressWindow& progress_;
    AddressRefreshWindow* refresh_ = nullptr;
    std::optional<std::string> mapService_;
};

}  // namespace kilvar
