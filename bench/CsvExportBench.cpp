// The CSV export of 100,000 listed trips: the record texts of the grid, the lines and the file
// written under a temporary name and put in place. The goal is under 1 s.
#include "views/CsvExport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace kilvar {
namespace {

constexpr std::int32_t listedTrips = 100'000;

std::vector<Trip> benchTrips()
{
    std::vector<Trip> trips;
    trips.reserve(listedTrips);
    for (std::int32_t id = 1; id <= listedTrips; ++id) {
        Trip& trip = trips.emplace_back();
        trip.id = id;
        trip.carId = 1 + id % 3;
        trip.tripType = id % 2 == 1 ? Work : Personal;
        trip.distance = 3.5 + id % 400 * 3.7;
        trip.startTime = 41000 + id * 0.1;
        trip.endTime = trip.startTime + 0.02;
        trip.startAddress = "1600 Amphitheatre Parkway/ Mountain View/ CA 94043/ USA";
        trip.endAddress = "One Microsoft Way/ Redmond/ WA 98052/ USA";
        if (id % 7 == 0)
            trip.comment = "Client visit, then the depot";
    }
    return trips;
}

void csvExport(benchmark::State& state)
{
    const std::vector<Trip> trips = benchTrips();
    TripFilter everything;
    everything.gmtOffsetIndex = 12;  // UTC: the local times are the stored ones
    const DetailTripsGrid grid = fillGrid(trips, everything, "");
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kilvar-bench-" + std::to_string(::getpid()) + ".csv");
    for (auto _ : state) {
        if (!writeCsvFile(file, grid, trips).ok())
            state.SkipWithError("the export could not be written");
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * listedTrips);
    state.SetLabel("100,000 listed trips, goal under 1 s");
}
BENCHMARK(csvExport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kilvar
