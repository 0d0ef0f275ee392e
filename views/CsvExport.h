#pragma once

#include "common/NumberText.h"
#include "common/Status.h"
#include "views/DetailTrips.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kilvar {

// The CSV export of the trips the grid lists: the header line, then one line per grid record in
// record order (store order, whatever the displayed sort), every line ended by CR LF, UTF-8 text.

// A blank follows each comma of the header, unlike the record lines.
inline constexpr std::string_view csvHeaderLine =
    "Index, Car ID, Trip Type, Distance, Start DateTime, End DateTime, Start Address, End Address, "
    "Comment/Note\r\n";

// One grid record: its numbers, and its cells as the grid shows them (UTF-8).
struct CsvRecord {
    std::int32_t id = 0;
    std::int32_t carId = 0;
    bool work = false;
    std::string distance;  // "#,##0.0" in the user's separators
    std::string startDateTime;
    std::string endDateTime;
    std::string startAddress;
    std::string endAddress;
    std::string comment;
};

// The grid's distance cell read back in the user's number format (digit groups allowed), narrowed
// to single precision and written in the general format with 15 significant digits, the user's
// decimal separator and no digit groups: "12.3" gives "12.3000001907349", "1,234.6" gives
// "1234.59997558594", "12.0" gives "12". An empty cell stays empty; a cell that does not read as
// a number is written as it stands.
std::string csvDistance(std::string_view cell, const NumberFormat& separators);

// A field as written: as it stands, or between double quotes with its inner quotes doubled when it
// holds a comma, a double quote or a line break, so that it stays one field in every spreadsheet.
void appendCsvField(std::string& out, std::string_view field);

// "7,2,Work,12.3000001907349,3/15/2013 8:05:00 AM,3/15/2013 8:41:10 AM,A St,B Ave,\r\n": every
// separator is written, also after empty fields.
void appendCsvLine(std::string& out, const CsvRecord& record, const NumberFormat& separators);

// The cells of a grid record as the grid shows them under English (United States) settings: the
// date-times as "3/15/2013 8:05:00 AM" (the date alone at midnight), the distance as "1,234.6".
// kilvar-tool writes these; the window takes the texts of its own grid. `trips` is the list the
// grid was filled from.
void csvRecordOf(const DetailTripsGrid& grid, std::size_t index, std::span<const Trip> trips,
                 CsvRecord& record);

// The name the export writes: the chosen name with its extension replaced by ".csv", or with
// ".csv" appended when it has none ("report.txt" gives "report.csv").
std::filesystem::path csvFileName(const std::filesystem::path& chosen);

// Fills the texts of grid record `index`.
using CsvRecordSource = std::function<void(std::size_t index, CsvRecord& record)>;

// Writes the header and `recordCount` record lines. The file is written under a temporary name
// and renamed over the target at the end, so a failure leaves an earlier file of that name as it
// was and never a part of the export; a device or pipe is written directly, "-" is the standard
// output (see OutputFile).
Status writeCsvFile(const std::filesystem::path& file, std::size_t recordCount, const CsvRecordSource& source,
                    const NumberFormat& separators);

// The grid's records with the English texts of csvRecordOf.
Status writeCsvFile(const std::filesystem::path& file, const DetailTripsGrid& grid,
                    std::span<const Trip> trips);

}  // namespace kilvar
