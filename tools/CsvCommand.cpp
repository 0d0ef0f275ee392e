// kilvar-tool csv DATAFILE [--from DATE] [--to DATE] [--work|--personal] [--comments FILE]
//                          [--time-zone INDEX] --out FILE
// Writes the CSV file that the trips page's "Export..." writes when the grid lists the data file's
// trips with the same filter: the trips as the program loads them (numbered from 1, the ones under
// 0.49 miles left out), their comments, the filter of the Grid button. Dates are YYYY-MM-DD and
// mean what the page's date pickers mean: --from lists the trips that start on or after that day,
// --to the trips that end before that day (local days). INDEX is the entry of the time zone list
// (0 is -12 hours, 12 is UTC, 24 is +12 hours); by default the one the program keeps for that
// data file, else 4 (-8 hours). The comment file defaults to the .cmf file beside the data file.
// Texts are the English (United States) ones: "3/15/2013 8:05:00 AM", "1,234.6".

#include "common/DateTime.h"
#include "common/NumberText.h"
#include "shell/ConfigFiles.h"
#include "sync/AppDataFolder.h"
#include "sync/DataFile.h"
#include "sync/DownloadWorker.h"
#include "tools/Command.h"
#include "tools/Commands.h"
#include "views/CommentFile.h"
#include "views/CsvExport.h"
#include "views/DetailTrips.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kilvar::tool {

namespace {

constexpr int exitWriteFailed = 1;

struct Options {
    std::filesystem::path dataFile;
    std::filesystem::path out;
    std::optional<std::filesystem::path> comments;
    std::optional<int> timeZone;
    TripFilter filter;
};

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

bool parseOption(Arguments arguments, std::size_t& i, Options& options, bool& kindChosen)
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
    return false;
}

std::optional<Options> parseOptions(Arguments arguments)
{
    Options options;
    bool haveFile = false;
    bool kindChosen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].starts_with("--")) {
            if (!parseOption(arguments, i, options, kindChosen))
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
int profileTimeZone(const std::filesystem::path& dataFile)
{
    DeviceProfile profile;
    const std::filesystem::path file = deviceProfilePath(GetAppDataFolder(), dataFile.stem().string());
    if (GetAppDataFolder().empty())
        return defaultTimeZoneEntry;
    if (const Status loaded = loadDeviceProfile(file, true, profile); !loaded) {
        std::fprintf(stderr, "kilvar-tool csv: %s\n", loaded.message().c_str());
        return defaultTimeZoneEntry;
    }
    return profile.grid.gmtOffsetGrid;
}

}  // namespace

int csvCommand(Arguments arguments)
{
    std::optional<Options> options = parseOptions(arguments);
    if (!options)
        return printUsage(*findCommand("csv"));
    if (!isDataFileArgument("kilvar-tool csv", options->dataFile))
        return exitDamagedFile;
    std::vector<Trip> trips;
    const std::string damage = loadTrips(options->dataFile, trips);
    std::filesystem::path comments = options->dataFile;
    comments.replace_extension(".cmf");
    loadComments(options->comments.value_or(comments), trips);

    options->filter.gmtOffsetIndex =
        options->timeZone ? *options->timeZone : profileTimeZone(options->dataFile);
    const DetailTripsGrid grid = fillGrid(trips, options->filter, "");
    if (Status written = writeCsvFile(options->out, grid); !written) {
        std::fprintf(stderr, "kilvar-tool csv: Unable to save file: %s (%s)\n", options->out.c_str(),
                     written.message().c_str());
        return exitWriteFailed;
    }
    std::printf("trips written: %zu\n", grid.size());
    if (!damage.empty()) {
        std::fprintf(stderr, "kilvar-tool csv: %s\n", damage.c_str());
        return exitDamagedFile;
    }
    return exitSuccess;
}

}  // namespace kilvar::tool
