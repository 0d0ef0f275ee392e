#include "tools/TripListing.h"

#include "common/DateTime.h"
#include "common/NumberText.h"
#include "shell/ConfigFiles.h"
#include "sync/AppDataFolder.h"
#include "sync/DataFile.h"
#include "sync/DataFileLock.h"
#include "sync/DownloadWorker.h"
#include "views/CommentFile.h"

#include <cstdio>

namespace kilvar::tool {

namespace {

constexpr int exitWriteFailed = 1;

// "2013-03-15" as that day's midnight.
std::optional<DateTime> parseDay(const std::string& text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 || text.size() != 10)
        return std::nullopt;
    return encodeDateTime(year, month, day);
}

std::optional<int> parseTimeZone(const std::string& text)
{
    const std::optional<std::int64_t> entry = parseWholeNumber(text);
    if (!entry || *entry < 0 || *entry > 24)
        return std::nullopt;
    return static_cast<int>(*entry);
}

bool setDatePicker(const std::string& text, DatePicker& picker)
{
    const std::optional<DateTime> day = parseDay(text);
    if (!day)
        return false;
    picker = {*day, true};
    return true;
}

bool parseOption(Arguments arguments, std::size_t& i, TripListingOptions& options, bool& kindChosen,
                 const CommandOption& ownOption)
{
    const std::string& name = arguments[i];
    if (name == "--work" || name == "--personal") {
        if (kindChosen)
            return false;
        kindChosen = true;
        options.filter.work = name == "--work";
        options.filter.personal = name == "--personal";
        return true;
    }
    if (i + 1 >= arguments.size())
        return false;
    const std::string& value = arguments[++i];
    if (name == "--from")
        return setDatePicker(value, options.filter.start);
    if (name == "--to")
        return setDatePicker(value, options.filter.end);
    if (name == "--comments") {
        options.comments = value;
        return true;
    }
    if (name == "--out") {
        options.out = value;
        return !value.empty();
    }
    if (name == "--time-zone") {
        options.timeZone = parseTimeZone(value);
        return options.timeZone.has_value();
    }
    return ownOption && ownOption(name, value);
}

// The trips as a download or file open puts them into the store: numbered from 1, the ones too
// short to count left out. Why reading stopped early, if it did.
std::string loadTrips(const std::filesystem::path& file, std::vector<Trip>& trips)
{
    LoadedTrips loaded = readDataFile(file);
    std::int32_t counter = 1;
    for (Trip& trip : loaded.trips) {
        if (trip.distance < minimumStoredTripMiles)
            continue;
        trip.id = counter++;
        trips.push_back(std::move(trip));
    }
    return loaded.error;
}

// The time zone the program shows the trips of this data file in: its device profile's.
int profileTimeZone(const char* command, const std::filesystem::path& dataFile)
{
    DeviceProfile profile;
    const std::filesystem::path file = deviceProfilePath(GetAppDataFolder(), dataFile.stem().string());
    if (GetAppDataFolder().empty())
        return defaultTimeZoneEntry;
    if (const Status loaded = loadDeviceProfile(file, true, profile); !loaded) {
        std::fprintf(stderr, "kilvar-tool %s: %s\n", command, loaded.message().c_str());
        return defaultTimeZoneEntry;
    }
    return profile.grid.gmtOffsetGrid;
}

}  // namespace

std::optional<TripListingOptions> parseTripListing(Arguments arguments, const CommandOption& ownOption)
{
    TripListingOptions options;
    bool haveFile = false;
    bool kindChosen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].starts_with("--")) {
            if (!parseOption(arguments, i, options, kindChosen, ownOption))
                return std::nullopt;
        } else if (!haveFile) {
            options.dataFile = arguments[i];
            haveFile = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveFile || options.out.empty())
        return std::nullopt;
    return options;
}

int writeListedTrips(const char* command, const TripListingOptions& options,
                     const std::function<ListingWritten(const TripListing&, const std::filesystem::path&)>& write)
{
    if (!isDataFileArgument(std::string("kilvar-tool ") + command, options.dataFile))
        return exitDamagedFile;
    TripListing listing;
    std::string damage;
    {
        // Held for the load only: a sync appending meanwhile would otherwise show as a torn line.
        const DataFileLock lock = DataFileLock::acquire(options.dataFile, DataFileLock::Missing::fail);
        if (!lock.held()) {
            std::fprintf(stderr, "kilvar-tool %s: %s\n", command, lock.status().message().c_str());
            return lock.busy() ? exitFileInUse : exitDamagedFile;
        }
        damage = loadTrips(options.dataFile, listing.trips);
    }
    std::filesystem::path comments = options.dataFile;
    comments.replace_extension(".cmf");
    loadComments(options.comments.value_or(comments), listing.trips);

    listing.filter = options.filter;
    listing.filter.gmtOffsetIndex = options.timeZone ? *options.timeZone : profileTimeZone(command, options.dataFile);
    const ListingWritten written = write(listing, options.out);
    if (!written.status) {
        std::fprintf(stderr, "kilvar-tool %s: Unable to save file: %s (%s)\n", command, options.out.c_str(),
                     written.status.message().c_str());
        return exitWriteFailed;
    }
    std::printf("trips written: %zu\n", written.trips);
    if (!damage.empty()) {
        std::fprintf(stderr, "kilvar-tool %s: %s\n", command, damage.c_str());
        return exitDamagedFile;
    }
    return exitSuccess;
}

}  // namespace kilvar::tool
