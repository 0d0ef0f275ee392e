// kilvar-tool addresses FILE [--geocode-host [https://]HOST[:PORT]]
// Fills the missing start and end addresses of a data file's trips, as the Addresses button does,
// and writes the file back. Ctrl-C cancels at once, a lookup in progress included; a cancelled run
// writes nothing.

#include "common/Waiter.h"
#include "sync/DataFile.h"
#include "sync/DataFileLock.h"
#include "sync/DownloadManager.h"
#include "tools/Command.h"
#include "tools/Commands.h"
#include "views/AddressRefresh.h"
#include "views/Geocoder.h"
#include "views/TripCorrections.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace kilvar::tool {

namespace {

// The refresh ended early (failures in a row, the network) or its data could not be written.
constexpr int exitIncomplete = 1;

volatile std::sig_atomic_t interruptRequested = 0;
LookupCancel* lookupCancel = nullptr;

void requestInterrupt(int)
{
    interruptRequested = 1;
    if (lookupCancel)
        lookupCancel->cancel();
}

// Ctrl-C asks the refresh to cancel instead of ending the process, for as long as it runs: a
// lookup in progress is cut short.
class InterruptAsCancel {
public:
    explicit InterruptAsCancel(LookupCancel& cancel)
    {
        interruptRequested = 0;
        lookupCancel = &cancel;
        struct sigaction action {};
        action.sa_handler = requestInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptAsCancel()
    {
        ::sigaction(SIGINT, &previous_, nullptr);
        lookupCancel = nullptr;
    }
    InterruptAsCancel(const InterruptAsCancel&) = delete;
    InterruptAsCancel& operator=(const InterruptAsCancel&) = delete;

private:
    struct sigaction previous_ {};
};

// Progress as "12 of 240" lines on standard error.
class ProgressOnStandardError final : public AddressRefreshSurface {
public:
    void setLabel(Label label, std::string_view text) override
    {
        if (label == Label::LabelTotalAddresses)
            total_ = text;
        else if (label == Label::LabelIndexCount && !text.empty())
            std::fprintf(stderr, "%.*s of %s\n", static_cast<int>(text.size()), text.data(), total_.c_str());
    }
    bool cancelRequested() override { return interruptRequested != 0; }

private:
    std::string total_;
};

struct Options {
    std::filesystem::path file;
    std::optional<std::string> host;
};

std::optional<Options> parseOptions(Arguments arguments)
{
    Options options;
    bool haveFile = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--geocode-host" && i + 1 < arguments.size()) {
            options.host = arguments[++i];
        } else if (!haveFile && !arguments[i].starts_with("--")) {
            options.file = arguments[i];
            haveFile = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveFile)
        return std::nullopt;
    return options;
}

// The trips of the file, in file order and as written, read under the file's lock: exitSuccess or
// the exit code of what failed, already reported. Trips after damage are not read; the write-back
// leaves their lines as they are.
int loadTrips(const std::filesystem::path& file, DownloadManager& store)
{
    const DataFileLock lock = DataFileLock::acquire(file, DataFileLock::Missing::fail);
    if (!lock.held()) {
        std::fprintf(stderr, "kilvar-tool addresses: %s\n", lock.status().message().c_str());
        return lock.busy() ? exitFileInUse : exitDamagedFile;
    }
    TripFileReader reader(file);
    store.clear();
    while (std::optional<Trip> trip = reader.readTrip())
        store.append(std::move(*trip));
    // A trip the logger recorded as PersonalHidden keeps its places withheld once marked Work.
    applyTripMarks(TripMarks::load(tripMarksPath(file)), store);
    if (!reader.error().empty()) {
        std::fprintf(stderr, "kilvar-tool addresses: %s\n", reader.error().c_str());
        return exitDamagedFile;
    }
    if (!reader.damage().empty())
        std::fprintf(stderr, "kilvar-tool addresses: %s\n", reader.damage().c_str());
    return exitSuccess;
}

int report(const AddressRefreshResult& result, const GeocodeLookup& lookup)
{
    const std::string_view ending = endingText(result.ending);
    std::printf("addresses found: %zu\nlookups failed: %zu\nended: %.*s\n", result.addressesFound,
                result.lookups - result.addressesFound, static_cast<int>(ending.size()), ending.data());
    std::fflush(stdout);
    if (!result.message.empty())
        std::fprintf(stderr, "%s\n", result.message.c_str());
    if (result.ending == AddressRefreshResult::Ending::networkError)
        std::fprintf(stderr, "%s\n", lookup.failureText().c_str());
    if (!result.writeStatus.ok()) {
        std::fprintf(stderr, "kilvar-tool addresses: %s\n", result.writeStatus.message().c_str());
        return exitIncomplete;
    }
    switch (result.ending) {
    case AddressRefreshResult::Ending::completed:
        return exitSuccess;
    case AddressRefreshResult::Ending::cancelled:
        return exitInterrupted;
    default:
        return exitIncomplete;
    }
}

}  // namespace

int addressesCommand(Arguments arguments)
{
    const std::optional<Options> options = parseOptions(arguments);
    if (!options)
        return printUsage(*findCommand("addresses"));
    if (!isDataFileArgument("kilvar-tool addresses", options->file))
        return exitDamagedFile;
    DownloadManager& store = DownloadManager::instance();
    if (const int loaded = loadTrips(options->file, store); loaded != exitSuccess)
        return loaded;

    LookupCancel cancel;
    GeocodeLimits limits;
    limits.cancel = &cancel;
    const GeocodeLookup lookup(options->host ? GeocodeHost::parse(*options->host) : configuredGeocodeHost(),
                               limits);
    if (const std::string problem = geocodeHostProblem(lookup.host()); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return exitUsage;
    }
    ProgressOnStandardError progress;
    const InterruptAsCancel interruptAsCancel(cancel);
    AddressRefresh refresh(store, options->file, lookup, realWaiter(), progress);
    return report(refresh.run(), lookup);
}

}  // namespace kilvar::tool
