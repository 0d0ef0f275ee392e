// Loading and rewriting a data file of 100,000 trips of 19 points each, the most a logger's log
// yields in practice.

#include "common/DateTime.h"
#include "sync/DataFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace kilvar {
namespace {

constexpr int tripCount = 100'000;

std::vector<Trip> generatedTrips()
{
    std::mt19937 random(2013);
    std::uniform_real_distribution<double> step(-0.01, 0.01);
    std::uniform_real_distribution<double> miles(0.5, 60);
    std::vector<Trip> trips(tripCount);
    double time = *encodeDateTime(2013, 1, 1, 7);
    for (int i = 0; i < tripCount; ++i) {
        Trip& trip = trips[static_cast<std::size_t>(i)];
        trip.id = i + 1;
        trip.tripType = static_cast<std::uint8_t>(i % 3);
        trip.carId = 1 + i % 3;
        trip.startTime = time;
        time += 37.0 / 1440;
        trip.endTime = time;
        time += 163.0 / 1440;
        trip.distance = miles(random);
        trip.startAddress = "1234 Example Boulevard/ Springfield/ CA 94110/ USA";
        trip.endAddress = "77 Main Street/ Oakland/ CA 94607/ USA";
        trip.startPosition = {static_cast<std::uint32_t>(1 + i / 400), static_cast<std::uint8_t>(i % 64), 1,
                              static_cast<std::uint32_t>(i * 40)};
        trip.endPosition = trip.startPosition;
        trip.endPosition.recordTag += 39;
        GpsCoordinate point{37.7749 + step(random), -122.4194 + step(random)};
        for (int k = 0; k < 19; ++k) {
            trip.coordinates.push_back(point);
            point.latitude += step(random) / 10;
            point.longitude += step(random) / 10;
        }
    }
    return trips;
}

class DataFileFixture {
public:
    DataFileFixture()
        : folder_(std::filesystem::temp_directory_path() / ("kilvar-bench-" + std::to_string(::getpid()))),
          trips_(generatedTrips())
    {
        std::filesystem::create_directories(folder_);
        if (!rewriteDataFile(path(), trips_))
            throw std::runtime_error("cannot write " + path().string());
    }
    ~DataFileFixture() { std::filesystem::remove_all(folder_); }

    std::filesystem::path path() const { return folder_ / "100000.dat"; }
    const std::vector<Trip>& trips() const { return trips_; }

private:
    std::filesystem::path folder_;
    std::vector<Trip> trips_;
};

DataFileFixture& fixture()
{
    static DataFileFixture data;
    return data;
}

void BM_LoadDataFile(benchmark::State& state)
{
    const auto path = fixture().path();
    for (auto _ : state) {
        const LoadedTrips loaded = readDataFile(path);
        if (loaded.trips.size() != tripCount)
            state.SkipWithError("the file did not read back whole");
        benchmark::DoNotOptimize(loaded.trips.data());
    }
    state.counters["trips"] = tripCount;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_RewriteDataFile(benchmark::State& state)
{
    const auto path = fixture().path();
    for (auto _ : state) {
        if (!rewriteDataFile(path, fixture().trips()))
            state.SkipWithError("the rewrite failed");
    }
    state.counters["trips"] = tripCount;
}
BENCHMARK(BM_RewriteDataFile)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace kilvar
