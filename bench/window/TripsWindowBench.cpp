// The trips page's path after a synchronization with 100,000 trips, with the program's windows:
// the stored trips loaded into the trip store, Run's fill of the grid, the address refresh with
// nothing to look up behind the progress window (timed, the median of three), then Grid. Prints the
// refresh's time and the process's peak resident memory (VmHWM), each with its goal.
#include "bench/GeneratedTrips.h"
#include "common/DateTime.h"
#include "common/ui/ProgressWindow.h"
#include "common/ui/QtPrompter.h"
#include "sync/DataFile.h"
#include "sync/DownloadManager.h"
#include "views/DetailTrips.h"
#include "views/MapLinks.h"
#include "views/ui/AddressRefreshWindow.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/MapGraphics.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace kilvar {
namespace {

constexpr int tripCount = 100'000;

// The trips written one at a time: the file's trips are held only by the store that loads them.
// Every trip has both addresses, so the refresh has nothing to look up.
void writeDataFile(const std::filesystem::path& path)
{
    std::mt19937 random(2013);
    double time = *encodeDateTime(2013, 1, 1, 7);
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < tripCount; ++i)
        file << tripLine(bench::generatedTrip(i, time, random));
    if (!file.flush()) {
        std::fprintf(stderr, "%s cannot be written\n", path.c_str());
        std::exit(1);
    }
}

// As the download worker loads the stored trips before it reads the logger.
void loadStore(const std::filesystem::path& path, DownloadManager& store)
{
    TripFileReader reader(path);
    while (std::optional<Trip> trip = reader.readTrip())
        store.append(std::move(*trip));
}

struct Timing {
    double seconds = 0;
    double processorSeconds = 0;  // this process's, all threads: the steadier figure on a shared machine

    friend bool operator<(const Timing& a, const Timing& b) { return a.seconds < b.seconds; }
};

Timing timeRefresh(AddressRefreshWindow& refresh, ProgressWindow& progress, const std::filesystem::path& file)
{
    const std::clock_t processorStart = std::clock();
    QElapsedTimer timer;
    timer.start();
    progress.setTask(QStringLiteral("Updating Addresses..."));
    progress.showModal([&] { refresh.startAddressRefresh(file); });
    const Timing timing{static_cast<double>(timer.nsecsElapsed()) / 1e9,
                        static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC};
    if (!refresh.lastResult() || refresh.lastResult()->ending != AddressRefreshResult::Ending::completed) {
        std::fprintf(stderr, "the refresh did not complete\n");
        std::exit(1);
    }
    return timing;
}

long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return 0;
}

}  // namespace
}  // namespace kilvar

int main(int argc, char** argv)
{
    using namespace kilvar;
    deferMapGraphics();  // as the program starts
    QApplication application(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kilvar-window-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "12345.dat";
    writeDataFile(file);

    DownloadManager store;
    loadStore(file, store);
    if (store.count() != tripCount) {
        std::fprintf(stderr, "%zu trips loaded of %d\n", store.count(), tripCount);
        return 1;
    }
    DetailTripsModel model;
    model.setTripStore(&store);
    // As Run and Grid fill the grid: from the store's own list.
    model.setGrid(store.readAll([](std::span<const Trip> trips) {
        return fillRun(trips, defaultGmtOffsetIndex, defaultMapServiceText);
    }));

    QtPrompter prompter;
    ProgressWindow progress;
    AddressRefreshWindow refresh(store, model, prompter, progress);
    refresh.lookup = [](const GpsCoordinate&) { return std::string("ERROR"); };
    std::vector<Timing> runs;
    for (int run = 0; run < 3; ++run)
        runs.push_back(timeRefresh(refresh, progress, file));
    std::sort(runs.begin(), runs.end());

    model.clear();  // as Grid does, before it fills the grid again
    model.setGrid(store.readAll(
        [](std::span<const Trip> trips) { return fillGrid(trips, TripFilter{}, defaultMapServiceText); }));
    std::printf("address refresh with nothing to look up, %d trips: %.3f s (median of 3; %.3f to %.3f s; "
                "processor %.3f s) (goal: under 0.5)\n",
                tripCount, runs[1].seconds, runs[0].seconds, runs[2].seconds, runs[1].processorSeconds);
    std::printf(
        "peak resident memory with %d trips (loaded, Run, the refresh, Grid): %ld MB (goal: under 150)\n",
        tripCount, peakResidentKilobytes() / 1024);
    std::filesystem::remove_all(folder);
    return 0;
}
