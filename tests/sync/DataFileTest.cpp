/*
 * Tests the trip data file. It checks the fixed comma-separated line form and that trips read back
 * field for field. It checks where TripFileReader stops at damaged lines, that appending continues
 * only a file ending in a line end, and that a killed rewrite leaves the whole old or the whole
 * new file. Further tests cover where the file lives, the one-time backup, writing addresses back
 * in place, cutting a damaged file back, and file modes. Helpers build sample trips and raw lines.
 * Several tests fork children that meet a file size limit or are killed at a pause, then compare
 * the file's bytes.
 */
#include "sync/DataFile.h"

#include "common/AppDataFolder.h"
#include "common/DateTime.h"
#include "common/NumberText.h"
#include "tests/support/DataFiles.h"
#include "tests/support/RewritePause.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kilvar {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeDataFile;
using test::writeBytes;

// Dereferences the encoded value without a check, so every date a test passes must be a valid one.
double at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return *encodeDateTime(year, month, day, hour, minute, second);
}

// A trip of three points on one morning; tests copy it and change single fields.
Trip sampleTrip(int id)
{
    Trip trip;
    trip.id = id;
    trip.tripType = Work;
    trip.carId = 2;
    trip.startTime = at(2013, 3, 4, 8, 15, 2);
    trip.endTime = at(2013, 3, 4, 8, 41, 50);
    trip.distance = 12.3;
    trip.startPosition = {5, 17, 2, 88};
    trip.endPosition = {5, 19, 1, 107};
    trip.coordinates = {{37.7749, -122.4194}, {37.8, -122.3}, {37.8044, -122.2711}};
    return trip;
}

double stored(double value)
{
    // Rounds a value through the file's number text, so a coordinate is compared with what the
    // file can hold rather than with the exact double.
    return *parseStoredFloat(formatStoredFloat(value));
}

std::vector<Trip> readAll(const std::filesystem::path& path)
{
    return readDataFile(path).trips;
}

TEST(DataFileLine, HasTheFixedForm)
{
    // The fields are id, type, car id, start and end time, distance, the two addresses (empty
    // here), four numbers for each position, then latitude and longitude pairs, and the line ends
    // in CR LF.
    EXPECT_EQ(tripLine(sampleTrip(1)),
              "1,1,2,3/4/2013 8:15:02 AM,3/4/2013 8:41:50 AM,12.3,,,5,17,2,88,5,19,1,107,"
              "37.7749,-122.4194,37.8,-122.3,37.8044,-122.2711\r\n");

    // An unknown type 3 is written as 0, a start at midnight as the date alone, and very small
    // coordinates in exponent form such as 1E-5.
    Trip one = sampleTrip(7);
    one.tripType = 3;
    one.startTime = at(2013, 3, 5);
    one.startAddress = "1 Main St/ Springfield";
    one.coordinates = {{1e-5, -0.00005}};
    EXPECT_EQ(tripLine(one),
              "7,0,2,3/5/2013,3/4/2013 8:41:50 AM,12.3,1 Main St/ Springfield,,5,17,2,88,5,19,1,"
              "107,1E-5,-5E-5\r\n");
}

TEST(DataFileLine, CommasAndLineBreaksInTextsBecomeBlanks)
{
    Trip trip = sampleTrip(1);
    trip.startAddress = "12 Elm St, Springfield";
    trip.endAddress = "line\r\nbreak,\rand\nmore";
    const std::string line = tripLine(trip);
    // Each comma, CR and LF becomes one blank, so "line\r\nbreak," gives "line  break " with two
    // blanks after "line".
    EXPECT_NE(line.find(",12 Elm St  Springfield,line  break  and more,"), std::string::npos) << line;
    // The only LF left is the one that ends the line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);

    TempFolder folder;
    // The blanks are what reads back; the points are not affected.
    ASSERT_TRUE(writeDataFile(folder / "1.dat", std::vector{trip, sampleTrip(2)}));
    const auto back = readAll(folder / "1.dat");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].startAddress, "12 Elm St  Springfield");
    EXPECT_EQ(back[0].endAddress, "line  break  and more");
    EXPECT_EQ(back[0].coordinates, trip.coordinates);
}

TEST(DataFile, AppendedTripsReadBackFieldForField)
{
    std::vector<Trip> trips;
    Trip midnight = sampleTrip(1);
    // A start at exactly midnight exercises the date-only form of a time.
    midnight.startTime = at(2013, 3, 4);
    midnight.endTime = at(2013, 3, 4, 0, 0, 1);
    trips.push_back(midnight);

    // Edge values: a negative id, car id 255, a leap day, a distance with many digits, non-ASCII
    // addresses, position numbers at the top of the 32-bit range, and nineteen points.
    Trip extremes = sampleTrip(-5);
    extremes.tripType = PersonalHidden;
    extremes.carId = 255;
    extremes.startTime = at(2012, 2, 29, 12, 0, 0);
    extremes.endTime = at(2012, 2, 29, 23, 59, 59);
    extremes.distance = 1234.56789012345;
    extremes.startAddress = "Stra\u00DFe 5/ M\u00FCnchen";
    extremes.endAddress = "\u65E5\u672C";
    extremes.startPosition = {2047, 63, 3, 4294967294u};
    extremes.endPosition = {4294967295u, 255, 255, 4294967295u};
    extremes.coordinates.clear();
    for (int i = 0; i < 19; ++i)
        extremes.coordinates.push_back({-33.8688 - i / 3.0, 151.2093 + i * 1e-6});
    trips.push_back(extremes);

    Trip tiny = sampleTrip(3);
    tiny.tripType = Personal;
    tiny.distance = 0.489;
    tiny.coordinates = {{1e-7, -2.5e-7}};
    trips.push_back(tiny);

    TempFolder folder;
    const auto path = folder / "12345.dat";
    {
        // Writes trip by trip as an append does; the inner scope closes the file before it is
        // read.
        auto file = openDataFileForAppend(path);
        ASSERT_TRUE(file.openStatus());
        for (const Trip& trip : trips)
            ASSERT_TRUE(appendTripLine(file, trip));
    }
    // Position numbers are written as plain integers, even near the 32-bit limit.
    EXPECT_NE(readBytes(path).find(",2047,63,3,4294967294,"), std::string::npos);

    const auto back = readAll(path);
    ASSERT_EQ(back.size(), trips.size());
    for (std::size_t i = 0; i < trips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].id, trips[i].id);
        EXPECT_EQ(back[i].tripType, trips[i].tripType);
        EXPECT_EQ(back[i].carId, trips[i].carId);
        // Times must come back within 1e-9 and also give the same text when formatted.
        EXPECT_NEAR(back[i].startTime, trips[i].startTime, 1e-9);
        EXPECT_NEAR(back[i].endTime, trips[i].endTime, 1e-9);
        EXPECT_EQ(formatStoredDateTime(back[i].startTime), formatStoredDateTime(trips[i].startTime));
        EXPECT_DOUBLE_EQ(back[i].distance, trips[i].distance);
        EXPECT_EQ(back[i].startAddress, trips[i].startAddress);
        EXPECT_EQ(back[i].endAddress, trips[i].endAddress);
        EXPECT_EQ(back[i].startPosition, trips[i].startPosition);
        EXPECT_EQ(back[i].endPosition, trips[i].endPosition);
        ASSERT_EQ(back[i].coordinates.size(), trips[i].coordinates.size());
        // The file keeps 15 significant digits.
        for (std::size_t k = 0; k < back[i].coordinates.size(); ++k) {
            // Each coordinate is compared with its stored rounding, since the file keeps only 15
            // significant digits.
            EXPECT_EQ(back[i].coordinates[k].latitude, stored(trips[i].coordinates[k].latitude));
            EXPECT_EQ(back[i].coordinates[k].longitude, stored(trips[i].coordinates[k].longitude));
        }
    }
    // The midnight start still formats as the date alone after reading back.
    EXPECT_EQ(formatStoredDateTime(back[0].startTime), "3/4/2013");
    EXPECT_EQ(back[1].startPosition.recordTag, 4294967294u);
}

TEST(DataFile, UnknownTripTypeIsStoredAsPersonal)
{
    TempFolder folder;
    Trip trip = sampleTrip(1);
    trip.tripType = 3;
    // A span over a single trip; the written file holds the unknown type as Personal.
    ASSERT_TRUE(writeDataFile(folder / "t.dat", std::span(&trip, 1)));
    const auto back = readAll(folder / "t.dat");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].tripType, Personal);
}

TEST(DataFile, TripWithoutPointsIsRefused)
{
    TempFolder folder;
    Trip trip = sampleTrip(1);
    trip.coordinates.clear();
    auto file = openDataFileForAppend(folder / "t.dat");
    // A trip with no points would make a line of only 16 fields, so the append is refused and no
    // bytes are written.
    EXPECT_FALSE(appendTripLine(file, trip));
    EXPECT_EQ(readBytes(folder / "t.dat"), "");
}

// ---- Reading files as they may be found ----

std::string line(int id, std::string_view start = "3/4/2013 8:15:02 AM",
                 std::string_view tail = "37.5,-122.5")
{
    // Builds a raw line of 16 fixed fields followed by the given tail of point numbers; cases vary
    // the start time and the tail.
    return std::to_string(id) + ",1,2," + std::string(start) +
           ",3/4/2013 8:41:50 AM,12.3,,,5,17,2,88,5,19,1,107," + std::string(tail) + "\r\n";
}

// The line with another distance field.
std::string withDistance(std::string text, std::string_view distance)
{
    // Swaps the four characters after the comma before "12.3", so the line's distance must still
    // be exactly "12.3".
    return text.replace(text.find(",12.3,") + 1, 4, distance);
}

// One file content and what the reader must yield from it.
struct ReadCase {
    const char* name;
    std::string content;
    std::vector<int> ids;         // the trips read
    std::size_t lastPoints = 0;   // points of the last trip read; npos: not checked
    std::size_t damagedLine = 0;  // the line reading stopped at; 0: read to the end
    // The byte offset at which the damaged line starts, which is the total length of the good
    // lines before it.
    std::uint64_t damageOffset = 0;
    std::size_t chunk = TripFileReader::defaultChunk;  // the most the reader holds at once
};

TEST(TripFileReader, EndsAtTheEndOfTheFileOrAtDamage)
{
    // Grows to at least 6000 bytes, so its line is longer than the reader accepts and the case
    // that uses it expects damage there.
    std::string manyPoints = "1.5,2.5";
    while (manyPoints.size() < 6000)
        manyPoints += ",1.5,2.5";
    std::string longestPoints = "1.5,2";
    // Adds zeros to the last number until the line without its CR LF is exactly maxLineLength
    // bytes, the longest line that still reads.
    while (line(2, "3/4/2013", longestPoints).size() - 2 < TripFileReader::maxLineLength)
        longestPoints += "0";
    ASSERT_EQ(line(2, "3/4/2013", longestPoints).size(), TripFileReader::maxLineLength + 2);
    const std::string one = line(1);
    const std::string two = one + line(2);
    auto withoutCrLf = [](std::string text) { return text.substr(0, text.size() - 2); };
    // The CR of a CR LF as the last byte of the reader's first chunk, its LF the first of the next.
    const std::size_t chunk = TripFileReader::smallestChunk;
    std::string acrossChunks;
    std::vector<int> acrossChunksIds;
    // Adds whole lines while two more still fit; the next line's points are then padded until its
    // CR falls on byte chunk-1 and its LF on byte chunk.
    for (int id = 1; acrossChunks.size() + 2 * one.size() < chunk; ++id) {
        acrossChunks += line(id);
        acrossChunksIds.push_back(id);
    }
    const int splitId = acrossChunksIds.back() + 1;
    std::string splitPoints = "1.5,2.5";
    while (acrossChunks.size() + line(splitId, "3/4/2013", splitPoints).size() < chunk + 1)
        splitPoints += "0";
    acrossChunks += line(splitId, "3/4/2013", splitPoints) + line(splitId + 1);
    acrossChunksIds.insert(acrossChunksIds.end(), {splitId, splitId + 1});
    // Checks that the padding landed: bytes chunk-1 and chunk are the CR and the LF.
    ASSERT_EQ(acrossChunks.substr(chunk - 1, 2), "\r\n");
    const ReadCase cases[] = {
        {"empty file", "", {}, 0},
        {"three trips", line(1) + line(2) + line(3), {1, 2, 3}, 1},
        {"lines ending in LF alone",
         "1,1,2,3/4/2013,3/4/2013,1,,,0,0,0,0,0,0,0,0,1,2\n" + line(2),
         {1, 2},
         1},
        {"lines ending in CR alone", withoutCrLf(line(1)) + "\r" + withoutCrLf(line(2)) + "\r", {1, 2}, 1},
        {"CR, LF and CR LF mixed",
         withoutCrLf(line(1)) + "\r" + withoutCrLf(line(2)) + "\n" + line(3) + withoutCrLf(line(4)) + "\r",
         {1, 2, 3, 4},
         1},
        {"a CR LF split between two reads", acrossChunks, acrossChunksIds, 1, 0, 0, chunk},
        {"a line of the longest length", one + line(2, "3/4/2013", longestPoints), {1, 2}, std::string::npos},
        {"a line of the longest length and one after it",
         one + line(2, "3/4/2013", longestPoints) + line(3),
         {1, 2, 3},
         1},
        {"18 fields give one point", "5,1,2,3/4/2013,3/4/2013,1,,,0,0,0,0,0,0,0,0,1,2\r\n", {5}, 1},
        {"19th field is ignored", "5,1,2,3/4/2013,3/4/2013,1,,,0,0,0,0,0,0,0,0,1,2,3\r\n", {5}, 1},
        {"21 fields give two points", line(6, "3/4/2013", "1,2,3,4,5"), {6}, 2},
        {"empty third line", two + "\r\n" + line(4), {1, 2}, 1, 3, two.size()},
        {"LF CR makes an empty line", withoutCrLf(line(1)) + "\n\r" + line(2), {1}, 1, 2, one.size() - 1},
        {"17 fields",
         one + "2,1,2,3/4/2013,3/4/2013,1,,,0,0,0,0,0,0,0,0,1\r\n" + line(3),
         {1},
         1,
         2,
         one.size()},
        {"a line of garbage", two + "#!garbage\x01\xFF\r\n" + line(3), {1, 2}, 1, 3, two.size()},
        {"random bytes", std::string("\x9C\x00\x17\xE2 7;q\x80", 9) + "\x01", {}, 0, 1, 0},
        {"torn last line", two + "3,1,2,3/4/2013 8:15:02 AM,3/4/20", {1, 2}, 1, 3, two.size()},
        {"a line longer than the longest",
         one + line(2, "3/4/2013", manyPoints) + line(3),
         {1},
         1,
         2,
         one.size()},
        {"a tail longer than the longest", two + std::string(100'000, 'x'), {1, 2}, 1, 3, two.size()},
        {"unparsable start time", one + line(2, "3/4/2013 8:15:02 XM") + line(3), {1}, 1, 2, one.size()},
        {"empty start time", one + line(2, "") + line(3), {1}, 1, 2, one.size()},
        {"a distance that is not a number",
         one + withDistance(line(2), "NaN") + line(3),
         {1},
         1,
         2,
         one.size()},
        {"a distance no trip can have", one + withDistance(line(2), "1E20") + line(3), {1}, 1, 2, one.size()},
        {"a point off the earth",
         one + line(2, "3/4/2013", "37.5,-122.5,-91,10") + line(3),
         {1},
         1,
         2,
         one.size()},
        {"no distance, the poles and the date line",
         withDistance(line(1, "3/4/2013", "90,180,-90,-180"), "0"),
         {1},
         2},
    };
    TempFolder folder;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / "read.dat";
        writeBytes(path, c.content);
        // Every case writes the same file anew and reads it with that case's chunk size.
        TripFileReader reader(path, c.chunk);
        std::vector<int> ids;
        std::optional<Trip> last;
        while (auto trip = reader.readTrip()) {
            ids.push_back(trip->id);
            last = std::move(trip);
        }
        EXPECT_EQ(ids, c.ids);
        if (last && c.lastPoints != std::string::npos) {
            EXPECT_EQ(last->coordinates.size(), c.lastPoints);
        }
        // Damage is not an error: error() stays empty while damage() names the file and the line.
        EXPECT_EQ(reader.error(), "");
        if (c.damagedLine == 0) {
            EXPECT_EQ(reader.damage(), "");
        } else {
            EXPECT_NE(reader.damage().find(path.string() + ", line " + std::to_string(c.damagedLine) + ": "),
                      std::string::npos)
                << reader.damage();
            EXPECT_EQ(reader.damageOffset(), c.damageOffset);
        }
        // Once reading has ended, at the end of the file or at damage, every further read returns
        // nothing.
        EXPECT_FALSE(reader.readTrip());  // stays ended
    }
}

// Lines and their ends split across the reader's buffer: the longest lines over a file larger
// than one read.
TEST(TripFileReader, ReadsLineEndsThatStraddleItsBuffer)
{
    TempFolder folder;
    const auto path = folder / "big.dat";
    // Lines over 4000 bytes each; 900 of them give a file of more than 3.6 million bytes.
    std::string longPoints = "1.5";
    while (longPoints.size() < 4000)
        longPoints += ",2.5";
    std::string content;
    const char* ends[] = {"\r\n", "\r", "\n"};
    for (int i = 0; i < 900; ++i) {
        std::string text = line(i, "3/4/2013", longPoints);
        // Each line drops its CR LF and takes CR LF, CR or LF in turn, so every kind of line end
        // falls at many places in the buffer.
        content += text.substr(0, text.size() - 2) + ends[i % 3];
    }
    writeBytes(path, content);
    TripFileReader reader(path);
    int count = 0;
    while (auto trip = reader.readTrip())
        EXPECT_EQ(trip->id, count++);
    EXPECT_EQ(count, 900);
    EXPECT_EQ(reader.damage(), "");
}

TEST(TripFileReader, UnparsableDateNamesTheFileAndTheLine)
{
    TempFolder folder;
    const auto path = folder / "77.dat";
    // Overwrites the nine bytes from offset 22, which lie inside the third line's end time, so
    // that time no longer parses.
    writeBytes(path, line(1) + line(2) + line(3, "3/4/2013", "1,2").replace(22, 9, "yesterday") + line(4));
    const LoadedTrips loaded = readDataFile(path);
    ASSERT_EQ(loaded.trips.size(), 2u);
    // The two trips before the damage are kept, and the error names the file and the line.
    EXPECT_NE(loaded.error.find(path.string()), std::string::npos) << loaded.error;
    EXPECT_NE(loaded.error.find("line 3"), std::string::npos) << loaded.error;
}

TEST(TripFileReader, NumbersThatDoNotParseReadAsZero)
{
    TempFolder folder;
    // Text where a number belongs reads as 0. A leading blank still parses, giving 5. In the 8-bit
    // page and sector fields, -1 reads as 255 and 300 as 44. 4294967296, one past the 32-bit
    // range, reads as 0.
    writeBytes(folder / "n.dat", "x,y,z,3/4/2013,3/4/2013,dist,,, 5,-1,300,4294967296,a,b,c,d,lat,2.5\r\n");
    const auto trips = readAll(folder / "n.dat");
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].id, 0);
    EXPECT_EQ(trips[0].tripType, 0);
    EXPECT_EQ(trips[0].distance, 0);
    EXPECT_EQ(trips[0].startPosition, (LogPosition{5, 255, 44, 0}));  // 8-bit page and sector
    EXPECT_EQ(trips[0].endPosition, LogPosition{});
    EXPECT_EQ(trips[0].coordinates, (std::vector<GpsCoordinate>{{0, 2.5}}));
}

TEST(TripFileReader, ReadsWindows1252TextFields)
{
    TempFolder folder;
    const auto path = folder / "win.dat";
    // A file from a Windows system, continued here with a UTF-8 line.
    std::string content = line(1);
    // Puts Windows-1252 bytes into both address fields; they must read back as é, ß, € and ’.
    content.replace(content.find(",,,"), 3,
                    ",Caf\xE9 Stra\xDF"
                    "e,\x80 5\x92s,");
    Trip trip = sampleTrip(2);
    trip.startAddress = "Caf\u00E9";
    // The second line comes from tripLine in UTF-8, so the file mixes both encodings and each must
    // read back as the same text.
    content += tripLine(trip);
    writeBytes(path, content);
    const auto trips = readAll(path);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].startAddress, "Caf\u00E9 Stra\u00DFe");
    EXPECT_EQ(trips[0].endAddress, "\u20AC 5\u2019s");
    EXPECT_EQ(trips[1].startAddress, "Caf\u00E9");
}

TEST(TripFileReader, MissingFileYieldsNothingWithoutError)
{
    TempFolder folder;
    TripFileReader reader(folder / "none.dat");
    // A file that does not exist is no error; there are simply no trips.
    EXPECT_FALSE(reader.readTrip());
    EXPECT_TRUE(reader.error().empty());
}

// ---- Appending ----

TEST(DataFileAppender, CreatesTheFileAndContinuesIt)
{
    TempFolder folder;
    const auto path = folder / "a.dat";
    {
        auto file = openDataFileForAppend(path);
        // Opening creates the file at once, before any line is written.
        ASSERT_TRUE(file.openStatus());
        EXPECT_TRUE(std::filesystem::exists(path));
        ASSERT_TRUE(appendTripLine(file, sampleTrip(1)));
        // On disk as soon as the call returns, without closing.
        EXPECT_EQ(readBytes(path), tripLine(sampleTrip(1)));
    }
    auto file = openDataFileForAppend(path);
    ASSERT_TRUE(appendTripLine(file, sampleTrip(2)));
    EXPECT_EQ(readBytes(path), tripLine(sampleTrip(1)) + tripLine(sampleTrip(2)));
}

// A rewrite killed midway leaves its temporary file; the next append removes it.
TEST(DataFileAppender, RemovesTheTemporaryFilesOfStoppedRewrites)
{
    TempFolder folder;
    const auto path = folder / "a.dat";
    // A leftover named like a rewrite's temporary file: the data file name, ".tmp", the id of a
    // process known to have ended, and "_0".
    const auto stale = folder / ("a.dat.tmp" + std::to_string(test::endedProcessId()) + "_0");
    writeBytes(stale, tripLine(sampleTrip(1)));

    auto file = openDataFileForAppend(path);
    ASSERT_TRUE(appendTripLine(file, sampleTrip(1)));
    // After the append the leftover is gone and only the data file remains.
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(test::fileCount(folder.path()), 1);
}

// A file set right by the load ends in a line end; anything else is refused and left alone, as a
// line appended behind a piece of a line would join it.
TEST(DataFileAppender, ContinuesOnlyAFileThatEndsInALineEnd)
{
    const std::string whole = tripLine(sampleTrip(1)) + tripLine(sampleTrip(2));
    struct Case {
        const char* name;
        std::string content;
        bool continued;
    };
    // A file ending in a lone CR or LF is continued; a partial line or a long tail without a line
    // end is refused.
    const Case cases[] = {
        {"CR LF", whole, true},
        {"CR alone", whole + "3,1,2,3/4/2013\r", true},
        {"LF alone", whole + "\n", true},
        {"a piece of a line", whole + "3,1,2,3/4/20", false},
        {"no line end at all", "1,1,2,3/4/2013 8:1", false},
        {"a long tail", whole + std::string(100'000, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto path = folder / "a.dat";
        writeBytes(path, c.content);
        {
            auto file = openDataFileForAppend(path);
            // Opening already says whether the file may be continued; a refused file also refuses
            // the append and keeps its bytes.
            EXPECT_EQ(file.openStatus().ok(), c.continued) << file.openStatus().message();
            EXPECT_EQ(appendTripLine(file, sampleTrip(4)).ok(), c.continued);
        }
        EXPECT_EQ(readBytes(path), c.continued ? c.content + tripLine(sampleTrip(4)) : c.content);
    }
}

TEST(DataFileAppender, FolderThatDoesNotExistFails)
{
    TempFolder folder;
    auto file = openDataFileForAppend(folder / "missing" / "a.dat");
    EXPECT_FALSE(file.isOpen());
    // The open status names the missing folder.
    EXPECT_NE(file.openStatus().message().find("missing"), std::string::npos);
    EXPECT_FALSE(appendTripLine(file, sampleTrip(1)));
}

// A full disk, played by a file size limit in a child process.
TEST(DataFileAppender, ShortWriteIsReportedAndLeavesNoPartOfTheLine)
{
    TempFolder folder;
    const auto path = folder / "full.dat";
    const std::string first = tripLine(sampleTrip(1));
    writeBytes(path, first);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing
        // the child.
        std::signal(SIGXFSZ, SIG_IGN);
        auto file = openDataFileForAppend(path);
        // Leaves room for 20 bytes of the second line; the limit is set after opening, so only the
        // append meets it.
        const rlimit limit{first.size() + 20, first.size() + 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(appendTripLine(file, sampleTrip(2)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The append reported failure, and the file holds just the first line: none of the 20 bytes
    // that fit were left in it.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readBytes(path), first);
}

// ---- Rewriting (the write-backs) ----

// The trips with an address, as the address refresh writes them back over the trips without.
std::vector<Trip> addressed(std::vector<Trip> trips)
{
    for (Trip& trip : trips)
        trip.startAddress = "1 New Street/ Springfield";
    return trips;
}

TEST(DataFileRewrite, FailureKeepsTheOldFile)
{
    TempFolder folder;
    const auto trips = addressed({sampleTrip(1)});
    // A rewrite into a folder that does not exist fails.
    EXPECT_FALSE(writeAddresses(folder / "missing" / "r.dat", trips));

    const auto path = folder / "r.dat";
    // Ten lines give more than 100 bytes, so the 100-byte limit below stops the rewrite before the
    // new file is whole.
    ASSERT_TRUE(writeDataFile(path, std::vector(10, sampleTrip(1))));
    const std::string old = readBytes(path);
    ASSERT_GT(old.size(), 100u);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(writeAddresses(path, trips) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The rewrite reported failure, the old bytes are untouched, and no temporary file is left.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(test::fileCount(folder.path()), 1);
}

// The line a child stopped by the rewrite-pause library wrote on the pipe; empty when it ended
// without stopping.
std::string pauseLine(int fd)
{
    std::string line;
    char c = 0;
    // Reads one byte at a time until LF, or until every writer of the pipe has closed it.
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// A process killed in a rewrite, part-way through the new file or right after the new file took
// the old one's name, leaves the old or the new file, never a mix.
TEST(DataFileRewrite, KilledRewriteLeavesOldOrNewFile)
{
    TempFolder folder;
    const auto path = folder / "big.dat";
    std::vector<Trip> oldTrips;
    // 3000 trips make a file large enough to be paused at five places inside it.
    for (int i = 1; i <= 3000; ++i)
        oldTrips.push_back(sampleTrip(i));
    const std::vector<Trip> newTrips = addressed(oldTrips);
    ASSERT_TRUE(writeDataFile(path, oldTrips));
    const std::string oldContent = readBytes(path);
    // A full rewrite first, to learn the exact bytes the new file must hold.
    ASSERT_TRUE(writeAddresses(path, newTrips));
    const std::string newContent = readBytes(path);
    ASSERT_NE(newContent, oldContent);

    std::vector<std::string> moments;
    for (std::size_t part = 1; part <= 5; ++part)
        moments.push_back(std::to_string(part * newContent.size() / 6));
    // Plus one moment just after the new file takes the old one's name.
    moments.push_back(test::rewritePauseAfterRename);
    int midRewrite = 0;
    int afterRename = 0;
    for (const std::string& at : moments) {
        SCOPED_TRACE(at);
        const bool renamed = at == test::rewritePauseAfterRename;
        // Each moment starts from a fresh folder holding only the old file.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        writeBytes(path, oldContent);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            ::setenv("KILVAR_REWRITE_PAUSE_FILE", path.c_str(), 1);
            ::setenv("KILVAR_REWRITE_PAUSE_AT", at.c_str(), 1);
            ::_exit(writeAddresses(path, newTrips) ? 0 : 1);
        }
        ::close(fds[1]);
        // Returns once the child has stopped; the file is read and the folder counted while the
        // child stands still, and only then is it killed.
        const std::string paused = pauseLine(fds[0]);
        ::close(fds[0]);
        const std::string atKill = readBytes(path);
        const int files = test::fileCount(folder.path());
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The reported line is the library's text followed by the byte count and " bytes", or by
        // the after-rename marker alone.
        ASSERT_EQ(paused, std::string(test::rewritePausedText) + (renamed ? at : at + " bytes"));
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string content = readBytes(path);
        if (renamed) {
            // After the rename the path already holds the whole new file, and the kill does not
            // change that.
            EXPECT_EQ(atKill, newContent);
            EXPECT_EQ(content, newContent);
            afterRename += atKill == newContent ? 1 : 0;
        } else {
            // The old file in place, the part of the new one beside it.
            EXPECT_EQ(atKill, oldContent);
            // Mid-rewrite, the folder holds the old file and the partial new one beside it.
            EXPECT_EQ(files, 2);
            EXPECT_EQ(content, oldContent);
            midRewrite += atKill == oldContent && files == 2 ? 1 : 0;
        }
        // Either way, the file reads back as all 3000 trips.
        EXPECT_EQ(readAll(path).size(), 3000u);
    }
    // Prints and records the counts; every mid-rewrite moment and the one after the rename must
    // have shown the expected state.
    std::cout << "kills mid-rewrite: " << midRewrite << " of " << moments.size() - 1
              << ", after the rename: " << afterRename << " of 1" << std::endl;
    RecordProperty("killsMidRewrite", midRewrite);
    EXPECT_GT(midRewrite, 0);
    EXPECT_EQ(midRewrite, static_cast<int>(moments.size()) - 1);
    EXPECT_EQ(afterRename, 1);
}

// ---- Where the file lives ----

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saves the two variables the data folder depends on, including whether each was unset, so
        // TearDown restores them exactly.
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DataFolderTest, FollowsTheDataHomeAndIsNotCreated)
{
    TempFolder folder;
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    ::setenv("HOME", "/home/someone", 1);
    // With an absolute XDG_DATA_HOME the folder is its Kilvar subfolder, and asking for it does
    // not create it.
    EXPECT_EQ(GetAppDataFolder(), folder / "Kilvar");
    EXPECT_FALSE(std::filesystem::exists(folder / "Kilvar"));
    // With true, the path is the data folder, the number and ".dat", and the given path is
    // ignored; 4294967295 shows the top of the unsigned range is written in full.
    EXPECT_EQ(dataFilePath(true, 12345, "/elsewhere/x.dat"), folder / "Kilvar" / "12345.dat");
    EXPECT_EQ(dataFilePath(true, 4294967295u, ""), folder / "Kilvar" / "4294967295.dat");
    // With false, the given path is used as it is, even when empty.
    EXPECT_EQ(dataFilePath(false, 12345, "/elsewhere/x.dat"), "/elsewhere/x.dat");
    EXPECT_EQ(dataFilePath(false, 12345, ""), "");

    // An empty or relative XDG_DATA_HOME is passed over for HOME's .local/share.
    for (const char* unusable : {"", "relative/data"}) {
        ::setenv("XDG_DATA_HOME", unusable, 1);
        EXPECT_EQ(GetAppDataFolder(), "/home/someone/.local/share/Kilvar");
    }
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetAppDataFolder(), "/home/someone/.local/share/Kilvar");
    ::unsetenv("HOME");
    // With neither variable set there is no folder, and so no data file path either.
    EXPECT_EQ(GetAppDataFolder(), "");
    EXPECT_EQ(dataFilePath(true, 12345, "/elsewhere/x.dat"), "");
}

// ---- The one-time backup ----

// The data file stays where it is, with its trips and addresses, and is continued; the backup is
// a copy made once.
TEST(DataFileBackup, CopiesTheDataFileOnce)
{
    TempFolder folder;
    const auto data = folder / "12345.dat";
    writeBytes(data, tripLine(sampleTrip(1)));
    // The first backup copies the data file to .BAK and writes the profile with the build, giving
    // three files.
    ASSERT_TRUE(backupDataFile(folder.path(), "12345", data, "1.0.0.1"));
    EXPECT_EQ(readBytes(data), tripLine(sampleTrip(1)));
    EXPECT_EQ(readBytes(folder / "12345.dat.BAK"), tripLine(sampleTrip(1)));
    EXPECT_EQ(readBytes(folder / "12345.cfg"), "[App]\r\nBld=1.0.0.1\r\n");
    EXPECT_EQ(test::fileCount(folder.path()), 3);

    writeBytes(data, tripLine(sampleTrip(1)) + tripLine(sampleTrip(2)));
    // A later backup keeps the first .BAK as it was and only updates the build in the profile.
    ASSERT_TRUE(backupDataFile(folder.path(), "12345", data, "1.0.0.2"));
    EXPECT_EQ(readBytes(data), tripLine(sampleTrip(1)) + tripLine(sampleTrip(2)));
    EXPECT_EQ(readBytes(folder / "12345.dat.BAK"), tripLine(sampleTrip(1)));
    EXPECT_EQ(readBytes(folder / "12345.cfg"), "[App]\r\nBld=1.0.0.2\r\n");
}

TEST(DataFileBackup, KeepsTheOtherKeysOfTheProfile)
{
    TempFolder folder;
    // Other sections of the profile are kept; only the App build value changes.
    writeBytes(folder / "7.cfg", "[Car]\r\nPersonal=1\r\n\r\n[App]\r\nBld=0.9\r\n");
    ASSERT_TRUE(backupDataFile(folder.path(), "7", folder / "7.dat", "1.0"));
    EXPECT_EQ(readBytes(folder / "7.cfg"), "[Car]\r\nPersonal=1\r\n\r\n[App]\r\nBld=1.0\r\n");
    // There is no data file, so no .BAK is made, yet the call succeeds.
    EXPECT_FALSE(std::filesystem::exists(folder / "7.dat.BAK"));
}

TEST(DataFileBackup, EmptySerialDoesNothing)
{
    TempFolder folder;
    writeBytes(folder / ".dat", "x");
    // With an empty serial nothing is written, not even a profile.
    ASSERT_TRUE(backupDataFile(folder.path(), "", folder / ".dat", "1.0"));
    EXPECT_EQ(test::fileCount(folder.path()), 1);
}

// Returns at once, so a lock attempt gives up without delay.
class NoWait final : public Waiter {
public:
    void wait(std::chrono::milliseconds) override {}
};

// A copy that cannot be made, or a data file another program holds, leaves both files as they
// were.
TEST(DataFileBackup, FailedCopyIsReportedAndChangesNothing)
{
    TempFolder folder;
    // A name that leaves no room for ".BAK".
    const auto longName = folder / std::string(252, 'd');
    writeBytes(longName, "trips");
    EXPECT_EQ(backupDataFile(folder.path(), "12345", longName, "1.0").message(),
              "Error: Unable to rename local data file.");
    EXPECT_EQ(readBytes(longName), "trips");

    const auto data = folder / "7.dat";
    writeBytes(data, "trips\r\n");
    NoWait noWait;
    const DataFileLock other = DataFileLock::acquire(data, DataFileLock::Missing::fail, noWait);
    ASSERT_TRUE(other.held());
    // A lock held elsewhere fails the backup the same way, and no copy is made.
    EXPECT_EQ(backupDataFile(folder.path(), "7", data, "1.0", noWait).message(),
              "Error: Unable to rename local data file.");
    EXPECT_FALSE(std::filesystem::exists(folder / "7.dat.BAK"));
    EXPECT_EQ(readBytes(data), "trips\r\n");
}

// ---- Writing addresses back ----

Trip tripAt(int id, std::uint32_t tag)
{
    Trip trip = sampleTrip(id);
    // Distinct start and end tags per trip give each trip its own start and end.
    trip.startPosition.recordTag = tag;
    trip.endPosition.recordTag = tag + 1;
    return trip;
}

std::string withAddresses(const Trip& trip, std::string start, std::string end)
{
    Trip addressed = trip;
    addressed.startAddress = std::move(start);
    addressed.endAddress = std::move(end);
    return tripLine(addressed);
}

// The store may hold fewer trips than the file, in another order, with other numbers: only the
// address fields of the lines whose trips start and end where a trip of the store does change.
TEST(DataFileAddresses, ReplaceOnlyTheAddressFieldsOfTheMatchingLines)
{
    TempFolder folder;
    const auto path = folder / "12345.dat";
    const Trip first = tripAt(1, 10);
    const Trip second = tripAt(2, 20);
    const Trip third = tripAt(3, 30);
    std::string cp1252Line = withAddresses(third, "Caf\xE9", "");
    // The file holds an empty line, a garbage line ending in a lone CR, the second trip twice
    // (once with an old address), a Windows-1252 line and a torn last line.
    const std::string before = tripLine(first) + "\r\n" + "#garbage\r" + tripLine(second) +
                               withAddresses(second, "Old", "") + cp1252Line + "torn,1,2";
    writeBytes(path, before);

    // Still matches the second trip's lines although its id differs.
    Trip found1 = second;
    found1.id = 1;
    found1.startAddress = "1 Main St/ Springfield";
    found1.endAddress = "2 Oak Ave";
    Trip found2 = third;
    found2.startAddress = "Caf\u00E9";  // as the file holds it, in Windows-1252
    // The comma and line breaks in the new address become blanks, as in any written line.
    found2.endAddress = "3 Elm, Rd\r\n";
    Trip unknown = tripAt(9, 90);
    unknown.startAddress = "Nowhere";
    // The unknown trip matches no line and changes nothing; the order of the store does not
    // matter.
    const std::vector<Trip> store{found2, unknown, found1};
    ASSERT_TRUE(writeAddresses(path, store));

    // Both lines of the second trip take the new addresses. The third keeps its start bytes in
    // Windows-1252, since the store's é is the same text, and only its end changes. The empty,
    // garbage and torn lines stay byte for byte.
    const std::string expected = tripLine(first) + "\r\n" + "#garbage\r" +
                                 withAddresses(second, "1 Main St/ Springfield", "2 Oak Ave") +
                                 withAddresses(second, "1 Main St/ Springfield", "2 Oak Ave") +
                                 withAddresses(third, "Caf\xE9", "3 Elm  Rd  ") + "torn,1,2";
    EXPECT_EQ(readBytes(path), expected);
    // No temporary file is left beside the data file.
    EXPECT_EQ(test::fileCount(folder.path()), 1);
}

TEST(DataFileAddresses, LeaveTheFileUntouchedWhenNothingChanges)
{
    TempFolder folder;
    const auto path = folder / "12345.dat";
    const std::string content = withAddresses(tripAt(1, 10), "A", "B") + tripLine(tripAt(2, 20));
    writeBytes(path, content);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    Trip same = tripAt(1, 10);
    same.startAddress = "A";
    Trip noAddress = tripAt(2, 20);
    // An empty store address does not clear the file's: same lacks the end address B and noAddress
    // has none, so nothing differs.
    ASSERT_TRUE(writeAddresses(path, std::vector{same, noAddress}));

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The same inode shows the file was not replaced by a rewrite.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readBytes(path), content);
}

// The file is read and written a megabyte at a time: a line end split between two pieces (the CR
// of a CR LF the last byte of the first) stays one line end, and every line after it is found.
TEST(DataFileAddresses, LinesAcrossTheFilesPiecesAreReplacedInPlace)
{
    TempFolder folder;
    const auto path = folder / "12345.dat";
    constexpr std::size_t piece = 1 << 20;
    const auto withoutLineEnd = [](std::string line) { return line.substr(0, line.size() - 2); };
    std::string head;
    std::uint32_t tag = 1000;
    // Fills to about 20000 bytes short of one piece with lines whose tags all differ.
    while (head.size() < piece - 20000)
        head += tripLine(tripAt(1, tag += 10));
    const Trip straddling = tripAt(2, 10);
    const Trip loneCr = tripAt(3, 20);
    const Trip last = tripAt(4, 30);
    const std::size_t straddlingLength = tripLine(straddling).size();
    // A comment line of x's fills the gap, so the straddling line's CR becomes the last byte of
    // the first piece.
    head += "#" + std::string(piece - 1 - head.size() - (straddlingLength - 2) - 2, 'x') + "\n";
    ASSERT_EQ(head.size() + straddlingLength - 2, piece - 1);  // the CR of its CR LF ends the piece
    std::string tail;
    for (int k = 0; k < 3000; ++k)
        tail += tripLine(tripAt(5, tag += 10));
    // After the straddling line come a line ending in a lone CR, 3000 more lines, and a last line
    // with no line end.
    writeBytes(path, head + tripLine(straddling) + withoutLineEnd(tripLine(loneCr)) + "\r" + tail +
                         withoutLineEnd(tripLine(last)));

    std::vector<Trip> store{straddling, loneCr, last};
    for (Trip& trip : store) {
        trip.startAddress = "S" + std::to_string(trip.id);
        trip.endAddress = "E" + std::to_string(trip.id);
    }
    ASSERT_TRUE(writeAddresses(path, store));

    // All three are replaced in place, including the last line without a line end, and every other
    // byte stays.
    EXPECT_EQ(readBytes(path), head + withAddresses(straddling, "S2", "E2") +
                                   withoutLineEnd(withAddresses(loneCr, "S3", "E3")) + "\r" + tail +
                                   withoutLineEnd(withAddresses(last, "S4", "E4")));
}

TEST(DataFileAddresses, AMissingOrTakenFileIsAFailureThatChangesNothing)
{
    TempFolder folder;
    Trip trip = tripAt(1, 10);
    trip.startAddress = "A";
    // A missing file is reported and is not created.
    EXPECT_FALSE(writeAddresses(folder / "none.dat", std::span(&trip, 1)));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.dat"));

    const auto path = folder / "12345.dat";
    writeBytes(path, tripLine(tripAt(1, 10)));
    NoWait noWait;
    const DataFileLock other = DataFileLock::acquire(path, DataFileLock::Missing::fail, noWait);
    const Status status = writeAddresses(path, std::span(&trip, 1), noWait);
    // A lock held elsewhere fails the write with the in-use text and leaves the file as it was.
    EXPECT_EQ(status.message(), dataFileInUseText(path));
    EXPECT_EQ(readBytes(path), tripLine(tripAt(1, 10)));
}

// ---- Setting a damaged file right ----

TEST(DataFileDamage, KeepsTheFileInACopyAndCutsItBackToTheLinesBeforeTheDamage)
{
    TempFolder folder;
    const auto path = folder / "12345.dat";
    // The good part ends in a lone CR; the CR LF after it makes an empty line, which is where the
    // damage starts.
    const std::string good = tripLine(tripAt(1, 10)) + "2,1,2,3/4/2013,3/4/2013,1,,,0,0,0,0,0,0,0,0,1,2\r";
    const std::string content = good + "\r\n" + tripLine(tripAt(3, 30));
    writeBytes(path, content);
    // An earlier .damaged copy exists, so the new copy must take the next name, .damaged2, and
    // leave that one alone.
    writeBytes(folder / "12345.dat.damaged", "an earlier copy");
    TripFileReader reader(path);
    while (reader.readTrip()) {
    }
    ASSERT_EQ(reader.damageOffset(), good.size());

    NoWait noWait;
    DataFileLock lock = DataFileLock::acquire(path, DataFileLock::Missing::fail, noWait);
    // Cuts the file back to the damage offset and keeps the whole file as a copy, through the held
    // lock.
    const DamageRepair repair = setAsideDamage(lock, reader.damage(), reader.damageOffset());

    EXPECT_TRUE(repair.setRight);
    // The message is the reader's damage text followed by the copy's name and what happens to the
    // later trips.
    EXPECT_EQ(repair.message, reader.damage() + " The file as it was is kept as " + path.string() +
                                  ".damaged2; the trips from that line on are read again from the logger.");
    EXPECT_EQ(readBytes(path), good);
    EXPECT_EQ(readBytes(folder / "12345.dat.damaged2"), content);
    EXPECT_EQ(readBytes(folder / "12345.dat.damaged"), "an earlier copy");
    // The lock went over to the file that now has the name.
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(DataFileLock::acquire(path, DataFileLock::Missing::fail, noWait).busy());
}

// ---- Private files ----

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A data file tells where a person was: made here it is its owner's alone (whatever the umask),
// in a folder that is its owner's alone; a file that exists keeps its mode, and so do its copies.
TEST(PrivateFiles, NewDataFilesAreTheOwnersAloneAndCopiesKeepTheMode)
{
    TempFolder folder;
    // With umask 0 the checks see the modes the code sets, not ones the mask removed; the old mask
    // is put back at the end.
    const mode_t umask = ::umask(0);
    const auto kilvar = folder / "share" / "Kilvar";
    // A false result means success; the missing parent folder is made 0700 too.
    EXPECT_FALSE(createPrivateFolder(kilvar));
    EXPECT_EQ(modeOf(folder / "share"), 0700u);
    EXPECT_EQ(modeOf(kilvar), 0700u);
    ::chmod(kilvar.c_str(), 0750);
    EXPECT_FALSE(createPrivateFolder(kilvar));
    EXPECT_EQ(modeOf(kilvar), 0750u) << "a folder that exists stays as it is";
    writeBytes(folder / "file", "");
    // Fails at a plain file, and at a path under one.
    EXPECT_TRUE(createPrivateFolder(folder / "file"));
    EXPECT_TRUE(createPrivateFolder(folder / "file" / "Kilvar"));

    const auto appended = kilvar / "1.dat";
    {
        DataFileAppender file = openDataFileForAppend(appended);
        ASSERT_TRUE(appendTripLine(file, tripAt(1, 10)));
    }
    // A data file made by an append is 0600, and so is one made by taking the lock with
    // Missing::create.
    EXPECT_EQ(modeOf(appended), 0600u);
    const auto rewritten = kilvar / "2.dat";
    NoWait noWait;
    ASSERT_TRUE(DataFileLock::acquire(rewritten, DataFileLock::Missing::create, noWait).held());
    EXPECT_EQ(modeOf(rewritten), 0600u);

    ::chmod(appended.c_str(), 0640);
    ASSERT_TRUE(backupDataFile(kilvar, "1", appended, "1.0.0.1"));
    // The backup copy keeps the data file's 0640, and the file keeps it after its addresses are
    // rewritten.
    EXPECT_EQ(modeOf(kilvar / "1.dat.BAK"), 0640u);
    ASSERT_TRUE(writeAddresses(appended, addressed({tripAt(1, 10)})));
    EXPECT_NE(readBytes(appended).find("1 New Street"), std::string::npos);
    EXPECT_EQ(modeOf(appended), 0640u);

    writeBytes(rewritten, tripLine(tripAt(1, 10)) + "torn");
    ::chmod(rewritten.c_str(), 0604);
    DataFileLock lock = DataFileLock::acquire(rewritten, DataFileLock::Missing::fail, noWait);
    // Setting the damage aside keeps 0604 on both the cut file and its .damaged copy.
    ASSERT_TRUE(setAsideDamage(lock, "damage", tripLine(tripAt(1, 10)).size()).setRight);
    EXPECT_EQ(modeOf(kilvar / "2.dat.damaged"), 0604u);
    EXPECT_EQ(modeOf(rewritten), 0604u);
    ::umask(umask);
}

}  // namespace
}  // namespace kilvar
