/*
 * Builds the summary report. Each car gets one record, in order of its first trip, holding its
 * odometer readings converted to miles and the work and personal miles of trips that pass the
 * report filter. Estimates are added for the days before the first trip and for odometer miles
 * beyond the logged ones. A writer then turns the records into a grid of captions, car rows and
 * label rows in the report unit. The file also maps cars to and from the odometer grid's "id.
 * make" text, and finds the dates a report actually covered for its footnote.
 */
#include "reports/SummaryReport.h"

#include "common/NumberText.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kilvar {

namespace {

constexpr const char* unknownText = "UNKNOWN";

// Truncation goes toward zero, so -0.5 becomes 0; odometerShare depends on this when it skips cars
// with no surplus.
std::int64_t truncated(double value)
{
    return static_cast<std::int64_t>(std::trunc(value));
}

// This is a linear search where the first car with the id wins; null makes newRecord fill in
// UNKNOWN.
const Car* findCar(std::span<const Car> cars, std::int32_t carId)
{
    for (const Car& car : cars)
        if (car.id == carId)
            return &car;
    return nullptr;
}

// The start comes from the car's beginning mileage and the end from the odometer row whose text
// matches odometerCarText, or 0 without one. An unknown car keeps zero readings.
SummaryReportData newRecord(std::int32_t carId, std::span<const Car> cars,
                            std::span<const OdometerReading> odometerRows, const ReportSettings& settings)
{
    SummaryReportData record;
    record.carId = static_cast<std::uint32_t>(carId);
    const Car* car = findCar(cars, carId);
    if (car == nullptr) {
        record.make = record.model = record.vin = unknownText;
        return record;
    }
    record.make = car->make;
    record.model = car->model;
    record.vin = car->VIN;
    record.odometerUnit = car->useMiles;
    record.startReading = car->millage;
    record.endReading = lookupEndOdometer(odometerRows, odometerCarText(*car));
    record.startOdometer = record.startReading;
    record.endOdometer = static_cast<double>(record.endReading);
    if (car->useMiles == 1) {
        // For example, a km car with an end reading of 10000 keeps endReading 10000, while
        // endOdometer becomes 6213.75 miles.
        record.startOdometer *= milesPerKm;
        record.endOdometer *= milesPerKm;
        record.convertedToMiles = true;
    } else if (settings.inKm()) {
        record.showOdometerInKm = true;
    }
    return record;
}

// These totals run across all cars: the counts decide whether an estimate is made at all, and the
// sums give its daily rate.
struct Counted {
    int workCount = 0;
    int personalCount = 0;
    double workSum = 0;
    double personalSum = 0;
};

// Any trip that is not work counts as personal; the Miles and Total fields receive the same sums.
void count(const Trip& trip, SummaryReportData& record, Counted& counted)
{
    if (trip.isWork()) {
        ++counted.workCount;
        record.workMiles += trip.distance;
        record.workTotal += trip.distance;
        counted.workSum += trip.distance;
    } else {
        ++counted.personalCount;
        record.personalMiles += trip.distance;
        record.personalTotal += trip.distance;
        counted.personalSum += trip.distance;
    }
}

// The miles the odometers show beyond the logged ones, shared in each car's logged ratio.
struct OdometerShare {
    std::int64_t work = 0;
    std::int64_t personal = 0;
};

// For each car, surplus = truncated(end - start - logged). For example, start 1000, end 1600, work
// 300 and personal 100 give a surplus of 200, split 150 work and 50 personal by the 0.75 ratio.
// Each step truncates the running total, so fractions are dropped as cars add up.
OdometerShare odometerShare(std::span<const SummaryReportData> records)
{
    OdometerShare share;
    for (const SummaryReportData& r : records) {
        const std::int64_t beyond =
            truncated(r.endOdometer - r.startOdometer - r.workTotal - r.personalTotal);
        const double logged = r.workTotal + r.personalTotal;
        if (beyond <= 0 || logged <= 0)
            continue;
        const double workShare = r.workTotal / logged;
        share.work = truncated(static_cast<double>(beyond) * workShare + static_cast<double>(share.work));
        share.personal =
            truncated(static_cast<double>(beyond) * (1 - workShare) + static_cast<double>(share.personal));
    }
    return share;
}

// The daily rate is loggedSum / daysAfter, multiplied by daysBefore: 300 miles over 30 days with
// 10 days before gives 100, plus the share. With no days after, only the share is returned.
double estimate(int daysBefore, int daysAfter, double loggedSum, std::int64_t share)
{
    const double filled = daysAfter > 0 ? daysBefore * (loggedSum / daysAfter) : 0;
    return filled + static_cast<double>(share);
}

}  // namespace

// newRecord uses this text as the lookup key, and carsOfOdometerRows parses it back, so both
// depend on its exact form.
std::string odometerCarText(const Car& car)
{
    return std::to_string(car.id) + ". " + car.make;
}

std::optional<std::int64_t> odometerCellReading(std::string_view cell)
{
    return parseDecimalDigits(cell, odometerReadingDigits);
}

std::vector<OdometerReading> odometerRowsOf(std::span<const Car> cars)
{
    std::vector<OdometerReading> rows;
    for (const Car& car : cars)
        rows.push_back({odometerCarText(car), std::nullopt,
                        std::string(car.useMiles == 1 ? odometerKmType : odometerMileType)});
    // The list is padded with default rows, which have empty text and no reading; a longer list is
    // kept whole.
    if (rows.size() < odometerGridRows)
        rows.resize(odometerGridRows);
    return rows;
}

std::vector<Car> carsOfOdometerRows(std::span<const OdometerReading> rows)
{
    std::vector<Car> cars;
    for (const OdometerReading& row : rows) {
        // Rows without ". ", such as padding rows, are skipped, and the id must be a whole number
        // from 0 to 255 to fit the byte id.
        const auto dot = row.carId.find(". ");
        if (dot == std::string::npos)
            continue;
        const std::optional<std::int64_t> id = parseWholeNumber(std::string_view(row.carId).substr(0, dot));
        if (!id || *id < 0 || *id > 255)
            continue;
        Car car;
        car.id = static_cast<std::uint8_t>(*id);
        car.make = row.carId.substr(dot + 2);
        // Only the exact km type text marks a km car; any other text counts as miles.
        car.useMiles = row.type == odometerKmType ? 1 : 0;
        cars.push_back(std::move(car));
    }
    return cars;
}

ReportCars reportCars(std::vector<Car> loggerCars, std::vector<OdometerReading> odometerRows)
{
    // The typed rows supply only car names here; the returned rows are empty, so every end reading
    // looks up as 0.
    if (loggerCars.empty())
        return {carsOfOdometerRows(odometerRows), {}};
    return {std::move(loggerCars), std::move(odometerRows)};
}

std::int64_t lookupEndOdometer(std::span<const OdometerReading> rows, std::string_view rowText)
{
    for (const OdometerReading& row : rows)
        if (row.carId == rowText)
            return row.endReading.value_or(0);
    return 0;
}

SummaryBuild buildSummaryData(std::span<const Trip> trips, std::span<const Car> cars,
                              std::span<const OdometerReading> odometerRows, const ReportSettings& settings)
{
    SummaryBuild build;
    const ReportFilter& filter = settings.filter;
    const double offsetHours = gmtOffsetHours(filter.gmtOffsetReport);
    int daysBefore = 0;
    int daysAfter = 0;
    // Both day counts are measured from the local day of the first trip in store order, and only
    // trips that pass the filter are counted.
    if (!trips.empty()) {
        const DateTime firstDay = std::trunc(toLocalTime(trips.front().startTime, offsetHours));
        // A business start on or after the first trip leaves no days before it to fill.
        if (filter.businessStartDate < firstDay)
            daysBefore = daysBetween(filter.businessStartDate, firstDay);
        // estimate fills days only when this value is positive.
        daysAfter = daysBetween(firstDay, filter.endReportDate.date);
    }

    const TripFilter counted = reportTripFilter(filter);
    std::unordered_map<std::int32_t, std::size_t> rowOfCar;
    Counted sums;
    for (const Trip& trip : trips) {
        // Every car that appears gets a record, even when none of its trips pass the filter, so
        // the grid lists it with zero miles; the map holds the index its record takes.
        auto [found, added] = rowOfCar.try_emplace(trip.carId, build.records.size());
        if (added)
            build.records.push_back(newRecord(trip.carId, cars, odometerRows, settings));
        if (passesFilter(trip, counted))
            count(trip, build.records[found->second], sums);
    }

    const OdometerShare share = odometerShare(build.records);
    // An estimate needs its kind shown and at least one counted trip of that kind; otherwise it
    // stays 0.
    if (filter.showWorkTrips && sums.workCount > 0)
        build.workEstimate = estimate(daysBefore, daysAfter, sums.workSum, share.work);
    if (filter.showPersonalTrips && sums.personalCount > 0)
        build.personalEstimate = estimate(daysBefore, daysAfter, sums.personalSum, share.personal);
    return build;
}

namespace {

class SummaryGridWriter {
public:
    SummaryGridWriter(const ReportSettings& settings, const NumberFormat& numbers)
        : settings_(settings), numbers_(numbers), factor_(settings.inKm() ? kmPerMile : 1.0)
    {}

    // Rows come in this order: one per record, a blank, then ACTUAL. With mile estimation, each
    // shown kind adds a blank and an estimate row, followed by a blank and GRAND TOTAL. Totals
    // stay in miles until they are formatted.
    SummaryGrid write(const SummaryBuild& build)
    {
        setColumns();
        double actualTotal = 0;
        for (const SummaryReportData& record : build.records)
            actualTotal += carRow(record);
        blankRow();
        labelRow(settings_.inKm() ? "ACTUAL KM" : "ACTUAL MILES", actualTotal);
        double grandTotal = actualTotal;
        if (settings_.useMileEstimation) {
            if (settings_.filter.showWorkTrips)
                grandTotal += estimateRows(settings_.inKm() ? "WORK ESTIMATED KM" : "WORK ESTIMATED MILES",
                                           build.workEstimate);
            if (settings_.filter.showPersonalTrips)
                grandTotal +=
                    estimateRows(settings_.inKm() ? "PERSONAL ESTIMATED KM" : "PERSONAL ESTIMATED MILES",
                                 build.personalEstimate);
            blankRow();
            labelRow(settings_.inKm() ? "GRAND TOTAL KM" : "GRAND TOTAL MILES", grandTotal);
        }
        return std::move(grid_);
    }

private:
    void setColumns()
    {
        const bool km = settings_.inKm();
        grid_.captions = {"Id",
                          "Make",
                          "Model",
                          "Vin No.",
                          km ? "Start Km" : "Start Miles",
                          km ? "End Km" : "End Miles",
                          "Personal",
                          "Estimated Personal (mi)",
                          "Work",
                          "Estimated Work (mi)",
                          "Total"};
        // The Estimated columns are always hidden, Work and Personal follow the shown trip kinds,
        // and all other columns stay visible.
        grid_.visible.fill(true);
        grid_.visible[summaryEstimatedPersonal] = false;
        grid_.visible[summaryEstimatedWork] = false;
        grid_.visible[summaryWork] = settings_.filter.showWorkTrips;
        grid_.visible[summaryPersonal] = settings_.filter.showPersonalTrips;
    }

    // A car's row; returns its counted miles.
    double carRow(const SummaryReportData& r)
    {
        SummaryGridRow& row = grid_.rows.emplace_back();
        row.kind = SummaryGridRow::Kind::car;
        auto& cells = row.cells;
        cells[summaryId] = formatInteger(r.carId, numbers_);
        cells[summaryMake] = r.make;
        cells[summaryModel] = r.model;
        cells[summaryVin] = r.vin;
        cells[summaryStart] = formatInteger(odometerShown(r, r.startOdometer, r.startReading), numbers_);
        // Without an end reading the cell stays empty: the logged miles beside a start reading
        // would read as an odometer reading below it.
        if (r.endOdometer != 0)
            cells[summaryEnd] = formatInteger(odometerShown(r, r.endOdometer, r.endReading), numbers_);
        // Only the shown kinds enter the row total; both kinds are still formatted, and a hidden
        // column simply is not shown.
        const double rowTotal = (settings_.filter.showPersonalTrips ? r.personalTotal : 0) +
                                (settings_.filter.showWorkTrips ? r.workTotal : 0);
        cells[summaryPersonal] = distance(r.personalMiles * factor_);
        cells[summaryEstimatedPersonal] = distance(r.estimatedPersonalMiles * factor_);
        cells[summaryWork] = distance(r.workMiles * factor_);
        cells[summaryEstimatedWork] = distance(r.estimatedWorkMiles * factor_);
        cells[summaryTotal] = distance(rowTotal * factor_);
        return rowTotal;
    }

    // Start and End as whole numbers: miles in a miles report; in a km report a car counted in
    // miles is converted (rounded up) and a car counted in km shows its readings as entered.
    std::int64_t odometerShown(const SummaryReportData& r, double miles, std::int64_t ownReading) const
    {
        if (!settings_.inKm())
            return truncated(miles);
        // Adding 0.99 before truncating rounds up most fractions: 100.2 km becomes 101.
        if (r.showOdometerInKm)
            return truncated(miles * kmPerMile + 0.99);
        // A km car in a km report shows its entered reading, with no round trip through miles.
        if (r.convertedToMiles)
            return ownReading;
        return truncated(miles);
    }

    // An empty row and the estimate's row; returns the estimate.
    double estimateRows(const char* label, double miles)
    {
        blankRow();
        labelRow(label, miles);
        return miles;
    }

    void blankRow() { grid_.rows.emplace_back(); }

    void labelRow(const char* label, double miles)
    {
        SummaryGridRow& row = grid_.rows.emplace_back();
        row.kind = SummaryGridRow::Kind::label;
        row.cells[summaryMake] = label;
        row.cells[summaryTotal] = distance(miles * factor_);
    }

    std::string distance(double value) const { return formatGrouped(value, 1, numbers_); }

    const ReportSettings& settings_;
    const NumberFormat& numbers_;
    double factor_;
    SummaryGrid grid_;
};

std::string parametersText(const ReportSettings& settings, const DateRange& applied,
                           const LocalDateTimeFormat& dates, bool businessStart)
{
    std::string text = "Parameters used: ";
    if (businessStart)
        text +=
            "Business Start Day (" + formatLocalDateTime(settings.filter.businessStartDate, dates) + "), ";
    text += "Start Day (" + formatLocalDateTime(applied.start, dates) + "), End Date (" +
            formatLocalDateTime(applied.end, dates) + ")";
    return text;
}

}  // namespace

SummaryGrid fillSummaryGrid(const SummaryBuild& build, const ReportSettings& settings,
                            const NumberFormat& numbers)
{
    // Each call uses a new writer, because write moves its grid out.
    return SummaryGridWriter(settings, numbers).write(build);
}

std::string SummaryGrid::text() const
{
    // The line joins only the visible columns, with a tab between them and none before the first.
    const auto line = [this](const auto& cells) {
        std::string text;
        const char* separator = "";
        for (std::size_t column = 0; column < summaryColumnCount; ++column) {
            if (visible[column]) {
                text += separator + cells[column];
                separator = "\t";
            }
        }
        return text + '\n';
    };
    std::string text = line(captions);
    for (const SummaryGridRow& row : rows) {
        // Blank rows produce no line, and label rows print their label and value whatever the
        // column visibility.
        if (row.kind == SummaryGridRow::Kind::car)
            text += line(row.cells);
        else if (row.kind == SummaryGridRow::Kind::label)
            text += row.cells[summaryMake] + '\t' + row.cells[summaryTotal] + '\n';
    }
    return text;
}

DateRange appliedReportDates(std::span<const Trip> trips, const ReportFilter& filter)
{
    DateRange applied{filter.startReportDate.date, filter.endReportDate.date};
    const TripFilter counted = reportTripFilter(filter);
    const double offsetHours = gmtOffsetHours(filter.gmtOffsetReport);
    std::optional<DateRange> days;
    for (const Trip& trip : trips) {
        if (!passesFilter(trip, counted))
            continue;
        const DateTime start = dateOf(toLocalTime(trip.startTime, offsetHours));
        const DateTime end = dateOf(toLocalTime(trip.endTime, offsetHours));
        // The range spans the earliest start day and the latest end day of counted trips: trips on
        // days 3 to 4 and 1 to 2 give 1 to 4.
        days =
            days ? DateRange{std::min(days->start, start), std::max(days->end, end)} : DateRange{start, end};
    }
    // Without a counted trip, both dates stay as the pickers hold them.
    if (days && !filter.startReportDate.checked)
        applied.start = days->start;
    if (days && !filter.endReportDate.checked)
        applied.end = days->end;
    return applied;
}

std::string reportParametersText(const ReportSettings& settings, const DateRange& applied,
                                 const LocalDateTimeFormat& dates)
{
    // The business start day is named only when mile estimation is on.
    return parametersText(settings, applied, dates, settings.useMileEstimation);
}

std::string shortParametersText(const ReportSettings& settings, const DateRange& applied,
                                const LocalDateTimeFormat& dates)
{
    return parametersText(settings, applied, dates, false);
}

}  // namespace kilvar
