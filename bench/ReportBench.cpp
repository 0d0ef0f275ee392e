// Building the summary and the detail report for 100,000 trips, as "Print Report" does before the
// preview opens: the core's rows and texts, then the pages laid out on A4 (every row measured and
// placed, the page count known). Addresses vary from trip to trip, as real ones do. The goal for
// both together is under 1 s.
#include "reports/PrintReport.h"
#include "reports/ui/ReportDocument.h"
#include "reports/ui/ReportLayout.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kilvar {
namespace {

// Used both as the number of trips generated and as the items counted per iteration in both
// benchmarks.
constexpr std::int32_t reportTrips = 100'000;

// For n = 14 this gives house number 114 (100 + 14 % 9887), streets[6] (14 % 8) and cities[2] (14
// % 6), joined by "/ " and ending in "/ USA"; house numbers range from 100 to 9986.
std::string address(std::int32_t n)
{
    static const std::array<const char*, 8> streets{
        "Elm Street", "Lakeshore Boulevard",    "Mill Lane",         "Market Street", "Calle del Ni\xc3\xb1o",
        "Oak Avenue", "Rue de l'\xc3\x89glise", "Bay & Harbour Road"};
    static const std::array<const char*, 6> cities{"Springfield/ IL 62701",
                                                   "Austin/ TX 78701",
                                                   "Portland/ OR 97201",
                                                   "Montr\xc3\xa9"
                                                   "al/ QC H2X 1Y4",
                                                   "San Jos\xc3\xa9/ CA 95113",
                                                   "D\xc3\xbcsseldorf/ NRW 40213"};
    return std::to_string(100 + n % 9887) + " " + streets[static_cast<std::size_t>(n % 8)] + "/ " +
           cities[static_cast<std::size_t>(n % 6)] + "/ USA";
}

const std::vector<Trip>& reportBenchTrips()
{
    // Built once, on the first call, and shared by every benchmark, so generating the trips stays
    // outside the timed loops.
    static const std::vector<Trip> trips = [] {
        std::vector<Trip> made;
        made.reserve(reportTrips);
        for (std::int32_t id = 1; id <= reportTrips; ++id) {
            Trip& trip = made.emplace_back();
            trip.id = id;
            trip.carId = 1 + id % 3;
            // Ids 10, 20, 30 and so on get type 2; the others alternate between 1 for odd ids and
            // 0 for even ids.
            trip.tripType = static_cast<std::uint8_t>(id % 10 == 0 ? 2 : id % 2);
            trip.distance = 3.5 + id % 40;
            // Trips start 0.02 days apart and each lasts 0.015 days, so no two trips overlap.
            trip.startTime = 41000 + id * 0.02;
            trip.endTime = trip.startTime + 0.015;
            // Different multipliers and an offset give start and end addresses that differ within
            // a trip and from trip to trip; id 1 uses address(7) and address(18).
            trip.startAddress = address(id * 7);
            trip.endAddress = address(id * 13 + 5);
            if (id % 7 == 0)
                trip.comment = "Client visit";
        }
        return made;
    }();
    return trips;
}

ReportInput benchInput()
{
    static const std::vector<Car> cars{{1, "FORD", "FOCUS", "1FAFP34N55W000001", 48210, 0},
                                       {2, "SKODA", "OCTAVIA COMBI", "TMBJF41U0X1234567", 80467, 1}};
    ReportInput input;
    // Assigning from the const reference copies the 100,000 trips into the input; benchInput is
    // called before the timed loop, so the copy is not measured.
    input.trips = reportBenchTrips();
    input.cars = cars;
    input.settings = defaultReportSettings(42000);
    // Both reports are switched on, so every iteration builds the summary and the detail report
    // together.
    input.settings.summaryReport = true;
    input.settings.detailReport = true;
    input.settings.useMileEstimation = true;
    return input;
}

void reportBuild(benchmark::State& state)
{
    const ReportInput input = benchInput();
    for (auto _ : state) {
        const ReportPrint print = prepareReportPrint(input);
        // Keeps the compiler from dropping the build as unused.
        benchmark::DoNotOptimize(print.detail.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * reportTrips);
    state.SetLabel("both reports, 100,000 trips");
}
BENCHMARK(reportBuild)->Unit(benchmark::kMillisecond);

// Fonts and page sizes need Qt's platform, headless here.
void ensureApplication()
{
    // The static holds one application for the whole process, and later calls reuse it; the argc
    // and argv it is given are static because Qt keeps referring to them for the application's
    // lifetime.
    static std::unique_ptr<QGuiApplication> application = [] {
        // This must be set before the application is constructed for Qt to choose the headless
        // platform.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kilvar-bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

void reportBuildAndLayout(benchmark::State& state)
{
    ensureApplication();
    const ReportInput input = benchInput();
    QTemporaryDir folder;
    QPdfWriter writer(folder.filePath(QStringLiteral("bench.pdf")));
    // At 1200 dpi on an A4 portrait page with no margins, the layout is measured against the
    // writer's full page in device pixels.
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    // Keeps the page count from the last iteration for the label printed after the loop.
    std::size_t pages = 0;
    for (auto _ : state) {
        const ReportPrint print = prepareReportPrint(input);
        // The report is prepared again in every iteration, so this timing covers the build and the
        // layout together, not the layout alone.
        const ReportLayout layout(reportSections(print), writer, QSizeF(writer.width(), writer.height()));
        pages = layout.pages().size();
        benchmark::DoNotOptimize(pages);
    }
    state.SetItemsProcessed(state.iterations() * reportTrips);
    state.SetLabel("both reports laid out on " + std::to_string(pages) + " A4 pages, goal under 1 s");
}
BENCHMARK(reportBuildAndLayout)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kilvar
