// kilvar-sim-gen: writes a fresh image file for the simulated logger.

#include "sim/drives/DriveGenerator.h"
#include "sim/drives/LogImage.h"
#include "sim/gen/SampleBlock0.h"
#include "sim/logger/FlashImage.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

using kilvar::Status;
using namespace kilvar::sim;

// Filled by parseOptions. serialNumber and out are required. Whether days is set decides whether
// any drives are generated, and listing and gpx are used only in that case.
struct GeneratorOptions {
    std::optional<std::uint32_t> serialNumber;
    std::filesystem::path out;
    std::optional<int> days;  // drives over that many days from the start block on
    // setStartBlock keeps this between 1 and blockCount - 1.
    std::uint16_t startBlock = 1;
    unsigned seed = 1;
    std::filesystem::path listing;  // the trips the drives are meant to give
    std::filesystem::path gpx;      // the same points as a GPX track
};

// from_chars must consume the whole value: an empty value, "12x", or a number beyond 32 bits all
// fail.
bool setSerial(GeneratorOptions& options, std::string_view value)
{
    std::uint32_t serial = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), serial);
    if (error != std::errc() || end != value.data() + value.size())
        return false;
    options.serialNumber = serial;
    return true;
}

bool setOut(GeneratorOptions& options, std::string_view value)
{
    // The path is stored even when empty, but then false stops parsing, so it is never used.
    options.out = value;
    return !value.empty();
}

// Rejects 0 and negatives. A count beyond mostDriveDays() gets its own message before the generic
// bad-option line.
bool setDays(GeneratorOptions& options, std::string_view value)
{
    int days = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), days);
    if (error != std::errc() || end != value.data() + value.size() || days < 1)
        return false;
    if (days > mostDriveDays()) {
        std::fprintf(stderr,
                     "kilvar-sim-gen: --days %d is more than the logger can date: its records hold the years "
                     "2010 to 2015, room for at most %d days of drives.\n",
                     days, mostDriveDays());
        return false;
    }
    options.days = days;
    return true;
}

bool setStartBlock(GeneratorOptions& options, std::string_view value)
{
    // Parses straight into the option; a rejected value aborts parsing, so whatever it left in
    // options is thrown away.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.startBlock);
    return error == std::errc() && end == value.data() + value.size() && options.startBlock >= 1 &&
           options.startBlock < kilvar::blockCount;
}

bool setSeed(GeneratorOptions& options, std::string_view value)
{
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.seed);
    return error == std::errc() && end == value.data() + value.size();
}

bool setListing(GeneratorOptions& options, std::string_view value)
{
    options.listing = value;
    return !value.empty();
}

bool setGpx(GeneratorOptions& options, std::string_view value)
{
    options.gpx = value;
    return !value.empty();
}

// One row per flag: its text for usage() and the function that checks and stores its value.
struct Option {
    std::string_view name;
    std::string_view valueName;
    std::string_view help;
    bool (*apply)(GeneratorOptions&, std::string_view);
};

// Every option takes one value; add new ones here.
constexpr std::array optionTable{
    Option{"--serial", "N", "serial number of the logger (required)", setSerial},
    Option{"--out", "IMAGE", "image file to write; an existing one is replaced (required)", setOut},
    Option{"--days", "N", "GPS log of N days of drives, dated within the logger's years 2010 to 2015",
           setDays},
    Option{"--start-block", "B", "first block of the log, as manufacturing sets it (default 1)",
           setStartBlock},
    Option{"--seed", "S", "seed of the drives (default 1)", setSeed},
    Option{"--listing", "FILE", "with --days: the trips the log is meant to give, one a line", setListing},
    Option{"--gpx", "FILE", "with --days: the log's points as a GPX track", setGpx},
};

// The help text comes from optionTable, so it follows the table. The value returned is the exit
// status main gives for bad arguments.
int usage()
{
    std::fprintf(stderr, "usage: kilvar-sim-gen OPTIONS\n\noptions:\n");
    for (const Option& option : optionTable)
        std::fprintf(stderr, "  %.*s %.*s\t%.*s\n", static_cast<int>(option.name.size()), option.name.data(),
                     static_cast<int>(option.valueName.size()), option.valueName.data(),
                     static_cast<int>(option.help.size()), option.help.data());
    return 64;
}

// Reads argv as name/value pairs, stepping by two. An unknown name, a name without a value, or a
// rejected value stops with a message. A missing --serial or --out returns nullopt silently, and
// main then prints usage. A repeated option is applied again, so the last value wins.
std::optional<GeneratorOptions> parseOptions(int argc, char** argv)
{
    GeneratorOptions options;
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name = argv[i];
        const Option* option = nullptr;
        for (const Option& candidate : optionTable)
            if (candidate.name == name)
                option = &candidate;
        if (option == nullptr || i + 1 >= argc || !option->apply(options, argv[i + 1])) {
            std::fprintf(stderr, "kilvar-sim-gen: bad option %s\n", argv[i]);
            return std::nullopt;
        }
    }
    if (!options.serialNumber || options.out.empty())
        return std::nullopt;
    return options;
}

// Writes each sample sector at the address it carries and stops at the first failed write.
Status writeBlock0(FlashImage& image, std::uint32_t serialNumber, std::uint16_t startBlock)
{
    for (const ImageSector& sector : sampleBlock0(serialNumber, startBlock))
        if (!image.write(sector.address, sector.bytes))
            return Status::failure("cannot write block 0");
    return Status::success();
}

// Needs days and serialNumber set; generate calls it only when days is. The image goes first, so a
// failing listing or GPX still leaves the drives in the image. writeImage erases blocks 1 and up,
// but not block 0, which generate has already written.
Status writeDrives(const GeneratorOptions& options)
{
    DriveOptions drives;
    drives.days = *options.days;
    drives.seed = options.seed;
    drives.serial = *options.serialNumber;
    drives.startDataBlock = options.startBlock;
    const GeneratedLog log = generateDrives(drives);
    if (Status status = writeImage(options.out, log.records, options.startBlock); !status.ok())
        return status;
    if (!options.listing.empty()) {
        if (Status status = writeListing(options.listing, log.expectedTrips); !status.ok())
            return status;
    }
    if (options.gpx.empty())
        return Status::success();
    return writeGpx(options.gpx, log.records);
}

Status generate(const GeneratorOptions& options)
{
    std::error_code error;
    // Removing first makes FlashImage::open create a new file; a missing file sets no error, so a
    // first run goes through.
    std::filesystem::remove(options.out, error);
    if (error)
        return Status::failure("cannot replace " + options.out.string() + ": " + error.message());
    {
        // This scope ends this FlashImage's life before writeImage opens the same file with its
        // own.
        FlashImage image;
        if (Status status = FlashImage::open(options.out, image); !status.ok())
            return status;
        if (Status status = writeBlock0(image, *options.serialNumber, options.startBlock); !status.ok())
            return status;
    }
    return options.days ? writeDrives(options) : Status::success();
}

}  // namespace

// Exit status 0 on success, 1 when generating fails, and usage()'s status for bad arguments.
int main(int argc, char** argv)
{
    const std::optional<GeneratorOptions> options = parseOptions(argc, argv);
    if (!options)
        return usage();
    if (Status status = generate(*options); !status.ok()) {
        std::fprintf(stderr, "kilvar-sim-gen: %s\n", status.message().c_str());
        return 1;
    }
    return 0;
}
