#pragma once

#include "common/DateTime.h"
#include "sync/Trip.h"
#include "views/AddressRefresh.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar {

inline constexpr std::string_view noRecordsMessage = "No records were found on device.";
inline constexpr std::string_view noTripsUploadedMessage =
    "There are no trips uploaded into the software. Please Synchronize first to download data.";

// Entry i of a time zone list is i - 12 whole hours from UTC, from entry 0 (-12 hours) to entry 24
// (+12 hours); entry 4 (-8 hours) is the default.
inline constexpr int defaultGmtOffsetIndex = 4;
// The empty last entry, no selection or a stray number from a settings file show UTC rather than a
// zone that does not exist.
double gmtOffsetHours(int entryIndex);

struct DateRange {
    DateTime start = 0;
    DateTime end = 0;

    friend bool operator==(const DateRange&, const DateRange&) = default;
};

// One record of the detail trips grid: the values of its number cells. Its times and texts
// (addresses, comment) are read from the trip in the store when shown, not copied here.
struct DetailTripRow {
    std::size_t storeIndex = 0;  // the trip's place in the trip store
    std::int32_t id = 0;
    std::int32_t carId = 0;
    bool work = false;
    bool hidden = false;  // PersonalHidden: no addresses, no map link
    double distance = 0;  // miles
};

// The grid's records in store order. The texts of a record and its map link are made when they are
// asked for, from the trip in `trips`, the list the grid was filled from: 100,000 records holding
// copies of the store's addresses cost 20 MB, their map links another 34 MB.
struct DetailTripsGrid {
    std::vector<DetailTripRow> rows;
    std::string mapService;
    bool coordinatesWhenMissing = false;  // Run: a missing address shows the point's coordinates
    double offsetHours = 0;               // the time zone the times are shown in

    std::size_t size() const { return rows.size(); }
    bool empty() const { return rows.empty(); }
    // The record's trip; null when the list no longer holds it at the record's place.
    const Trip* tripOf(std::size_t record, std::span<const Trip> trips) const;
    // The record's start and end in the grid's time zone; none when the list no longer holds its trip.
    std::optional<DateRange> localTimes(std::size_t record, std::span<const Trip> trips) const;
    // The text of the record's address cell: as stored, or (Run) the point's coordinates while the
    // address is missing; empty for a PersonalHidden trip or one the list no longer holds.
    std::string addressText(std::size_t record, AddressField field, std::span<const Trip> trips) const;
    std::string commentText(std::size_t record, std::span<const Trip> trips) const;
    // The route of the record's trip; empty for a PersonalHidden trip, a trip of fewer than two
    // points or one the list no longer holds.
    std::string mapLink(std::size_t record, std::span<const Trip> trips) const;
    // The record listing the trip at this store index, if the grid lists it.
    std::optional<std::size_t> recordOfStoreIndex(std::size_t storeIndex) const;
};

// A date picker with its check box. The date is a whole day (midnight).
struct DatePicker {
    DateTime date = 0;
    bool checked = false;

    friend bool operator==(const DatePicker&, const DatePicker&) = default;
};

// The tool row's filter as Grid reads it.
struct TripFilter {
    DatePicker start;                            // StartDateRangeFromTop: local start day on or after it
    DatePicker end;                              // EndDateRangeFromTop: local end day before it
    bool personal = true;                        // ShowPersonalGridMapMiles: every trip that is not Work
    bool work = true;                            // ShowWorkGridMapMiles
    int gmtOffsetIndex = defaultGmtOffsetIndex;  // GMTOffsetGrid
};

bool passesFilter(const Trip& trip, const TripFilter& filter);

// Which trips Grid lists, and in which order: the store indexes of the trips that pass the filter,
// in store order. The grid, the CSV export and every other export of the listed trips go by it.
std::vector<std::size_t> listedTrips(std::span<const Trip> trips, const TripFilter& filter);

// Run lists every trip; a missing address shows the point's coordinates until it is found.
DetailTripsGrid fillRun(std::span<const Trip> trips, int gmtOffsetIndex, std::string_view mapService);
// Grid lists the trips that pass the filter, with the addresses as stored.
DetailTripsGrid fillGrid(std::span<const Trip> trips, const TripFilter& filter, std::string_view mapService);

// "47.606209, -122.332071"
std::string coordinateText(const GpsCoordinate& point);

// The range Run puts into the pickers: the day of the first trip's local start to the day after
// the last trip's local end, so that every trip passes. None for an empty list.
std::optional<DateRange> runDateRange(std::span<const Trip> trips, int gmtOffsetIndex);

// The pickers' rule when a drop-down calendar closes: an end that is not after the start moves the
// other picker (its check box stays as it was).
void startPickerClosed(DatePicker& start, DatePicker& end);
void endPickerClosed(DatePicker& start, DatePicker& end);

// The report settings that the trips page passes on. The report panel fills in its own defaults.
struct ReportFilter {
    DatePicker startReportDate;                   // StartReportDate
    DatePicker endReportDate;                     // EndReportDate
    DateTime businessStartDate = 0;               // BusinessStartDate
    std::optional<DateTime> businessStartLatest;  // the latest date BusinessStartDate accepts
    bool showWorkTrips = true;                    // "Show Work Trips"
    bool showPersonalTrips = true;                // "Show Personal Trips"
    int gmtOffsetReport = defaultGmtOffsetIndex;  // GMTOffsetReport
};

// The trips page's date range into the report dates; also used by the page's "Print..." button.
void copyTripRangeToReport(const DatePicker& rangeStart, const DatePicker& rangeEnd, ReportFilter& report);
// Everything Grid passes on: the date range, the two trip kinds and the time zone.
void copyFilterToReport(const TripFilter& filter, ReportFilter& report);
// Run's range: both report dates unticked.
void copyRunRangeToReport(const DateRange& range, ReportFilter& report);

}  // namespace kilvar
