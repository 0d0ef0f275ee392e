// The CSV export of 100,000 listed trips: the record texts of the grid, the lines and the file
// written under a temporary name and put in place. The goal is under 1 s.
#include "views/CsvExport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace kilvar {
namespace {

constexpr std::int32_t listedTrips = 100'000;

DetailTripsGrid benchGrid()
{
    DetailTripsGrid grid;
    grid.rows.reserve(listedTrips);
    for (std::int32_t id = 1; id <= listedTrips; ++id) {
        DetailTripRow& row = grid.rows.emplace_back();
        row.storeIndex = static_cast<std::size_t>(id - 1);
        row.id = id;
        row.carId = 1 + id % 3;
        row.work = id % 2 == 1;
        row.distance = 3.5 + id % 400 * 3.7;
        row.localStart = 41000 + id * 0.1;
        row.localEnd = row.localStart + 0.02;
        row.startAddress = "1600 Amphitheatre Parkway/ Mountain View/ CA 94043/ USA";
        row.endAddress = "One Microsoft Way/ Redmond/ WA 98052/ USA";
        if (id % 7 == 0)
            row.comment = "Client visit, then the depot";
    }
    return grid;
}

void csvExport(benchmark::State& state)
{
    const DetailTripsGrid grid = benchGrid();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kilvar-bench-" + std::to_string(::getpid()) + ".csv");
    for (auto _ : state) {
        if (!writeCsvFile(file, grid).ok())
            state.SkipWithError("the export could not be written");
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * listedTrips);
    state.SetLabel("100,000 listed trips, goal under 1 s");
}
BENCHMARK(csvExport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kilvar
