#pragma once

#include "common/Status.h"
#include "common/Waiter.h"
#include "sync/DataFile.h"
#include "sync/DownloadManager.h"
#include "sync/Trip.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar {

enum class AddressField { start, end };

// What the refresh shows and asks while it runs: the progress window's labels and Cancel button,
// the trips grid and the event loop. The defaults do nothing, for a headless refresh.
class AddressRefreshSurface {
public:
    enum class Label { LabelOf, LabelTotalAddresses, LabelIndexCount, LabelUpdateType, LabelDisclaimer };

    virtual ~AddressRefreshSurface() = default;
    virtual void setLabel(Label, std::string_view) {}
    // How far the refresh is: trips finished of the trips in the store.
    virtual void setProgress(std::size_t /*done*/, std::size_t /*total*/) {}
    // A found address for the trip at this store index (the grid updates the row if it shows it).
    virtual void showAddress(std::size_t, AddressField, std::string_view) {}
    virtual void processEvents() {}
    virtual bool cancelRequested() { return false; }
};

// An address, an empty text (worth another attempt) or "ERROR" (the network failed).
using AddressLookup = std::function<std::string(const GpsCoordinate&)>;
// A monotonic clock: when the trip counter was last shown.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

struct AddressRefreshResult {
    enum class Ending {
        completed,
        tooManyFailures,  // 18 empty results in a row
        networkError,     // a lookup returned "ERROR"
        cancelled,
        notWritable,  // the data file cannot be replaced: nothing was looked up (writeStatus says why)
    };

    Ending ending = Ending::completed;
    std::size_t tripsFinished = 0;   // trips visited to their end before the refresh ended
    std::size_t lookups = 0;         // every call of the lookup function
    std::size_t addressesFound = 0;  // lookups that gave an address
    std::size_t emptyResults = 0;    // lookups that gave no address
    bool written = false;            // the addresses are in the data file
    Status writeStatus = Status::success();
    std::string message;  // for the user: set only when cancelled
};

// Fills the missing start and end addresses of the trips in the store, one trip after the other,
// and writes the addresses of every trip back into the data file they were loaded from, unless
// cancelled (see writeAddresses: the file keeps every line, only address fields change). Without a
// data file nothing is written. A data file that could not be replaced at the end is found out
// before the first lookup, and the refresh ends there: lookups that cannot be kept only cost time.
// A lookup that fails while Cancel is asked for was cut short by it (the lookup's connection is
// closed at Cancel, see LookupCancel): the refresh ends as cancelled, before the trip it was at.
// Events are processed for every trip, so Cancel is noticed at once, but the trip counter changes at
// most every showInterval: repainting it for each of 100,000 trips that need no lookup would cost
// more than the refresh itself. The first and the last trip, and every trip that is looked up, are
// always shown.
class AddressRefresh {
public:
    static constexpr int attemptsPerAddress = 3;
    static constexpr std::chrono::milliseconds waitAfterEmptyResult{500};
    static constexpr int failureLimit = 18;
    static constexpr std::chrono::milliseconds showInterval{50};

    AddressRefresh(DownloadManager& store, std::filesystem::path dataFile, AddressLookup lookup,
                   Waiter& waiter, AddressRefreshSurface& surface,
                   SteadyNow now = &std::chrono::steady_clock::now);

    AddressRefreshResult run();

private:
    enum class Outcome { done, networkError };

    Outcome fillAddress(std::size_t index, Trip& trip, AddressField field);
    AddressRefreshResult cancelled(std::size_t tripsFinished);
    void showTrip(std::size_t index, bool always);
    void writeBack();
    Status checkWriteBack() const;
    void clearLabels();

    DownloadManager& store_;
    std::filesystem::path dataFile_;
    AddressLookup lookup_;
    Waiter& waiter_;
    AddressRefreshSurface& surface_;
    SteadyNow now_;

    AddressRefreshResult result_;
    int consecutiveFailures_ = 0;
    std::optional<std::size_t> shownTrip_;
    std::chrono::steady_clock::time_point shownAt_;
};

std::string_view endingText(AddressRefreshResult::Ending ending);

}  // namespace kilvar
