/*
 * Shared command-line handling for the commands that write a listing of a data file's trips.
 * parseTripListing takes the data file, --out and the common filter options, and hands any other
 * --option and its value to the command's own ownOption. writeListedTrips then checks a named
 * comment file and refuses an output that would overwrite an input. It then loads the trips under
 * the data file's lock, settles the time zone and calls the command's write function. Damage found
 * while loading is told and turned into exitDamagedFile only after the listing has been written.
 */
#include "tools/TripListing.h"

#include "common/AppDataFolder.h"
#include "common/DateTime.h"
#include "common/NumberText.h"
#include "common/OutputFile.h"
#include "shell/ConfigFiles.h"
#include "tools/DataFileTrips.h"

#include <cstdio>
#include <fstream>

namespace kilvar::tool {

namespace {

// On success the picker gets the day and true. A bad date leaves the picker as it was and fails
// the option.
bool setDatePicker(const std::string& text, DatePicker& picker)
{
    const std::optional<DateTime> day = parseIsoDate(text);
    if (!day)
        return false;
    picker = {*day, true};
    return true;
}

bool parseOption(Arguments arguments, std::size_t& i, TripListingOptions& options, bool& kindChosen,
                 const CommandOption& ownOption)
{
    const std::string& name = arguments[i];
    // --work and --personal take no value and exclude each other. Choosing one sets its filter
    // flag and clears the other, and a second choice, even the same one, fails.
    if (name == "--work" || name == "--personal") {
        if (kindChosen)
            return false;
        kindChosen = true;
        options.filter.work = name == "--work";
        options.filter.personal = name == "--personal";
        return true;
    }
    // Every other option needs a value, which is consumed by advancing i. An option at the end of
    // the arguments fails.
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
        // An empty --out is refused here, and parseTripListing also fails when no --out was given
        // at all.
        return !value.empty();
    }
    if (name == "--time-zone") {
        options.timeZone = parseTimeZoneEntry(value);
        return options.timeZone.has_value();
    }
    // An unknown option fails unless the command has its own handler and that handler accepts the
    // name and value.
    return ownOption && ownOption(name, value);
}

// The time zone the program shows the trips of this data file in: its device profile's.
int profileTimeZone(const char* command, const std::filesystem::path& dataFile)
{
    DeviceProfile profile;
    // The profile is named after the data file's stem, so "123.dat" gives the profile for "123".
    const std::filesystem::path file = deviceProfilePath(GetAppDataFolder(), dataFile.stem().string());
    if (GetAppDataFolder().empty())
        return defaultTimeZoneEntry;
    // A profile that could not be read, or not to its end, leaves the default time zone.
    if (const Status loaded = loadDeviceProfile(file, true, profile); !loaded)
        std::fprintf(stderr, "kilvar-tool %s: %s\n", command, loaded.message().c_str());
    return profile.grid.gmtOffsetGrid;
}

// A comment file named on the command line must be read: a listing without its comments would
// pass for a complete one.
bool isCommentFileArgument(const std::string& prefix, const std::filesystem::path& file)
{
    std::error_code error;
    // Any failed status other than not_found falls through to "is not a comment file".
    const std::filesystem::file_type type = std::filesystem::status(file, error).type();
    // The checks go in order: a missing file, then anything that is not a regular file (such as a
    // folder or a pipe), then a file that cannot be opened for reading.
    const char* why = type == std::filesystem::file_type::not_found ? "no such comment file"
                      : type != std::filesystem::file_type::regular ? "is not a comment file"
                      : !std::ifstream(file, std::ios::binary)      ? "cannot be read"
                                                                    : nullptr;
    if (why == nullptr)
        return true;
    std::fprintf(stderr, "%s: %s: %s\n", prefix.c_str(), file.c_str(), why);
    return false;
}

}  // namespace

std::optional<TripListingOptions> parseTripListing(Arguments arguments, const CommandOption& ownOption)
{
    TripListingOptions options;
    bool haveFile = false;
    bool kindChosen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Only arguments starting with "--" are options, so a single-dash argument is taken as the
        // data file.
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
    // Both the data file and --out are required, and a second plain argument fails.
    if (!haveFile || options.out.empty())
        return std::nullopt;
    return options;
}

int writeListedTrips(const char* command, const TripListingOptions& options,
                     const std::function<ListingWritten(const TripListing&, const std::filesystem::path&)>& write)
{
    const std::string prefix = std::string("kilvar-tool ") + command;
    // Only a comment file named with --comments is checked here. The one beside the data file is
    // used otherwise, and a missing one there is left to loading.
    if (options.comments && !isCommentFileArgument(prefix, *options.comments))
        return exitUsage;
    const std::filesystem::path comments = options.comments.value_or(commentFileBeside(options.dataFile));
    // The check runs before the lock is taken or anything is read, so a refused output leaves
    // every input untouched.
    if (refuseOutputOverInputs(prefix, options.out, options.dataFile, comments))
        return exitUsage;
    DataFileTrips listed;
    if (const int failed = loadLockedDataFileTrips(prefix, options.dataFile, comments, listed);
        failed != exitSuccess)
        return failed;
    // Unreadable comment lines are only told, and the listing is still written.
    if (!listed.commentProblem.empty())
        std::fprintf(stderr, "%s: %s\n", prefix.c_str(), listed.commentProblem.c_str());
    TripListing listing;
    listing.trips = std::move(listed.trips);
    const std::string& damage = listed.error;
    listing.filter = options.filter;
    // --time-zone wins; otherwise the time zone comes from the data file's device profile, or the
    // default entry when there is none.
    listing.filter.gmtOffsetIndex = options.timeZone ? *options.timeZone : profileTimeZone(command, options.dataFile);
    const ListingWritten written = write(listing, options.out);
    if (!written.status) {
        std::fprintf(stderr, "kilvar-tool %s: Unable to save file: %s (%s)\n", command, options.out.c_str(),
                     written.status.message().c_str());
        return exitWriteFailed;
    }
    // The file itself may be what the standard output carries.
    std::fprintf(options.out == standardOutputName ? stderr : stdout, "trips written: %zu\n", written.trips);
    // Damage is told after the write, so the trips before it are still listed, while the exit code
    // marks the listing as possibly incomplete.
    if (!damage.empty()) {
        std::fprintf(stderr, "kilvar-tool %s: %s\n", command, damage.c_str());
        return exitDamagedFile;
    }
    return exitSuccess;
}

}  // namespace kilvar::tool
