/*
 * Tests the simulated logger in two parts. First it covers the fault script parser and the fault
 * list it feeds. Then, through a DeviceConnection on SimLoggerFixture, it covers how the flash
 * image file grows, shrinks and is read in place, and what the command counters record. A block
 * spans 64 pages of four 512-byte sectors, which is 128 KiB.
 */
#include "sim/logger/FaultScript.h"

#include "tests/device/SimFixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kilvar::test {
namespace {

// Statements end at ';' or a newline, '#' starts a comment that runs to the end of the line, and
// blank lines are skipped. Addresses are block/page/sector, and numbers may be hex, so 0x2 is
// sector 2 and 0x10 is block 16. xN sets how many times a fault fires, and flagged with no count
// stays at always. erase-fails and write-fails take an error code after their address.
TEST(FaultScriptTest, ReadsStatementsCommentsAndRepeats)
{
    std::vector<sim::Fault> faults;
    ASSERT_TRUE(
        sim::parseFaultScript("busy x3; flagged 1/0/0x2 # a bad sector\n"
                              "erase-fails 0x10 7 always\n\n  write-fails 0/59/1 255 x2 ;unplug-after 40",
                              faults)
            .ok());
    ASSERT_EQ(faults.size(), 5u);
    EXPECT_EQ(faults[0].kind, sim::FaultKind::busy);
    EXPECT_FALSE(faults[0].where);
    EXPECT_EQ(faults[0].remaining, 3);
    EXPECT_EQ(faults[1].kind, sim::FaultKind::flagged);
    EXPECT_EQ(faults[1].where, (sim::SectorAddress{1, 0, 2}));
    EXPECT_EQ(faults[1].remaining, sim::always);
    EXPECT_EQ(faults[2].where->block, 16);
    EXPECT_EQ(faults[2].code, 7);
    EXPECT_EQ(faults[3].remaining, 2);
    EXPECT_EQ(faults[3].code, 255);
    EXPECT_EQ(faults[4].after, 40);
}

// Each script holds one mistake, such as block 2048, page 64, sector 4, code 256, a count of x0,
// or a bare number where xN belongs. "busy; flagged" shows that one bad statement rejects the good
// one too, since the list must stay empty.
TEST(FaultScriptTest, RefusesMistakesWhole)
{
    for (const char* script : {"bogus", "flagged", "flagged 1/2", "flagged 2048/0/0", "flagged 0/64/0",
                               "busy 0/0/4", "erase-fails 3", "write-fails 0/0/0 256", "busy x0", "busy 3",
                               "unplug-after", "short-reply x2 extra", "busy; flagged"}) {
        std::vector<sim::Fault> faults;
        EXPECT_FALSE(sim::parseFaultScript(script, faults).ok()) << script;
        EXPECT_TRUE(faults.empty()) << script;
    }
}

// flagged x2 fires twice on 1/2/3, never on 1/2/2, and then is spent. erase-fails without a count
// fires every time on block 5 and never on block 6.
TEST(FaultScriptTest, FaultsFireOnTheirSectorAndWearOut)
{
    std::vector<sim::Fault> parsed;
    ASSERT_TRUE(sim::parseFaultScript("flagged 1/2/3 x2; erase-fails 5 9", parsed).ok());
    sim::FaultList faults;
    for (const sim::Fault& fault : parsed)
        faults.add(fault);
    EXPECT_FALSE(faults.fire(sim::FaultKind::flagged, sim::SectorAddress{1, 2, 2}));
    EXPECT_TRUE(faults.fire(sim::FaultKind::flagged, sim::SectorAddress{1, 2, 3}));
    EXPECT_TRUE(faults.fire(sim::FaultKind::flagged, sim::SectorAddress{1, 2, 3}));
    EXPECT_FALSE(faults.fire(sim::FaultKind::flagged, sim::SectorAddress{1, 2, 3}));
    EXPECT_TRUE(faults.fire(sim::FaultKind::eraseFails, sim::SectorAddress{5, 0, 0}));
    EXPECT_TRUE(faults.fire(sim::FaultKind::eraseFails, sim::SectorAddress{5, 0, 0}));
    EXPECT_FALSE(faults.fire(sim::FaultKind::eraseFails, sim::SectorAddress{6, 0, 0}));
}

class FlashImageTest : public SimLoggerFixture {};

TEST_F(FlashImageTest, ShortImageGrowsWithErasedBytesAndShrinksWhenItsLastBlockIsErased)
{
    openConnection();
    EXPECT_EQ(imageSize(), 0u);
    const Bytes data(512, 0x11);
    ASSERT_EQ(connection.writePage(2, 3, 1, data), result::success);
    // Block 2, page 3, sector 1 is sector (2*64+3)*4+1 = 525, so the file ends after 526 sectors:
    // 526*512 = 269312 bytes.
    const std::uintmax_t end = ((2 * 64 + 3) * 4 + 1 + 1) * 512;
    EXPECT_EQ(imageSize(), end);
    EXPECT_EQ(imageSector(2, 3, 1), data);
    // The gap before the write is erased flash, not zeros.
    EXPECT_EQ(imageSector(0, 0, 0), Bytes(512, 0xFF));
    EXPECT_EQ(imageSector(2, 3, 0), Bytes(512, 0xFF));

    ASSERT_EQ(connection.eraseBlock(1), result::success);
    // Erasing block 1, which lies inside the file, leaves the size as it was.
    EXPECT_EQ(imageSize(), end);
    ASSERT_EQ(connection.eraseBlock(2), result::success);
    // Erasing block 2, the last block in the file, trims the file to the end of block 1: 2 * 128
    // KiB.
    EXPECT_EQ(imageSize(), 2u * 128 * 1024);
    Sector buffer{};
    // Reading past the end of the file returns erased bytes.
    EXPECT_EQ(connection.readPage(2, 3, 1, buffer, readRetries), result::success);
    EXPECT_EQ(toBytes(buffer), Bytes(512, 0xFF));
}

TEST_F(FlashImageTest, AnExistingImageIsReadInPlace)
{
    const Bytes data(512, 0x5A);
    {
        std::ofstream file(image_, std::ios::binary);
        file.seekp(((7 * 64 + 1) * 4 + 2) * 512);
        file.write(reinterpret_cast<const char*>(data.data()), 512);
    }
    // Attached again so the simulator takes up the file just written.
    ASSERT_TRUE(sim().attach(image_).ok());
    openConnection();
    Sector buffer{};
    EXPECT_EQ(connection.readPage(7, 1, 2, buffer, readRetries), result::success);
    EXPECT_EQ(toBytes(buffer), data);
    EXPECT_EQ(sim().sector({7, 1, 2}).value(), buffer);
}

// A walk in order has the pages of the image ahead of it mapped early; what another process writes
// into the file there afterwards is what the logger reads.
TEST_F(FlashImageTest, AWalkReadsWhatAnotherProcessWroteAheadOfIt)
{
    const auto offsetOf = [](int block, int page, int sector) {
        return static_cast<off_t>(((block * 64 + page) * 4 + sector) * 512);
    };
    {
        std::ofstream file(image_, std::ios::binary);
        // Eight blocks of 0x11, so every read below starts from known content.
        const Bytes written(8u * 128 * 1024, 0x11);
        file.write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    }
    ASSERT_TRUE(sim().attach(image_).ok());
    openConnection();
    Sector buffer{};
    // Sectors 0 to 63 are pages 0 to 15 of block 1, read in order.
    for (int sector = 0; sector < 64; ++sector) {
        ASSERT_EQ(connection.readPage(1, static_cast<std::uint8_t>(sector / 4), static_cast<std::uint8_t>(sector % 4),
                                      buffer, readRetries),
                  result::success);
        ASSERT_EQ(toBytes(buffer), Bytes(512, 0x11)) << "sector " << sector;
    }

    const Bytes inPlace(512, 0x5A);
    // The child writes through its own descriptor: one sector ahead of the walk in block 1 page
    // 40, and one in block 3. It leaves with _exit, so the exit handlers it inherited from the
    // parent do not run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(image_.c_str(), O_WRONLY);
        const bool done = fd >= 0 && ::pwrite(fd, inPlace.data(), 512, offsetOf(1, 40, 2)) == 512 &&
                          ::pwrite(fd, inPlace.data(), 512, offsetOf(3, 0, 0)) == 512;
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 0 means both pwrite calls wrote all 512 bytes.
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The sector beside the rewritten one still holds 0x11, so only the sectors the child wrote
    // have changed.
    EXPECT_EQ(connection.readPage(1, 40, 1, buffer, readRetries), result::success);
    EXPECT_EQ(toBytes(buffer), Bytes(512, 0x11));
    EXPECT_EQ(connection.readPage(1, 40, 2, buffer, readRetries), result::success);
    EXPECT_EQ(toBytes(buffer), inPlace);
    EXPECT_EQ(connection.readPage(3, 0, 0, buffer, readRetries), result::success);
    EXPECT_EQ(toBytes(buffer), inPlace);
}

TEST_F(FlashImageTest, CountersTellOpcodesApart)
{
    // openConnection clears the records, so the counts cover only the four calls below.
    openConnection();
    Sector buffer{};
    std::array<std::uint8_t, 64> reply{};
    ASSERT_EQ(connection.readPageOnce(0, 0, 0, buffer), result::success);
    ASSERT_EQ(connection.readPageOnce(0, 0, 1, buffer), result::success);
    ASSERT_EQ(connection.eraseBlock(9), result::success);
    ASSERT_EQ(connection.queryDevice(reply), result::success);
    const sim::SimCounters counters = sim().counters();
    // Each of the four calls sends one command, counted by its opcode. None of them sends 0x35.
    EXPECT_EQ(counters.commandsWith(0x30), 2);
    EXPECT_EQ(counters.commandsWith(0x27), 1);
    EXPECT_EQ(counters.commandsWith(0x80), 1);
    EXPECT_EQ(counters.commandsWith(0x35), 0);
    // There is one bulk write per command. Each read takes two bulk reads, and the erase and the
    // query take one each: 2 * 2 + 1 + 1 = 6.
    EXPECT_EQ(counters.bulkWrites, 4);
    EXPECT_EQ(counters.bulkReads, 2 * 2 + 1 + 1);
}

}  // namespace
}  // namespace kilvar::test
