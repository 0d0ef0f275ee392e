// kilvar-tool export DATAFILE --format gpx|kml [--from DATE] [--to DATE] [--work|--personal]
//                             [--comments FILE] [--time-zone INDEX] --out FILE
// Writes the GPX or KML file that the trips page's "Export..." writes when the grid lists the data
// file's trips with the same filter (the options are those of csv, tools/TripListing.h): one track
// per listed trip, PersonalHidden trips left out.

#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/TripListing.h"
#include "views/DetailTrips.h"
#include "views/MapFile.h"
#include "views/xml/MapFileWriter.h"

#include <optional>
#include <vector>

namespace kilvar::tool {

int exportCommand(const Command& command, Arguments arguments)
{
    std::optional<MapFormat> format;
    const auto formatOption = [&format](const std::string& name, const std::string& value) {
        if (name != "--format" || format)
            return false;
        format = mapFormatNamed(value);
        return format.has_value();
    };
    const std::optional<TripListingOptions> options = parseTripListing(arguments, formatOption);
    if (!options || !format)
        return printUsage(command);
    return writeListedTrips("export", *options, [&format](const TripListing& listing, const std::filesystem::path& out) {
        const std::vector<std::size_t> listed = listedTrips(listing.trips, listing.filter);
        return ListingWritten{writeMapFile(*format, out, listing.trips, listed),
                              mapFileTrips(listing.trips, listed).size()};
    });
}

}  // namespace kilvar::tool
