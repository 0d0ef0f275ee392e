/*
 * Builds the trip grid's rows from a list of trips and answers the grid's cell texts by finding
 * each row's trip again by its store index. fillRun lists every trip and shows coordinates where
 * an address is missing; fillGrid lists only the trips passesFilter admits, by type and by local
 * day in the chosen time zone. The cell methods take the trip list the grid was filled from and
 * give empty results when a row no longer matches its trip. The remaining functions keep the date
 * pickers a day apart and copy a trip range and filter into the report filter.
 */
#include "views/DetailTrips.h"

#include "common/CoordinateText.h"
#include "views/MapLinks.h"

#include <algorithm>
#include <cmath>

namespace kilvar {

namespace {

// Time zone entries run from 0 to 24 with 12 as UTC: entry 0 is -12 hours, entry 24 is +12 hours.
constexpr int firstZoneEntry = 0;
constexpr int lastZoneEntry = 24;
constexpr int utcEntry = 12;

DateTime wholeDay(DateTime value)
{
    // Drops the fractional part of the value, so two times on the same day compare equal.
    return std::trunc(value);
}

void appendRecord(DetailTripsGrid& grid, const Trip& trip, std::size_t storeIndex)
{
    // Rows copy the trip's values at fill time; storeIndex and id are what the cell methods use to
    // find the trip again.
    DetailTripRow& row = grid.rows.emplace_back();
    row.storeIndex = storeIndex;
    row.id = trip.id;
    row.carId = trip.carId;
    row.work = trip.isWork();
    row.hidden = trip.isHidden();
    row.distance = trip.distance;
}

}  // namespace

double gmtOffsetHours(int entryIndex)
{
    // An entry outside the list counts as UTC.
    if (entryIndex < firstZoneEntry || entryIndex > lastZoneEntry)
        return 0;
    return entryIndex - utcEntry;
}

const Trip* DetailTripsGrid::tripOf(std::size_t record, std::span<const Trip> trips) const
{
    if (record >= rows.size())
        return nullptr;
    const DetailTripRow& row = rows[record];
    // The id check catches a trip list that changed since the grid was filled: a row whose store
    // index now holds another trip gives no trip, and so empty cells.
    if (row.storeIndex >= trips.size() || trips[row.storeIndex].id != row.id)
        return nullptr;
    return &trips[row.storeIndex];
}

std::optional<DateRange> DetailTripsGrid::localTimes(std::size_t record, std::span<const Trip> trips) const
{
    const Trip* trip = tripOf(record, trips);
    if (trip == nullptr)
        return std::nullopt;
    return DateRange{toLocalTime(trip->startTime, offsetHours), toLocalTime(trip->endTime, offsetHours)};
}

std::string DetailTripsGrid::addressText(std::size_t record, AddressField field,
                                         std::span<const Trip> trips) const
{
    const Trip* trip = tripOf(record, trips);
    // Hidden trips show no addresses and no map link, while their comment is still shown.
    if (trip == nullptr || trip->isHidden())
        return {};
    const std::string& address = field == AddressField::start ? trip->startAddress : trip->endAddress;
    // Among the fill functions here only fillRun sets this; otherwise the stored address is shown,
    // empty or not.
    if (!coordinatesWhenMissing)
        return address;
    // Run leaves both cells of a trip without points empty.
    if (trip->coordinates.empty())
        return {};
    if (!address.empty())
        return address;
    // A missing start address falls back to the first point, a missing end address to the last.
    return coordinateText(field == AddressField::start ? trip->coordinates.front()
                                                       : trip->coordinates.back());
}

std::string DetailTripsGrid::commentText(std::size_t record, std::span<const Trip> trips) const
{
    const Trip* trip = tripOf(record, trips);
    return trip == nullptr ? std::string() : trip->comment;
}

std::string DetailTripsGrid::mapLink(std::size_t record, std::span<const Trip> trips) const
{
    const Trip* trip = tripOf(record, trips);
    if (trip == nullptr || trip->isHidden())
        return {};
    return buildMapLink(trip->coordinates, mapService);
}

std::optional<std::size_t> DetailTripsGrid::recordOfStoreIndex(std::size_t storeIndex) const
{
    // The binary search needs rows in ascending store index, which both fill functions keep by
    // appending in store order.
    const auto found =
        std::lower_bound(rows.begin(), rows.end(), storeIndex,
                         [](const DetailTripRow& row, std::size_t index) { return row.storeIndex < index; });
    if (found == rows.end() || found->storeIndex != storeIndex)
        return std::nullopt;
    return static_cast<std::size_t>(found - rows.begin());
}

std::string coordinateText(const GpsCoordinate& point)
{
    std::string text;
    text.reserve(24);
    appendCoordinate(text, point.latitude);
    text += ", ";
    appendCoordinate(text, point.longitude);
    return text;
}

bool passesFilter(const Trip& trip, const TripFilter& filter)
{
    if (!(trip.isWork() ? filter.work : filter.personal))
        return false;
    const double offsetHours = gmtOffsetHours(filter.gmtOffsetIndex);
    // The start day is inclusive: a trip starting on the filter's start date passes.
    if (filter.start.checked && wholeDay(toLocalTime(trip.startTime, offsetHours)) < filter.start.date)
        return false;
    // The end date is exclusive: with an end date of the 16th a trip ending on the 15th passes and
    // one ending on the 16th does not.
    if (filter.end.checked && !(wholeDay(toLocalTime(trip.endTime, offsetHours)) < filter.end.date))
        return false;
    return true;
}

std::vector<std::size_t> listedTrips(std::span<const Trip> trips, const TripFilter& filter)
{
    std::vector<std::size_t> listed;
    listed.reserve(trips.size());
    for (std::size_t i = 0; i < trips.size(); ++i)
        if (passesFilter(trips[i], filter))
            listed.push_back(i);
    return listed;
}

DetailTripsGrid fillRun(std::span<const Trip> trips, int gmtOffsetIndex, std::string_view mapService)
{
    DetailTripsGrid grid;
    grid.rows.reserve(trips.size());
    grid.mapService = mapService;
    grid.coordinatesWhenMissing = true;
    grid.offsetHours = gmtOffsetHours(gmtOffsetIndex);
    for (std::size_t i = 0; i < trips.size(); ++i)
        appendRecord(grid, trips[i], i);
    return grid;
}

DetailTripsGrid fillGrid(std::span<const Trip> trips, const TripFilter& filter, std::string_view mapService)
{
    const std::vector<std::size_t> listed = listedTrips(trips, filter);
    DetailTripsGrid grid;
    grid.rows.reserve(listed.size());
    grid.mapService = mapService;
    grid.offsetHours = gmtOffsetHours(filter.gmtOffsetIndex);
    for (const std::size_t i : listed)
        appendRecord(grid, trips[i], i);
    return grid;
}

std::optional<DateRange> runDateRange(std::span<const Trip> trips, int gmtOffsetIndex)
{
    if (trips.empty())
        return std::nullopt;
    const double offsetHours = gmtOffsetHours(gmtOffsetIndex);
    // Takes the first trip's start and the last trip's end as they stand in the list; the end is
    // the day after the last trip's end day, matching the exclusive end of passesFilter.
    return DateRange{wholeDay(toLocalTime(trips.front().startTime, offsetHours)),
                     wholeDay(toLocalTime(trips.back().endTime, offsetHours)) + 1};
}

void startPickerClosed(DatePicker& start, DatePicker& end)
{
    // Keeps the range at least one day long by moving the end after the start; endPickerClosed
    // below moves the start instead.
    if (!(end.date > start.date))
        end.date = start.date + 1;
}

void endPickerClosed(DatePicker& start, DatePicker& end)
{
    if (!(end.date > start.date))
        start.date = end.date - 1;
}

void copyTripRangeToReport(const DatePicker& rangeStart, const DatePicker& rangeEnd, ReportFilter& report)
{
    report.startReportDate = rangeStart;
    // The business start date is only moved earlier, never later, so it never lies after the range
    // start.
    if (report.businessStartDate > rangeStart.date)
        report.businessStartDate = rangeStart.date;
    report.businessStartLatest = rangeStart.date;
    report.endReportDate = rangeEnd;
}

void copyFilterToReport(const TripFilter& filter, ReportFilter& report)
{
    copyTripRangeToReport(filter.start, filter.end, report);
    report.showWorkTrips = filter.work;
    report.showPersonalTrips = filter.personal;
    report.gmtOffsetReport = filter.gmtOffsetIndex;
}

void copyRunRangeToReport(const DateRange& range, ReportFilter& report)
{
    copyTripRangeToReport(DatePicker{range.start, false}, DatePicker{range.end, false}, report);
}

}  // namespace kilvar
