// Loading, writing addresses into and correcting a data file of 100,000 trips of 19 points each, the most a
// logger's log yields in practice.

#include "bench/GeneratedTrips.h"
#include "common/DateTime.h"
#include "sync/DataFile.h"
#include "views/TripCorrections.h"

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
    double time = *encodeDateTime(2013, 1, 1, 7);
    std::vector<Trip> trips;
    trips.reserve(tripCount);
    for (int i = 0; i < tripCount; ++i)
        trips.push_back(bench::generatedTrip(i, time, random));
    return trips;
}

class DataFileFixture {
public:
    DataFileFixture()
        : folder_(std::filesystem::temp_directory_path() / ("kilvar-bench-" + std::to_string(::getpid()))),
          trips_(generatedTrips())
    {
        std::filesystem::create_directories(folder_);
        DataFileAppender file = openDataFileForAppend(path());
        for (const Trip& trip : trips_)
            if (!appendTripLine(file, trip))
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

// The address refresh's write-back when every trip gets an address: every line of the file
// changes, and the file is replaced (atomic, flushed to disk).
void BM_WriteBackAddresses(benchmark::State& state)
{
    const auto path = fixture().path();
    std::vector<Trip> trips = fixture().trips();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string address = "Street " + std::to_string(++round);
        for (Trip& trip : trips)
            trip.startAddress = address;
        state.ResumeTiming();
        if (!writeAddresses(path, trips))
            state.SkipWithError("the write-back failed");
    }
    state.counters["trips"] = tripCount;
}
BENCHMARK(BM_WriteBackAddresses)->Unit(benchmark::kMillisecond)->MinTime(2);

// One click on a trip's Work box in the middle of the file, and the next one taking it back: the
// file read for the trip's type and car, the side file and the data file replaced.
void BM_CorrectOneTrip(benchmark::State& state)
{
    const auto path = fixture().path();
    const Trip& trip = fixture().trips()[tripCount / 2 + 1];
    // The file keeps what the last run of the benchmark left.
    static bool work = trip.isWork();
    for (auto _ : state) {
        work = !work;
        const TripCorrection correction{trip.ends(), work ? Work : Personal, std::nullopt};
        const CorrectionResult result = correctTrips(path, std::span(&correction, 1));
        if (!result.status || result.changed.size() != 1)
            state.SkipWithError(("the correction failed: " + result.status.message()).c_str());
    }
    state.counters["trips"] = tripCount;
}
BENCHMARK(BM_CorrectOneTrip)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace kilvar
