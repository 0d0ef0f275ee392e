#pragma once

#include "common/Status.h"
#include "sync/Trip.h"
#include "tools/Command.h"
#include "views/DetailTrips.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kilvar::tool {

// What the commands that write the trips page's listed trips to a file share (csv, export):
//   DATAFILE [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--work|--personal] [--comments FILE]
//            [--time-zone INDEX] --out FILE
// The trips as the program loads them (numbered from 1, the ones under 0.49 miles left out),
// their comments, the filter of the Grid button. Dates mean what the page's date pickers mean:
// --from lists the trips that start on or after that day, --to the trips that end before that day
// (local days). INDEX is the entry of the time zone list (0 is -12 hours, 12 is UTC, 24 is +12
// hours); by default the one the program keeps for that data file, else 4 (-8 hours). The comment
// file defaults to the .cmf file beside the data file.
struct TripListingOptions {
    std::filesystem::path dataFile;
    std::filesystem::path out;
    std::optional<std::filesystem::path> comments;
    std::optional<int> timeZone;
    TripFilter filter;
};

// A command's own option with its value (export's --format): false when it is not one or the value
// is wrong.
using CommandOption = std::function<bool(const std::string& name, const std::string& value)>;

// Empty when the arguments are wrong or --out is missing.
std::optional<TripListingOptions> parseTripListing(Arguments arguments, const CommandOption& ownOption = {});

struct TripListing {
    std::vector<Trip> trips;  // every trip of the data file, in store order, with its comment
    TripFilter filter;        // with the time zone in use
};

struct ListingWritten {
    Status status;
    std::size_t trips = 0;
};

// Loads the data file and its comments and calls `write` with them and the --out file. Prints
// "trips written: N", or the failure to write (exit 1); a data file that cannot be read to its end
// still gives the trips before the damage, then the reason, and exit 4. The data file is read under
// its lock; another Kilvar program holding it for longer than the lock's patience gives exit 75.
int writeListedTrips(const char* command, const TripListingOptions& options,
                     const std::function<ListingWritten(const TripListing&, const std::filesystem::path&)>& write);

}  // namespace kilvar::tool
