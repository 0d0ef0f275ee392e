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
#include "shell/ConfigFiles.h"
#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/DataFileTrips.h"
#include "views/CsvExport.h"
#include "views/DetailTrips.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kilvar::tool {

namespace {

struct Options {
    std::filesystem::path dataFile;
    std::filesystem::path out;
    std::optional<std::filesystem::path> comments;
    std::optional<int> timeZone;
    TripFilter filter;
};

bool setDatePicker(const std::string& text, DatePicker& picker)
{
    const std::optional<DateTime> day = parseIsoDate(text);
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
        options.timeZone = parseTimeZoneEntry(value);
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

// The time zone the program shows the trips of this data file in: its device profile's.
int profileTimeZone(const std::filesystem::path& dataFile)
{
    const std::optional<DeviceProfile> profile = dataFileProfile(dataFile);
    return profile ? profile->grid.gmtOffsetGrid : defaultTimeZoneEntry;
}

}  // namespace

int csvCommand(Arguments arguments)
{
    std::optional<Options> options = parseOptions(arguments);
    if (!options)
        return printUsage(*findCommand("csv"));
    std::error_code error;
    if (!std::filesystem::is_regular_file(options->dataFile, error)) {
        std::fprintf(stderr, "kilvar-tool csv: %s: no such data file\n", options->dataFile.c_str());
        return exitDamagedFile;
    }
    const DataFileTrips listed =
        loadDataFileTrips(options->dataFile, options->comments.value_or(commentFileBeside(options->dataFile)));
    const std::string& damage = listed.error;

    options->filter.gmtOffsetIndex =
        options->timeZone ? *options->timeZone : profileTimeZone(options->dataFile);
    const DetailTripsGrid grid = fillGrid(listed.trips, options->filter, "");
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
