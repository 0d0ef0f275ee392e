// Fuzzes: kilvar_sync
// libFuzzer options: -max_len=16384
// Any bytes as a data file, taken through what a synchronization, an address refresh and a
// correction on the trips page do with it: the load under the lock (damage set aside), an append,
// the address write-back, the type and car write-back, each followed by a load. The trips before
// any damage survive every step, nothing is appended behind a damaged line, each load reads the
// whole file, and a write-back changes only its own fields.
#include "fuzz/FuzzSupport.h"
#include "sync/DataFile.h"
#include "sync/DataFileLock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kilvar;
using namespace kilvar::fuzz;

// The trips of a whole file, each as its stored line; the file must read to its end.
std::vector<Trip> loadWhole(const std::filesystem::path& path)
{
    LoadedTrips loaded = readDataFile(path);
    check(loaded.error.empty());
    return std::move(loaded.trips);
}

std::vector<std::string> linesOf(const std::vector<Trip>& trips)
{
    std::vector<std::string> lines;
    for (const Trip& trip : trips)
        lines.push_back(tripLine(trip));
    return lines;
}

Trip newTrip()
{
    Trip trip;
    trip.id = 7;
    trip.tripType = Work;
    trip.carId = 2;
    trip.startTime = 41337.25;
    trip.endTime = 41337.5;
    trip.distance = 12.5;
    trip.startPosition = {2047, 63, 3, 4294967294u};
    trip.endPosition = {2047, 63, 3, 4294967295u};
    trip.coordinates = {{37.7749, -122.4194}, {37.8044, -122.2711}};
    return trip;
}

// The load as the synchronization does it: the trips before any damage, and the file cut back to
// them, with the file as it was kept beside it.
std::vector<std::string> loadAndSetRight(const std::filesystem::path& path, std::string_view input)
{
    DataFileLock lock = DataFileLock::acquire(path, DataFileLock::Missing::create);
    check(lock.held());
    std::vector<std::string> lines;
    TripFileReader reader(path);
    while (const std::optional<Trip> trip = reader.readTrip())
        lines.push_back(tripLine(*trip));
    check(reader.error().empty());
    if (!reader.damage().empty()) {
        const DamageRepair repair = setAsideDamage(lock, reader.damage(), reader.damageOffset());
        check(repair.setRight);
        check(readBytes(path) == input.substr(0, reader.damageOffset()));
        std::filesystem::path copy = path;
        copy += ".damaged";
        check(readBytes(copy) == input);
        std::filesystem::remove(copy);
    }
    return lines;
}

// A correction as the trips page writes it back: every trip a work trip in car 9.
Status writeCorrections(const std::filesystem::path& path)
{
    DataFileLock lock = DataFileLock::acquire(path, DataFileLock::Missing::fail);
    check(lock.held());
    return writeBackFields(lock, [](const TripEnds&, LeadingFields, TripLineChanges& changes) {
        changes[tripTypeField] = std::to_string(storedTripType(Work));
        changes[carIdField] = "9";
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Folder folder;
    const std::filesystem::path path = folder / "4711.dat";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(input.data(), static_cast<std::streamsize>(size));

    std::vector<std::string> lines = loadAndSetRight(path, input);
    {
        DataFileAppender file = openDataFileForAppend(path);
        check(file.isOpen() && appendTripLine(file, newTrip()).ok());
    }
    lines.push_back(tripLine(newTrip()));
    std::vector<Trip> trips = loadWhole(path);
    check(linesOf(trips) == lines);

    // A trip's stored form may be longer than the line it was read from ("1e5" is "100000"), and
    // the addresses lengthen it: lines that would outgrow what a load reads end the sequence here.
    for (const std::string& line : lines)
        if (line.size() + 40 > TripFileReader::maxLineLength)
            return 0;

    for (Trip& trip : trips) {
        trip.startAddress = "1 Main Street/ Springfield";
        trip.endAddress = "2 Oak Avenue";
    }
    check(writeAddresses(path, trips).ok());
    const std::vector<Trip> withAddresses = loadWhole(path);
    check(withAddresses.size() == trips.size());
    for (std::size_t i = 0; i < trips.size(); ++i) {
        check(withAddresses[i].startAddress == trips[i].startAddress &&
              withAddresses[i].endAddress == trips[i].endAddress);
        Trip without = withAddresses[i];
        without.startAddress.clear();
        without.endAddress.clear();
        Trip original = trips[i];
        original.startAddress.clear();
        original.endAddress.clear();
        check(tripLine(without) == tripLine(original));
    }

    check(writeCorrections(path).ok());
    const std::vector<Trip> corrected = loadWhole(path);
    check(corrected.size() == withAddresses.size());
    for (std::size_t i = 0; i < corrected.size(); ++i) {
        check(corrected[i].tripType == Work && corrected[i].carId == 9);
        Trip uncorrected = corrected[i];
        uncorrected.tripType = withAddresses[i].tripType;
        uncorrected.carId = withAddresses[i].carId;
        check(tripLine(uncorrected) == tripLine(withAddresses[i]));
    }
    return 0;
}
