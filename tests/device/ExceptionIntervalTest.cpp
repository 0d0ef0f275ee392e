/*
 * Writes and reads exception entries on a simulated logger through the connection, then inspects
 * the simulator's memory image and command log. Entries take eight bytes each on page 58 of block
 * 0, and descriptions take 32-byte slots on page 57. A 512-byte sector therefore holds 64 entries
 * or 16 descriptions. The conversion tests need no logger; they map local times to GMT fields
 * without a year and back.
 */
#include "device/ExceptionInterval.h"

#include "tests/device/SimFixture.h"

namespace kilvar::test {
namespace {

// Opens the connection after the base fixture's setup, so every test starts connected.
class ExceptionIntervalTest : public SimLoggerFixture {
protected:
    void SetUp() override
    {
        SimLoggerFixture::SetUp();
        openConnection();
    }
};

// Every field follows from i and stays a real date, since the day is at most 28. For example,
// entry(64) starts 5/9 at 16:04 and ends 5/9 at 23:59.
ExceptionInterval entry(int i, std::string description = "")
{
    ExceptionInterval exception;
    exception.startMonth = static_cast<std::uint8_t>(1 + i % 12);
    exception.startDay = static_cast<std::uint8_t>(1 + i % 28);
    exception.startHour = static_cast<std::uint8_t>(i % 24);
    exception.startMin = static_cast<std::uint8_t>(i % 60);
    exception.endMonth = exception.startMonth;
    exception.endDay = exception.startDay;
    exception.endHour = 23;
    exception.endMin = 59;
    exception.description = std::move(description);
    return exception;
}

// The descriptions Day 0, Day 1 and so on show which slot each read description came from.
std::vector<ExceptionInterval> describedEntries(int count)
{
    std::vector<ExceptionInterval> list;
    for (int i = 0; i < count; ++i)
        list.push_back(entry(i, "Day " + std::to_string(i)));
    return list;
}

TEST_F(ExceptionIntervalTest, EntriesAndDescriptionsLieInTheirPages)
{
    ExceptionInterval christmas{12, 24, 13, 0, 12, 26, 23, 0, "Noël"};
    ExceptionInterval longOne = entry(1, std::string(40, 'L'));
    ASSERT_EQ(connection.writeExceptions({christmas, longOne, entry(2)}), result::success);

    const Bytes entries = imageSector(0, 58, 0);
    EXPECT_EQ(slice(entries, 0, 8), (Bytes{12, 24, 13, 0, 12, 26, 23, 0}));
    EXPECT_EQ(slice(entries, 8, 8), toBytes(longOne.entryBytes()));
    // Three entries fill bytes 0 to 23, and the rest of the sector stays zero.
    EXPECT_EQ(slice(entries, 24, 512 - 24), Bytes(512 - 24, 0));

    const Bytes descriptions = imageSector(0, 57, 0);
    // Noël takes four bytes in Windows-1252, with ë as 0xEB.
    EXPECT_EQ(slice(descriptions, 0, 6), (Bytes{'N', 'o', 0xEB, 'l', 0, 0}));  // Windows-1252, ends with zero
    EXPECT_EQ(slice(descriptions, 32, 32), Bytes(32, 'L'));                    // cut, no terminator
    EXPECT_EQ(slice(descriptions, 64, 512 - 64), Bytes(512 - 64, 0));

    std::vector<ExceptionInterval> read;
    EXPECT_EQ(connection.readExceptions(read), result::success);
    // The read gives back only the 32 bytes kept, so the expected description is cut to match.
    longOne.description.resize(32);
    EXPECT_EQ(read, (std::vector{christmas, longOne, entry(2)}));
}

TEST_F(ExceptionIntervalTest, OnlyTheFirst64EntriesHaveADescription)
{
    ASSERT_EQ(connection.writeExceptions(describedEntries(65)), result::success);
    // 65 entries take 520 bytes, so entry 64 lies at offset 0 of sector 1, followed by a zero that
    // ends the list.
    Bytes lastEntry = toBytes(entry(64).entryBytes());
    lastEntry.push_back(0);
    EXPECT_EQ(slice(imageSector(0, 58, 1), 0, 9), lastEntry);
    // Four description sectors, nothing past them.
    EXPECT_EQ(sim().counters().commandsWith(0x35), 2 + 4);

    // Clears the simulator's records, so the command log checked below holds only the read.
    sim().resetRecords();
    std::vector<ExceptionInterval> read;
    EXPECT_EQ(connection.readExceptions(read), result::success);
    ASSERT_EQ(read.size(), 65u);
    EXPECT_EQ(read[63].description, "Day 63");
    EXPECT_EQ(read[64].description, "");
    EXPECT_EQ(read[64], entry(64));
    // No description sector past the fourth is asked for.
    for (const sim::CommandBlock& command : sim().commandBlocks())
        EXPECT_TRUE(command[3] != 57 || command[4] < 4);
}

// The 300 entries are cut to 256. These fill exactly 2048 bytes, so four entry sectors and four
// description sectors are written.
TEST_F(ExceptionIntervalTest, NoMoreThan256EntriesAreStored)
{
    ASSERT_EQ(connection.writeExceptions(describedEntries(300)), result::success);
    EXPECT_EQ(sim().counters().commandsWith(0x35), 4 + 4);
    std::vector<ExceptionInterval> read;
    EXPECT_EQ(connection.readExceptions(read), result::success);
    EXPECT_EQ(read.size(), 256u);
}

// A first entry byte of 0xFF or 0x00 ends the list. Set at offset 8 it leaves one entry, and set
// at offset 0 it leaves none.
TEST_F(ExceptionIntervalTest, FirstEntryByteEndsTheList)
{
    const struct {
        const char* name;
        std::uint8_t firstByte;
    } cases[] = {{"erased", 0xFF}, {"zero", 0x00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes sector(512, 0);
        for (int i = 0; i < 8; ++i)
            sector[static_cast<std::size_t>(i)] = 5;
        sector[8] = c.firstByte;
        ASSERT_EQ(connection.eraseSettingsBlock(), result::success);
        ASSERT_EQ(connection.writePage(0, 58, 0, sector), result::success);
        std::vector<ExceptionInterval> read;
        EXPECT_EQ(connection.readExceptions(read), result::success);
        EXPECT_EQ(read.size(), 1u);

        ASSERT_EQ(connection.eraseSettingsBlock(), result::success);
        sector[0] = c.firstByte;
        ASSERT_EQ(connection.writePage(0, 58, 0, sector), result::success);
        read.clear();
        EXPECT_EQ(connection.readExceptions(read), result::success);
        EXPECT_TRUE(read.empty());
    }
}

// Entries are appended after what read already holds, and descriptions are matched from the first
// appended entry. So Day 0 goes to read[1], not read[0].
TEST_F(ExceptionIntervalTest, ReadAppendsAndNumbersDescriptionsFromItsOwnFirstEntry)
{
    ASSERT_EQ(connection.writeExceptions(describedEntries(2)), result::success);
    std::vector<ExceptionInterval> read{entry(9, "Already there")};
    EXPECT_EQ(connection.readExceptions(read), result::success);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].description, "Already there");
    EXPECT_EQ(read[1].description, "Day 0");
    EXPECT_EQ(read[2].description, "Day 1");
}

// writes counts sector writes: three described entries take one entry sector and one description
// sector. An error byte on either sector is returned, but both sectors are still written. A short
// reply stops after the first sector.
TEST_F(ExceptionIntervalTest, WriteResults)
{
    const struct {
        const char* fault;
        int code;
        int writes;
    } cases[] = {
        {"", result::success, 2},
        // Error bytes do not stop the walk, and the first one is reported.
        {"write-fails 0/58/0 9 x1", 9, 2},
        {"write-fails 0/57/0 9 x1", 9, 2},
        {"short-data", result::replyNotReceived, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim().resetRecords();
        addFaults(c.fault);
        EXPECT_EQ(connection.writeExceptions(describedEntries(3)), c.code);
        EXPECT_EQ(sim().counters().commandsWith(0x35), c.writes);
    }
    sim().resetRecords();
    // An empty list sends nothing at all.
    EXPECT_EQ(connection.writeExceptions({}), result::success);
    EXPECT_EQ(sim().counters().transfers(), 0);
}

TEST_F(ExceptionIntervalTest, FailedReadsReturnTheirCode)
{
    ASSERT_EQ(connection.writeExceptions(describedEntries(2)), result::success);
    addFaults("bad-data 0/58/0 x1");
    std::vector<ExceptionInterval> read;
    // A bad entry sector fails the read before any entry is appended.
    EXPECT_EQ(connection.readExceptions(read), result::dataNotGood);
    EXPECT_TRUE(read.empty());

    addFaults("flagged 0/57/0 x1");
    // A flagged description sector returns its code but still leaves the two entries appended.
    EXPECT_EQ(connection.readExceptions(read), result::sectorFlagged);
    EXPECT_EQ(read.size(), 2u);
}

// Offset -8 moves 8:30 PM on 31 December to 4:30 on 1 January GMT. Offset 3 moves 1:15 AM on 1
// March 2024 back to 22:15 on 29 February, since 2024 is a leap year.
TEST(ExceptionConversionTest, LocalTimesGoToGmtFieldsWithoutTheYear)
{
    const struct {
        const char* name;
        CivilDateTime start, end;
        int gmtOffset;
        std::array<std::uint8_t, 8> stored;
    } cases[] = {
        {"west of Greenwich",
         {2024, 12, 24, 8, 0},
         {2024, 12, 26, 18, 0},
         -5,
         {12, 24, 13, 0, 12, 26, 23, 0}},
        {"into the next year", {2024, 12, 31, 20, 30}, {2024, 12, 31, 21, 0}, -8, {1, 1, 4, 30, 1, 1, 5, 0}},
        {"back into the last day of February",
         {2024, 3, 1, 1, 15},
         {2024, 3, 1, 2, 0},
         3,
         {2, 29, 22, 15, 2, 29, 23, 0}},
        {"at Greenwich", {2023, 7, 4, 0, 0}, {2023, 7, 4, 23, 59}, 0, {7, 4, 0, 0, 7, 4, 23, 59}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExceptionInterval stored =
            exceptionToDevice(*encodeDateTime(c.start), *encodeDateTime(c.end), "Trip", c.gmtOffset);
        EXPECT_EQ(stored.entryBytes(), c.stored);
        EXPECT_EQ(stored.description, "Trip");
    }
    // An empty start is day 0, 30 December 1899.
    EXPECT_EQ(exceptionToDevice(0, 0, "", 0).entryBytes(),
              (std::array<std::uint8_t, 8>{12, 30, 0, 0, 12, 30, 0, 0}));
}

// With year 2025 and offset -5, 13:00 GMT comes back as 8:00 AM local, and converting the result
// again gives the same stored entry.
TEST(ExceptionConversionTest, StoredFieldsComeBackAsLocalTimesOfTheGivenYear)
{
    const ExceptionInterval christmas{12, 24, 13, 0, 12, 26, 23, 0, "Christmas"};
    const std::optional<LocalExceptionInterval> local = exceptionFromDevice(christmas, 2025, -5);
    ASSERT_TRUE(local);
    EXPECT_EQ(formatStoredDateTime(local->start), "12/24/2025 8:00:00 AM");
    EXPECT_EQ(formatStoredDateTime(local->end), "12/26/2025 6:00:00 PM");
    EXPECT_EQ(local->description, "Christmas");
    EXPECT_EQ(exceptionToDevice(local->start, local->end, local->description, -5), christmas);
}

// 29 February is a date only in a leap year; month 13 and end hour 24 are never dates.
TEST(ExceptionConversionTest, NumbersThatAreNoDateGiveNothing)
{
    const struct {
        const char* name;
        ExceptionInterval stored;
        int year;
        bool valid;
    } cases[] = {
        {"29 February of a leap year", {2, 29, 10, 0, 3, 1, 10, 0, ""}, 2024, true},
        {"29 February of another year", {2, 29, 10, 0, 3, 1, 10, 0, ""}, 2025, false},
        {"month 13", {13, 1, 0, 0, 1, 1, 0, 0, ""}, 2025, false},
        {"end hour 24", {1, 1, 0, 0, 1, 1, 24, 0, ""}, 2025, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exceptionFromDevice(c.stored, c.year, 0).has_value(), c.valid) << c.name;
}

// The text is Exception, then the eight entry numbers in stored order, then the description, with
// two spaces on each side of the numbers.
TEST(ExceptionConversionTest, DebugTextOfTheEngineeringPanel)
{
    EXPECT_EQ(exceptionDebugText({12, 24, 13, 0, 12, 26, 23, 0, "Christmas"}),
              "Exception  12 24 13 0 12 26 23 0  Christmas");
}

}  // namespace
}  // namespace kilvar::test
