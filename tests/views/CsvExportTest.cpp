/*
 * Checks the CSV export of trips: the fixed header, how a trip becomes one record and one line,
 * how distances are narrowed and shown with the chosen separators, how fields holding commas,
 * quotes or line breaks are quoted, how a chosen file name gets a .csv extension, and what
 * writeCsvFile leaves on disk. Lines are built through fillGrid and csvRecordOf, so the grid's
 * rules on hidden trips and time zones show up in the CSV cells too. A small quote-aware splitter
 * reads lines back to check that each quoted field stays one field.
 */
#include "views/CsvExport.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kilvar {
namespace {

using test::readBytes;
using test::TempFolder;

// Fixes the year at 2013. The optional from encodeDateTime is dereferenced without a check, so
// only valid dates may be passed.
DateTime at(int month, int day, int hour, int minute, int second = 0)
{
    return *encodeDateTime(2013, month, day, hour, minute, second);
}

// The trip of the export's example: number 7 of car 2, work, 12.3 miles, 8:05:00 to 8:41:10 on
// 15 March 2013 (UTC, shown at entry 12), from A St to B Ave.
Trip exampleTrip()
{
    Trip trip;
    trip.id = 7;
    trip.carId = 2;
    trip.tripType = Work;
    trip.distance = 12.3;
    trip.startTime = at(3, 15, 8, 5);
    trip.endTime = at(3, 15, 8, 41, 10);
    trip.startAddress = "A St";
    trip.endAddress = "B Ave";
    trip.coordinates = {{47.6, -122.3}, {47.7, -122.4}};
    return trip;
}

// Callers pass english, german or french when the distance cell depends on the separators;
// otherwise a value-initialised NumberFormat is used.
std::string lineOf(const CsvRecord& record, const NumberFormat& separators = {})
{
    std::string line;
    appendCsvLine(line, record, separators);
    return line;
}

// Builds the line the way the export does: it fills a one-trip grid with a default filter at
// time-zone entry 12, which gmtOffsetHours maps to zero hours, then takes the record of row 0. The
// test relies on the default filter listing the trip, or row 0 would not exist.
std::string lineOf(const Trip& trip)
{
    TripFilter everything;
    everything.gmtOffsetIndex = 12;
    const std::vector<Trip> trips{trip};
    const DetailTripsGrid grid = fillGrid(trips, everything, "http://maps.test");
    CsvRecord record;
    csvRecordOf(grid, 0, trips, record);
    return lineOf(record);
}

TEST(CsvExport, HeaderLine)
{
    EXPECT_EQ(csvHeaderLine,
              "Index, Car ID, Trip Type, Distance, Start DateTime, End DateTime, Start Address, "
              "End Address, Comment/Note\r\n");
}

TEST(CsvExport, LineOfTheExampleTrip)
{
    // Narrowed to float, 12.3 is 12.30000019073486..., which shows as 12.3000001907349 at fifteen
    // significant digits. The comment cell is empty, so the line ends with a bare comma before
    // CRLF.
    EXPECT_EQ(lineOf(exampleTrip()),
              "7,2,Work,12.3000001907349,3/15/2013 8:05:00 AM,3/15/2013 8:41:10 AM,A St,B Ave,\r\n");
}

TEST(CsvExport, PersonalTripsAndHiddenPlaces)
{
    Trip personal = exampleTrip();
    personal.tripType = Personal;
    EXPECT_EQ(lineOf(personal),
              "7,2,Personal,12.3000001907349,3/15/2013 8:05:00 AM,3/15/2013 8:41:10 AM,A St,B Ave,\r\n");
    Trip hidden = exampleTrip();
    hidden.tripType = PersonalHidden;
    // A PersonalHidden trip is written with the type Personal and with both address cells empty,
    // though the trip holds A St and B Ave.
    EXPECT_EQ(lineOf(hidden),
              "7,2,Personal,12.3000001907349,3/15/2013 8:05:00 AM,3/15/2013 8:41:10 AM,,,\r\n");
    Trip midnight = exampleTrip();
    midnight.startTime = at(3, 15, 0, 0);
    // A start at exactly 00:00:00 is written as the date alone, while the end keeps its time.
    EXPECT_EQ(lineOf(midnight), "7,2,Work,12.3000001907349,3/15/2013,3/15/2013 8:41:10 AM,A St,B Ave,\r\n");
}

struct DistanceCase {
    const char* name;
    const char* cell;
    NumberFormat separators;
    const char* written;
};

// Lets gtest print a case by its name alone in failure messages.
void PrintTo(const DistanceCase& c, std::ostream* out)
{
    *out << c.name;
}

class CsvDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(CsvDistance, NarrowedToSinglePrecision)
{
    EXPECT_EQ(csvDistance(GetParam().cell, GetParam().separators), GetParam().written);
}

const NumberFormat english{".", ","};
const NumberFormat german{",", "."};
// The French group separator is U+202F, a narrow no-break space, written as a universal character
// name in a narrow string.
const NumberFormat french{",", "\u202F"};

// The lambda names each instance after its case, so names must stay unique and hold only letters,
// digits and underscores. Digit groups are dropped and the decimal separator is kept. A float that
// is exact, such as 12.5 or 1234567.75, prints without extra digits. An empty cell stays empty,
// and a cell that is not a number passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cells, CsvDistance,
    ::testing::Values(DistanceCase{"tenths", "12.3", english, "12.3000001907349"},
                      DistanceCase{"another", "3.7", english, "3.70000004768372"},
                      DistanceCase{"exact_half", "12.5", english, "12.5"},
                      DistanceCase{"whole", "12.0", english, "12"},
                      DistanceCase{"digit_groups", "1,234.6", english, "1234.59997558594"},
                      DistanceCase{"millions", "1,234,567.8", english, "1234567.75"},
                      DistanceCase{"empty", "", english, ""},
                      DistanceCase{"not_a_number", "n/a", english, "n/a"},
                      DistanceCase{"german", "1.234,6", german, "1234,59997558594"},
                      DistanceCase{"french_narrow_blank", "1\u202F234,6", french, "1234,59997558594"}),
    [](const ::testing::TestParamInfo<DistanceCase>& info) { return std::string(info.param.name); });

// The fields of a CSV line as a spreadsheet reads them: a field in double quotes may hold commas,
// line breaks and quotes, each of those doubled.
std::vector<std::string> csvFields(std::string_view line)
{
    // Starts with one empty field, so an empty line yields one empty field and every comma outside
    // quotes opens the next.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes a doubled quote stands for one: the first is kept and i++ skips the
        // second, so "a""b" reads as a"b. Any other quote opens or closes quoting and is dropped.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[i++];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

TEST(CsvExport, FieldsWithCommasOrQuotesStayOneField)
{
    struct Case {
        const char* name;
        const char* distance;
        const char* comment;
        NumberFormat separators;
        const char* line;
    };
    // Each expected line quotes only the cells holding a comma, quote or line break. Quotes inside
    // are doubled, and a CRLF inside the comment is kept as it is.
    const Case cases[] = {
        {"a comma and quotes", "1.0", "lunch, then \"depot\"", english,
         "3,1,Personal,1,3/1/2013 8:00:00 AM,3/1/2013 9:00:00 AM,,,\"lunch, then \"\"depot\"\"\"\r\n"},
        {"a quote alone", "1.0", "bought 2\" pipe", english,
         "3,1,Personal,1,3/1/2013 8:00:00 AM,3/1/2013 9:00:00 AM,,,\"bought 2\"\" pipe\"\r\n"},
        {"a line break", "1.0", "depot\r\nthen home", english,
         "3,1,Personal,1,3/1/2013 8:00:00 AM,3/1/2013 9:00:00 AM,,,\"depot\r\nthen home\"\r\n"},
        // A decimal comma would split the distance in two.
        {"a decimal comma", "1,1", "", german,
         "3,1,Personal,\"1,10000002384186\",3/1/2013 8:00:00 AM,3/1/2013 9:00:00 AM,,,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvRecord record;
        record.id = 3;
        record.carId = 1;
        record.distance = c.distance;
        record.startDateTime = "3/1/2013 8:00:00 AM";
        record.endDateTime = "3/1/2013 9:00:00 AM";
        record.comment = c.comment;
        const std::string line = lineOf(record, c.separators);
        EXPECT_EQ(line, c.line);
        // Cuts the closing CRLF before splitting, so the last field holds only the comment. Nine
        // fields match the nine header columns, whatever commas the distance or comment hold.
        const std::vector<std::string> fields = csvFields(std::string_view(line).substr(0, line.size() - 2));
        ASSERT_EQ(fields.size(), 9u);
        // The distance cell must read back as csvDistance gives it, so in the German case 1,1
        // becomes 1,10000002384186 in one field.
        EXPECT_EQ(fields[3], csvDistance(c.distance, c.separators));
        EXPECT_EQ(fields[8], c.comment);
    }
}

TEST(CsvExport, ExtensionBecomesCsv)
{
    // The last extension is replaced whatever its case, and a name without one gets .csv. A dot in
    // a folder name, as in /data.old, is not taken for an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/report.txt", "/data/report.csv"}, {"/data/report", "/data/report.csv"},
        {"/data/report.csv", "/data/report.csv"}, {"/data/report.CSV", "/data/report.csv"},
        {"/data/a.b.txt", "/data/a.b.csv"},       {"/data.old/report", "/data.old/report.csv"},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(csvFileName(chosen), std::filesystem::path(written)) << chosen;
}

TEST(CsvExport, FileHoldsTheHeaderAndTheRecordsInRecordOrder)
{
    TempFolder folder;
    const auto file = folder / "export.csv";
    // With an empty grid and no trips, the file holds the header line alone.
    ASSERT_TRUE(writeCsvFile(file, DetailTripsGrid{}, {}).ok());
    EXPECT_EQ(readBytes(file), csvHeaderLine);

    std::vector<Trip> trips;
    for (std::int32_t id = 1; id <= 3; ++id) {
        trips.push_back(exampleTrip());
        trips.back().id = id;
    }
    TripFilter everything;
    everything.gmtOffsetIndex = 12;
    // The rows follow the order of the trips, ids 1 to 3, each otherwise the example trip.
    const DetailTripsGrid grid = fillGrid(trips, everything, "");
    ASSERT_TRUE(writeCsvFile(file, grid, trips).ok());
    const std::string rest =
        ",2,Work,12.3000001907349,3/15/2013 8:05:00 AM,3/15/2013 8:41:10 AM,A St,B Ave,\r\n";
    EXPECT_EQ(readBytes(file), std::string(csvHeaderLine) + "1" + rest + "2" + rest + "3" + rest);
    // One file in the folder means the export leaves nothing behind besides export.csv.
    EXPECT_EQ(test::fileCount(folder.path()), 1);
}

TEST(CsvExport, FileThatCannotBeWrittenIsReported)
{
    TempFolder folder;
    // A plain file stands where a folder is needed, so creating export.csv under it must fail.
    test::writeBytes(folder / "not-a-folder", "");
    const Status status = writeCsvFile(folder / "not-a-folder" / "export.csv", DetailTripsGrid{}, {});
    EXPECT_FALSE(status.ok());
    // The failed write must not leave a file of its own; only the blocking file remains.
    EXPECT_EQ(test::fileCount(folder.path()), 1);
}

}  // namespace
}  // namespace kilvar
