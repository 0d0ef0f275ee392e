// kilvar-tool csv DATAFILE [--from DATE] [--to DATE] [--work|--personal] [--comments FILE]
//                          [--time-zone INDEX] --out FILE
// Writes the CSV file that the trips page's "Export..." writes when the grid lists the data file's
// trips with the same filter (the options are those of tools/TripListing.h). Texts are the English
// (United States) ones: "3/15/2013 8:05:00 AM", "1,234.6".

#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/TripListing.h"
#include "views/CsvExport.h"
#include "views/DetailTrips.h"

namespace kilvar::tool {

int csvCommand(Arguments arguments)
{
    const std::optional<TripListingOptions> options = parseTripListing(arguments);
    if (!options)
        return printUsage(*findCommand("csv"));
    return writeListedTrips("csv", *options, [](const TripListing& listing, const std::filesystem::path& out) {
        const DetailTripsGrid grid = fillGrid(listing.trips, listing.filter, "");
        return ListingWritten{writeCsvFile(out, grid, listing.trips), grid.size()};
    });
}

}  // namespace kilvar::tool
