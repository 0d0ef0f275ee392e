#pragma once

#include "views/AddressRefresh.h"
#include "views/DetailTrips.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>

namespace kilvar {

class AddressRefreshWindow;
class DetailTripsPage;
class DownloadManager;
class ProgressWindow;
class Prompter;

inline constexpr std::string_view noTripsMatchText = "No trips match the filter";

// The handlers of the detail trips page: Run fills the grid with every trip and refreshes the
// addresses behind the progress window, Grid lists the trips that pass the filter, Addresses
// refreshes the addresses again. The page's buttons do nothing while a task runs behind the
// progress window.
class DetailTripsView : public QObject {
    Q_OBJECT

public:
    // What the main window does for the page.
    class Host {
    public:
        virtual void setRunEnabled(bool enabled) = 0;  // the toolbar's "Run"
        virtual void showMainWindow() = 0;
        virtual void showTripsPage() = 0;  // switch to "Detail Trips / Maps"
        virtual int gmtOffsetGridIndex() const = 0;
        // The data file the trips in the store came from; the refresh writes them back to it.
        virtual std::filesystem::path tripsDataFile() const = 0;

    protected:
        ~Host() = default;
    };

    DetailTripsView(DetailTripsPage& page, DownloadManager& store, Prompter& prompter,
                    ProgressWindow& progress, Host& host, QObject* parent = nullptr);
    ~DetailTripsView() override;

    void run();               // "Run"
    void refreshGrid();       // "Grid"
    void refreshAddresses();  // "Addresses"
    void viewTrips();         // "   View Trips    "
    // Empties the grid and shows the map's placeholder.
    void clear();

    bool startAddressRefresh();
    bool addressRefreshRunning() const;
    AddressRefreshWindow& addressRefresh() const { return *refresh_; }

    // The map service of the links; the configured one when unset.
    void setMapService(std::string service) { mapService_ = std::move(service); }
    // The lookup of one address; the configured geocoding service when unset.
    void setAddressLookup(AddressLookup lookup);

signals:
    // What Run and Grid pass on to the report settings: Run's date range of the trips, and the
    // filter Grid listed the trips with.
    void runRangeFound(const kilvar::DateRange& range);
    void gridFiltered(const kilvar::TripFilter& filter);
    // A line for the status bar: what "Addresses" did.
    void outcome(const QString& text);

private:
    std::string mapService() const;
    // Starts the refresh and shows the progress window until it has returned; the window's result.
    int showRefreshProgress();

    DetailTripsPage& page_;
    DownloadManager& store_;
    Prompter& prompter_;
    ProgressWindow& progress_;
    Host& host_;
    AddressRefreshWindow* refresh_ = nullptr;
    std::optional<std::string> mapService_;
};

}  // namespace kilvar
