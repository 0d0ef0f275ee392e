// Decoding and trip building over the whole log area from block 1: 524,032 sectors. The sectors
// hold a year of generated drives (kilvar-sim-gen --serial 0 --days 365 --seed 1 writes the same
// records, and --gpx the same points as a GPX track), repeated until the area is full.
#include "sim/drives/DriveGenerator.h"
#include "sim/drives/LogImage.h"
#include "sync/GpsData.h"
#include "sync/TripBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace kilvar {
namespace {

constexpr std::size_t walkedSectors = 2047 * pagesPerBlock * sectorsPerPage;

const std::vector<Sector>& yearOfDrives()
{
    static const std::vector<Sector> sectors = [] {
        sim::DriveOptions options;
        options.days = 365;
        options.seed = 1;
        options.serial = 0;
        return sim::packSectors(sim::generateDrives(options).records);
    }();
    return sectors;
}

void decodeAndBuildTrips(benchmark::State& state)
{
    const std::vector<Sector>& sectors = yearOfDrives();
    std::int64_t records = 0;
    std::int64_t trips = 0;
    std::vector<GpsData> page;
    page.reserve(recordsPerSector);
    for (auto _ : state) {
        TripBuilder builder(1, [&trips](const Trip& trip) {
            benchmark::DoNotOptimize(trip.distance);
            ++trips;
        });
        for (std::size_t n = 0; n < walkedSectors; ++n) {
            const std::size_t linear = pagesPerBlock * sectorsPerPage + n;
            const auto block = static_cast<std::uint32_t>(linear / (pagesPerBlock * sectorsPerPage));
            const auto pageNumber = static_cast<std::uint8_t>(linear / sectorsPerPage % pagesPerBlock);
            const auto sector = static_cast<std::uint8_t>(linear % sectorsPerPage);
            page.clear();
            decodeSector(sectors[n % sectors.size()], page);
            for (const GpsData& record : page) {
                builder.addRecord(record, {block, pageNumber, sector, record.recordTag});
            }
            records += static_cast<std::int64_t>(page.size());
        }
        builder.finishTrip();
    }
    state.SetItemsProcessed(records);
    state.counters["trips"] =
        benchmark::Counter(static_cast<double>(trips) / static_cast<double>(state.iterations()));
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(records) / static_cast<double>(state.iterations()));
}

}  // namespace
}  // namespace kilvar

BENCHMARK(kilvar::decodeAndBuildTrips)->Unit(benchmark::kMillisecond);
