/*
 * Fills in missing start and end addresses of the trips in a DownloadManager store and writes them
 * back into the data file. run first checks that the file can be replaced, then walks the store by
 * index. Each trip needing a lookup is fetched, each empty end is filled through lookup_ with
 * retries, and every found address goes into the store at once. consecutiveFailures_, shared
 * across fillAddress calls, stops the run at failureLimit. Completion, too many failures and a
 * network error all write back; cancel does not.
 */
#include "views/AddressRefresh.h"

#include "common/AtomicFile.h"
#include "sync/DataFile.h"

#include <optional>
#include <utility>

namespace kilvar {

namespace {

// A trip with points whose places are not withheld, and a start or an end address missing.
bool needsLookup(const Trip& trip)
{
    // Points are required because fillAddress takes the first or last coordinate, which an empty
    // list lacks.
    return !trip.coordinates.empty() && !trip.isHidden() &&
           (trip.startAddress.empty() || trip.endAddress.empty());
}

}  // namespace

AddressRefresh::AddressRefresh(DownloadManager& store, std::filesystem::path dataFile, AddressLookup lookup,
                               Waiter& waiter, AddressRefreshSurface& surface, SteadyNow now)
    : store_(store), dataFile_(std::move(dataFile)), lookup_(std::move(lookup)), waiter_(waiter),
      surface_(surface), now_(std::move(now))
{}

AddressRefreshResult AddressRefresh::run()
{
    using Label = AddressRefreshSurface::Label;
    using Ending = AddressRefreshResult::Ending;
    // Resetting lets the object run again. A later run starts at trip 0 but skips trips already
    // filled, since needsLookup then fails.
    result_ = AddressRefreshResult{};
    consecutiveFailures_ = 0;
    shownTrip_.reset();
    surface_.setLabel(Label::LabelOf, "of");
    surface_.setLabel(Label::LabelTotalAddresses, std::to_string(store_.count()));
    // Checked before any lookup, so no network work is spent on results that could not be saved.
    if (Status writable = checkWriteBack(); !writable) {
        result_.ending = Ending::notWritable;
        result_.writeStatus = std::move(writable);
        return result_;
    }

    for (std::size_t i = 0; i < store_.count(); ++i) {
        showTrip(i, i == 0 || i + 1 == store_.count());
        surface_.processEvents();
        if (surface_.cancelRequested())
            return cancelled(i);
        // Tested only at the top of a trip, so one trip's two fillAddress calls can push the
        // streak past failureLimit before the run stops.
        if (consecutiveFailures_ >= failureLimit) {
            result_.ending = Ending::tooManyFailures;
            writeBack();
            return result_;
        }
        bool lookUp = false;
        store_.read(i, [&](const Trip& trip) { lookUp = needsLookup(trip); });
        if (lookUp) {
            // A trip that cannot be fetched is skipped without setting tripsFinished; the next
            // finished trip sets it past this one.
            std::optional<Trip> trip = store_.fetch(i);
            if (!trip)
                continue;
            // The || short-circuits: a network error on the start leaves the end unlooked for this
            // run.
            if (fillAddress(i, *trip, AddressField::start) == Outcome::networkError ||
                fillAddress(i, *trip, AddressField::end) == Outcome::networkError) {
                // Cancel closes the lookup's connection, which then fails: the trip is not finished.
                if (surface_.cancelRequested())
                    return cancelled(i);
                result_.ending = Ending::networkError;
                writeBack();
                return result_;
            }
            surface_.processEvents();
        }
        result_.tripsFinished = i + 1;
    }
    writeBack();
    return result_;
}

AddressRefresh::Outcome AddressRefresh::fillAddress(std::size_t index, Trip& trip, AddressField field)
{
    std::string& address = field == AddressField::start ? trip.startAddress : trip.endAddress;
    if (!address.empty() || trip.isHidden())
        return Outcome::done;
    const GpsCoordinate point =
        field == AddressField::start ? trip.coordinates.front() : trip.coordinates.back();
    showTrip(index, true);
    for (int attempt = 0; attempt < attemptsPerAddress; ++attempt) {
        ++result_.lookups;
        // The lookup has three outcomes. "ERROR" aborts the run, a non-empty string is the
        // address, and an empty string is a miss that is retried after waitAfterEmptyResult.
        std::string found = lookup_(point);
        if (found == "ERROR")
            return Outcome::networkError;
        if (!found.empty()) {
            address = std::move(found);
            store_.replace(index, trip);
            surface_.showAddress(index, field, address);
            consecutiveFailures_ = 0;
            ++result_.addressesFound;
            return Outcome::done;
        }
        ++consecutiveFailures_;
        ++result_.emptyResults;
        waiter_.wait(waitAfterEmptyResult);
    }
    // After attemptsPerAddress misses the field stays empty and the run goes on.
    return Outcome::done;
}

AddressRefreshResult AddressRefresh::cancelled(std::size_t tripsFinished)
{
    result_.ending = AddressRefreshResult::Ending::cancelled;
    // tripsFinished is the interrupted trip's index. Cancelling at index 12 says "trip 12" while
    // the counter showed 13.
    result_.message = "Address Refresh was canceled at trip " + std::to_string(tripsFinished) +
                      ". You can resume by pressing the Address Button.";
    clearLabels();
    return result_;
}

// The counter "12 of 240" and the bar at this trip: when `always`, or once showInterval has passed.
void AddressRefresh::showTrip(std::size_t index, bool always)
{
    // An empty shownTrip_ never equals an index, so the first call always gets past this check.
    if (shownTrip_ == index)
        return;
    const auto now = now_();
    if (!always && shownTrip_ && now - shownAt_ < showInterval)
        return;
    surface_.setLabel(AddressRefreshSurface::Label::LabelIndexCount, std::to_string(index + 1));
    surface_.setProgress(index, store_.count());
    shownTrip_ = index;
    shownAt_ = now;
}

// Every address found went into the store at once, so the store's trips are what goes back, lent in
// place rather than copied: 100,000 trips' addresses cost 20 MB. Only the address fields of the
// file's lines change: the store may hold fewer trips than the file (a load that stopped early,
// trips too short to show, trips appended since by another program).
void AddressRefresh::writeBack()
{
    // Matches checkWriteBack's conditions, so a run without a file or trips writes nothing and
    // leaves writeStatus as it was.
    if (dataFile_.empty() || store_.count() == 0)
        return;
    result_.writeStatus = writeAddresses(
        dataFile_, [this](const auto& use) { return store_.readAll(use); }, waiter_);
    result_.written = result_.writeStatus.ok();
}

Status AddressRefresh::checkWriteBack() const
{
    if (store_.count() == 0 || dataFile_.empty())
        return Status::success();
    if (Status status = checkReplaceable(dataFile_); !status)
        return Status::failure("The data file " + dataFile_.string() +
                               " cannot be written, so no address was looked up. " + status.message() +
                               ". Allow writing there, then look the addresses up again.");
    return Status::success();
}

void AddressRefresh::clearLabels()
{
    using Label = AddressRefreshSurface::Label;
    for (const Label label : {Label::LabelOf, Label::LabelTotalAddresses, Label::LabelIndexCount,
                              Label::LabelUpdateType, Label::LabelDisclaimer})
        surface_.setLabel(label, "");
}

std::string_view endingText(AddressRefreshResult::Ending ending)
{
    switch (ending) {
    case AddressRefreshResult::Ending::completed:
        return "completed";
    case AddressRefreshResult::Ending::tooManyFailures:
        return "stopped after 18 empty results in a row";
    case AddressRefreshResult::Ending::networkError:
        return "network error";
    case AddressRefreshResult::Ending::cancelled:
        return "interrupted";
    case AddressRefreshResult::Ending::notWritable:
        return "the data file cannot be written";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

}  // namespace kilvar
