// Run's fill of the detail trips grid for a store of 100,000 trips of 19 points each, half of them
// still without addresses (their cells show coordinates), one in ten PersonalHidden. The goal is
// well under 0.5 s, so that the grid appears at once after a long synchronization.
#include "sync/DownloadManager.h"
#include "views/DetailTrips.h"
#include "views/MapLinks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>

namespace kilvar {
namespace {

constexpr std::int32_t storedTrips = 100'000;
constexpr int pointsPerTrip = 19;

Trip benchTrip(std::int32_t id)
{
    Trip trip;
    trip.id = id;
    trip.carId = 1 + id % 3;
    trip.tripType = static_cast<std::uint8_t>(id % 10 == 0 ? 2 : id % 2);
    trip.distance = 3.5 + id % 40;
    trip.startTime = 41000 + id * 0.1;
    trip.endTime = trip.startTime + 0.02;
    if (id % 2 == 0) {
        trip.startAddress = "1600 Amphitheatre Parkway/ Mountain View/ CA 94043/ USA";
        trip.endAddress = "One Microsoft Way/ Redmond/ WA 98052/ USA";
    }
    if (id % 7 == 0)
        trip.comment = "Client visit";
    for (int k = 0; k < pointsPerTrip; ++k)
        trip.coordinates.push_back({47.606209 + k * 0.001 + id * 1e-6, -122.332071 - k * 0.001});
    return trip;
}

DownloadManager& benchStore()
{
    static DownloadManager store;
    if (store.count() == 0)
        for (std::int32_t id = 1; id <= storedTrips; ++id)
            store.append(benchTrip(id));
    return store;
}

void detailTripsRunFill(benchmark::State& state)
{
    const DownloadManager& store = benchStore();
    for (auto _ : state) {
        // As Run does: from the store's own list, without a copy of it.
        DetailTripsGrid grid = store.readAll([](std::span<const Trip> trips) {
            return fillRun(trips, defaultGmtOffsetIndex, defaultMapServiceText);
        });
        benchmark::DoNotOptimize(grid.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * storedTrips);
    state.SetLabel("100,000 trips, goal under 0.5 s");
}
BENCHMARK(detailTripsRunFill)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kilvar
