#pragma once

#include "common/DateTime.h"
#include "common/NumberText.h"
#include "device/Car.h"
#include "reports/ReportSettings.h"
#include "sync/Trip.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar {

// One row of the report's odometer grid (cxGridReportCarEndMilesTable): the car as "2. FORD", the
// end reading the user typed in the car's own unit (none while the cell is empty) and the unit,
// "Mile" or "Km".
struct OdometerReading {
    std::string carId;
    std::optional<std::int64_t> endReading;
    std::string type;

    friend bool operator==(const OdometerReading&, const OdometerReading&) = default;
};

inline constexpr std::size_t odometerGridRows = 15;
inline constexpr std::string_view odometerMileType = "Mile";
inline constexpr std::string_view odometerKmType = "Km";

// "ODM *" takes a whole reading of at most this many digits.
inline constexpr std::size_t odometerReadingDigits = 9;
// The reading an "ODM *" cell holds as text: none while it is empty or not a whole number of at
// most odometerReadingDigits digits.
std::optional<std::int64_t> odometerCellReading(std::string_view cell);

// The "Car Id" text of a car's odometer row: "2. FORD".
std::string odometerCarText(const Car& car);
// The odometer rows of a car list, one per car in list order, with no readings; at least
// odometerGridRows rows, the rest empty.
std::vector<OdometerReading> odometerRowsOf(std::span<const Car> cars);
// The cars an odometer grid names, for reports without the logger's car list: number, make and
// unit; no model, no VIN and no beginning mileage.
std::vector<Car> carsOfOdometerRows(std::span<const OdometerReading> rows);

// The cars and end readings a report uses: the logger's car list with the readings typed for its
// cars; without one (no logger read), the cars the odometer rows name and no readings, since
// without a beginning mileage an end reading would count the car's whole life as missing miles.
struct ReportCars {
    std::vector<Car> cars;
    std::vector<OdometerReading> odometerRows;
};
ReportCars reportCars(std::vector<Car> loggerCars, std::vector<OdometerReading> odometerRows);

// The end reading of the first row whose "Car Id" is rowText; 0 when the cell is empty or no row
// matches.
std::int64_t lookupEndOdometer(std::span<const OdometerReading> rows, std::string_view rowText);

// One summary row per car that occurs in the trip list.
struct SummaryReportData {
    std::uint32_t carId = 0;
    std::string make;
    std::string model;
    std::string vin;
    double startOdometer = 0;        // miles
    std::uint32_t odometerUnit = 0;  // the car's useMiles: 0 miles, 1 km
    double endOdometer = 0;          // miles
    double personalMiles = 0;
    double estimatedPersonalMiles = 0;  // always 0: its column stays hidden
    double workMiles = 0;
    double estimatedWorkMiles = 0;  // always 0: its column stays hidden
    double workTotal = 0;           // miles
    double personalTotal = 0;       // miles
    bool convertedToMiles = false;  // the odometer values were converted from km
    bool showOdometerInKm = false;  // a km report of a car counted in miles
    // The readings as entered, in the car's own unit, which a km car shows in a km report.
    std::uint32_t startReading = 0;
    std::int64_t endReading = 0;
};

struct SummaryBuild {
    std::vector<SummaryReportData> records;  // in order of each car's first trip
    double workEstimate = 0;                 // miles
    double personalEstimate = 0;             // miles
};

// The summary over the trips: each car's counted work and personal miles and its odometer
// readings, and the estimates of the miles the log does not cover. The days from the business
// start to the first trip are filled at the daily rate logged from the first trip to the report
// end; miles the odometer shows beyond the logged ones are shared between work and personal in
// each car's logged ratio. A division without a defined result (no days after the first trip, a
// car with an odometer reading but no counted miles) adds nothing.
SummaryBuild buildSummaryData(std::span<const Trip> trips, std::span<const Car> cars,
                              std::span<const OdometerReading> odometerRows, const ReportSettings& settings);

// The summary grid (SummaryTableReport): its columns, then a row per car, then the label rows.
enum SummaryColumn : std::size_t {
    summaryId,
    summaryMake,
    summaryModel,
    summaryVin,
    summaryStart,
    summaryEnd,
    summaryPersonal,
    summaryEstimatedPersonal,
    summaryWork,
    summaryEstimatedWork,
    summaryTotal,
    summaryColumnCount
};

struct SummaryGridRow {
    enum class Kind { car, blank, label };
    Kind kind = Kind::blank;
    // A label row has its label under "Make" and its value under "Total".
    std::array<std::string, summaryColumnCount> cells;
};

struct SummaryGrid {
    std::array<std::string, summaryColumnCount> captions;
    std::array<bool, summaryColumnCount> visible{};
    std::vector<SummaryGridRow> rows;

    // Plain text for scripts: the visible captions and each car's visible cells, tab-separated, a
    // line each; then a line "LABEL<tab>value" per label row.
    std::string text() const;
};

SummaryGrid fillSummaryGrid(const SummaryBuild& build, const ReportSettings& settings,
                            const NumberFormat& numbers);

// The days a report covered, as its footnote names them: a ticked report date as it stands; for an
// unticked one the local start day of the first counted trip, or the local end day of the last
// (the picker's date when no trip was counted).
DateRange appliedReportDates(std::span<const Trip> trips, const ReportFilter& filter);

// "Parameters used: Business Start Day (...), Start Day (...), End Date (...)" with mile
// estimation, else without the business start day; the report dates are the applied ones.
std::string reportParametersText(const ReportSettings& settings, const DateRange& applied,
                                 const LocalDateTimeFormat& dates);
// The short form, always without the business start day: the detail report's footnote.
std::string shortParametersText(const ReportSettings& settings, const DateRange& applied,
                                const LocalDateTimeFormat& dates);

}  // namespace kilvar
