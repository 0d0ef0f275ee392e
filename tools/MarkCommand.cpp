// kilvar-tool mark DATAFILE TRIP... [--work | --personal] [--car N]
// Corrects trips of a data file as the trips grid does: work or personal, which car. TRIP is a
// trip's number as the program shows it. Prints a line per trip: what changed, or that it already
// was so. The data file is read and changed under its lock; another Kilvar program holding it gives
// exit 75 and changes nothing.

#include "common/DateTime.h"
#include "sync/DataFileLock.h"
#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/DataFileTrips.h"
#include "views/TripCorrections.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kilvar::tool {

namespace {

// trips keeps the numbers as typed, in order and with duplicates. tripType and carId stay empty
// when their option is not given.
struct Options {
    std::filesystem::path file;
    std::vector<std::int32_t> trips;
    std::optional<std::uint8_t> tripType;
    std::optional<std::int32_t> carId;
};

// Accepts only 1 to 9 decimal digits, so the value stays below 10^9 and std::stoll cannot throw.
// "+5", "-1" and "" give nothing.
std::optional<std::int64_t> decimal(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return std::nullopt;
    return std::stoll(text);
}

std::optional<Options> parseOptions(Arguments arguments)
{
    Options options;
    bool haveFile = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--work" || argument == "--personal") {
            // A second kind option, even the same one repeated, makes the arguments invalid.
            if (options.tripType)
                return std::nullopt;
            options.tripType = argument == "--work" ? Work : Personal;
        } else if (argument == "--car") {
            // --car consumes the next argument as its value. A missing value, a number above
            // highestCarId or a second --car is refused.
            const std::optional<std::int64_t> car =
                i + 1 < arguments.size() ? decimal(arguments[++i]) : std::nullopt;
            if (!car || *car > highestCarId || options.carId)
                return std::nullopt;
            options.carId = static_cast<std::int32_t>(*car);
        } else if (!haveFile && !argument.starts_with("-")) {
            options.file = argument;
            haveFile = true;
        } else {
            const std::optional<std::int64_t> number = decimal(argument);
            if (!haveFile || !number || *number < 1)
                return std::nullopt;
            options.trips.push_back(static_cast<std::int32_t>(*number));
        }
    }
    // At least one trip and at least one of kind or car are required, so "mark f.dat 3" alone is a
    // usage error.
    if (options.trips.empty() || (!options.tripType && !options.carId))
        return std::nullopt;
    return options;
}

// "trip 5, 3/4/2013 8:15:02 AM: Personal, car 2 -> Work, car 2"
void printOutcome(const Trip& trip, const CorrectionResult& result)
{
    const TripMarking now{trip.tripType, trip.carId};
    std::string text = "trip " + std::to_string(trip.id) + ", " + formatStoredDateTime(trip.startTime) + ": ";
    // The correction for this trip is found by its ends(), the same key each TripCorrection was
    // built with.
    const auto changed =
        std::find_if(result.changed.begin(), result.changed.end(),
                     [&](const CorrectedTrip& corrected) { return corrected.trip == trip.ends(); });
    if (changed == result.changed.end())
        text += markingText(now) + " (unchanged)";
    else
        text += markingText(changed->before) + " -> " + markingText(changed->after);
    std::printf("%s\n", text.c_str());
}

}  // namespace

int markCommand(Arguments arguments)
{
    const std::optional<Options> options = parseOptions(arguments);
    if (!options)
        return printUsage(*findCommand("mark"));
    DataFileLock lock;
    if (const int code = lockDataFileArgument("kilvar-tool mark", options->file, lock); code != exitSuccess)
        return code;
    // An empty comment path is passed, since only the trips and their numbering are used here.
    const DataFileTrips listed = loadDataFileTrips(options->file, {});
    // Damage found while reading does not stop marking the trips read before it. It is told, and
    // turned into exitDamagedFile, only at the end or in place of a usage error.
    const auto reportDamage = [&listed] {
        if (!listed.error.empty())
            std::fprintf(stderr, "kilvar-tool mark: %s\n", listed.error.c_str());
        return listed.error.empty() ? exitSuccess : exitDamagedFile;
    };

    std::vector<TripCorrection> corrections;
    for (const std::int32_t number : options->trips) {
        // Numbers are at least 1 from parsing, so only the upper bound is checked. With 7 trips,
        // trip 8 is refused, and nothing is changed because corrections run only after every
        // number has passed.
        if (static_cast<std::size_t>(number) > listed.trips.size()) {
            std::fprintf(stderr, "kilvar-tool mark: %s has no trip %d (its trips are numbered 1 to %zu)\n",
                         options->file.c_str(), number, listed.trips.size());
            const int damaged = reportDamage();
            // A damaged file's exit code wins over the usage error, since the missing trip may lie
            // past where reading stopped.
            return damaged == exitSuccess ? exitUsage : damaged;
        }
        corrections.push_back({listed.trips[number - 1].ends(), options->tripType, options->carId});
    }
    // The lock taken before reading is handed on, so the file is changed under the same lock it
    // was read under.
    const CorrectionResult result = correctTrips(lock, corrections);
    if (!result.status) {
        std::fprintf(stderr, "kilvar-tool mark: %s\n", result.status.message().c_str());
        return exitWriteFailed;
    }
    // A trip given twice is printed once, in the order it was first given.
    std::set<std::int32_t> printed;
    for (const std::int32_t number : options->trips)
        if (printed.insert(number).second)
            printOutcome(listed.trips[number - 1], result);
    // Flushed so the outcome lines come before any damage message on standard error.
    std::fflush(stdout);
    return reportDamage();
}

}  // namespace kilvar::tool
