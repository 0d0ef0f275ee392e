/*
 * Turns trip records into CSV lines and writes them to a file in large blocks. Each record is
 * filled by a caller-given source; csvRecordOf is the source that takes the grid's texts, and the
 * distance text is read back and rewritten by csvDistance before it becomes a field. writeCsvFile
 * collects the header and lines in one buffer, hands it to OutputFile whenever it reaches
 * writeBlock, and commits after the last write.
 */
#include "views/CsvExport.h"

#include "common/DateTime.h"
#include "common/NumberText.h"
#include "common/OutputFile.h"

#include <optional>

namespace kilvar {

namespace {

// Lines are collected and written in pieces of about this size.
constexpr std::size_t writeBlock = 256 * 1024;

void removeAll(std::string& text, std::string_view part)
{
    if (part.empty())
        return;
    // The search resumes at the same place, because the erase moves the following text there; an
    // empty part would never advance, hence the guard.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

void replaceAll(std::string& text, std::string_view part, std::string_view by)
{
    if (part.empty() || part == by)
        return;
    // The search resumes after the inserted text, so a replacement that contains the part is not
    // replaced again.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + by.size()))
        text.replace(at, part.size(), by);
}

std::optional<double> readGridNumber(std::string_view cell, const NumberFormat& separators)
{
    std::string text(cell);
    // Groups go first: with "." for groups and "," for decimals, "1.234,6" becomes "1234,6" and
    // then "1234.6"; replacing first would turn the groups into points too.
    removeAll(text, separators.groupSeparator);
    replaceAll(text, separators.decimalPoint, ".");
    return parseStoredFloat(text);
}

void appendInteger(std::string& out, std::int32_t value)
{
    out += std::to_string(value);
}

}  // namespace

std::string csvDistance(std::string_view cell, const NumberFormat& separators)
{
    if (cell.empty())
        return {};
    const std::optional<double> number = readGridNumber(cell, separators);
    if (!number)
        return std::string(cell);
    // The single-precision step is what the file has always shown: 12.3 reads as 12.3000001907349.
    std::string text = formatStoredFloat(static_cast<double>(static_cast<float>(*number)));
    // Back to the user's separator: with "," as decimal point "12.3" comes out as
    // "12,3000001907349", which appendCsvField then quotes.
    replaceAll(text, ".", separators.decimalPoint);
    return text;
}

void appendCsvField(std::string& out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendCsvLine(std::string& out, const CsvRecord& record, const NumberFormat& separators)
{
    appendInteger(out, record.id);
    out += ',';
    appendInteger(out, record.carId);
    // The text includes the commas on both sides of the trip type.
    out += record.work ? ",Work," : ",Personal,";
    appendCsvField(out, csvDistance(record.distance, separators));
    for (const std::string* cell : {&record.startDateTime, &record.endDateTime, &record.startAddress,
                                    &record.endAddress, &record.comment}) {
        out += ',';
        appendCsvField(out, *cell);
    }
    out += "\r\n";
}

void csvRecordOf(const DetailTripsGrid& grid, std::size_t index, std::span<const Trip> trips,
                 CsvRecord& record)
{
    const DetailTripRow& row = grid.rows[index];
    record.id = row.id;
    record.carId = row.carId;
    record.work = row.work;
    record.distance = formatGrouped(row.distance, 1);
    const std::optional<DateRange> times = grid.localTimes(index, trips);
    record.startDateTime = times ? formatStoredDateTime(times->start) : std::string();
    record.endDateTime = times ? formatStoredDateTime(times->end) : std::string();
    record.startAddress = grid.addressText(index, AddressField::start, trips);
    record.endAddress = grid.addressText(index, AddressField::end, trips);
    record.comment = grid.commentText(index, trips);
}

std::filesystem::path csvFileName(const std::filesystem::path& chosen)
{
    std::filesystem::path name = chosen;
    return name.replace_extension(".csv");
}

Status writeCsvFile(const std::filesystem::path& file, std::size_t recordCount, const CsvRecordSource& source,
                    const NumberFormat& separators)
{
    OutputFile writer(file);
    std::string block(csvHeaderLine);
    block.reserve(writeBlock + 4096);
    CsvRecord record;
    // The one record is reused for every index, so a source must set every field or the previous
    // record's values are written again.
    for (std::size_t index = 0; index < recordCount; ++index) {
        source(index, record);
        appendCsvLine(block, record, separators);
        // The buffer is flushed once it reaches writeBlock; clear keeps its capacity, and the
        // extra 4,096 reserved bytes give room for the line that crosses the limit.
        if (block.size() >= writeBlock) {
            if (Status written = writer.write(block); !written)
                return written;
            block.clear();
        }
    }
    // Also written with no records, so an empty export still holds the header line.
    if (Status written = writer.write(block); !written)
        return written;
    return writer.commit();
}

Status writeCsvFile(const std::filesystem::path& file, const DetailTripsGrid& grid,
                    std::span<const Trip> trips)
{
    return writeCsvFile(
        file, grid.size(),
        [&](std::size_t index, CsvRecord& record) { csvRecordOf(grid, index, trips, record); },
        NumberFormat{});
}

}  // namespace kilvar
