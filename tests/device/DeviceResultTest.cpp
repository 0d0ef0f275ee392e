/*
 * Checks the message deviceResultText gives for a DeviceResult, and whether loggerStoppedAnswering
 * reports it. Both depend on the pair of result code and operation, not on the code alone. Each
 * TextCase carries one pair with its expected flag and text, and the single parameterised test
 * compares both. The suite names each generated test after the case's name. The table covers the
 * named result codes, a positive code outside them that is shown as a logger error byte in hex,
 * and a negative one that is shown in decimal as unknown.
 */
#include "device/DeviceResult.h"
#include "device/DeviceConnection.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kilvar::test {
namespace {

// One row of the table: name labels the generated test, result is the code and operation under
// test, and stoppedAnswering and text are what that pair must give.
struct TextCase {
    const char* name;
    DeviceResult result;
    bool stoppedAnswering;
    std::string text;
};

// GoogleTest calls this to print a parameter in test listings and failure output; printing only
// the name means DeviceResult needs no printer of its own.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeviceResultTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DeviceResultTextTest, SaysWhatHappenedForTheOperation)
{
    const TextCase& c = GetParam();
    // The same code gives another text with another operation: commandNotSent reads as a command
    // the logger did not take for readSector, but as nothing to write for writeRecords.
    EXPECT_EQ(deviceResultText(c.result), c.text);
    // The flag also follows the operation: commandNotSent expects true with readSector and
    // readRecords but false with writeRecords.
    EXPECT_EQ(c.result.loggerStoppedAnswering(), c.stoppedAnswering);
}

using Op = DeviceOperation;
// Every case that expects stoppedAnswering ends with this sentence, except NotConnected, which
// asks for the logger to be plugged in instead.
const std::string checkCable = "check the USB cable, plug the logger in again and retry.";

// The same code means different things for a read, a write and the record operations.
INSTANTIATE_TEST_SUITE_P(
    Codes, DeviceResultTextTest,
    ::testing::Values(
        TextCase{"Success", {result::success, Op::readSector}, false, "The logger did what was asked."},
        TextCase{"CommandNotSent",
                 {result::commandNotSent, Op::readSector},
                 true,
                 "The logger did not take the command: " + checkCable},
        TextCase{"RecordSectorUnread",
                 {result::commandNotSent, Op::readRecords},
                 true,
                 "A sector of the logger's records could not be read: " + checkCable},
        TextCase{"NothingToWrite",
                 {result::commandNotSent, Op::writeRecords},
                 false,
                 "There was nothing to write, or the place to write it lies outside the logger's memory. "
                 "Nothing was written."},
        TextCase{"ReadReplyMissing",
                 {result::replyNotReceived, Op::readSector},
                 true,
                 "The logger's answer did not arrive: " + checkCable},
        TextCase{"WriteDataNotTaken",
                 {result::replyNotReceived, Op::writeSector},
                 true,
                 "The logger did not take the data to write: " + checkCable},
        TextCase{"ReadDataShort",
                 {result::dataNotReceived, Op::readSector},
                 true,
                 "The data of the sector did not arrive whole: " + checkCable},
        TextCase{"WriteReplyMissing",
                 {result::dataNotReceived, Op::writeSector},
                 true,
                 "The logger's answer to the write did not arrive: " + checkCable},
        TextCase{"RecordSectorUnwritten",
                 {result::dataNotReceived, Op::writeRecords},
                 true,
                 "A sector could not be written to the logger: " + checkCable},
        TextCase{"Flagged",
                 {result::sectorFlagged, Op::readSector},
                 false,
                 "The logger marked the sector as bad; its data may be incomplete."},
        TextCase{"DataNotGood",
                 {result::dataNotGood, Op::readSector},
                 false,
                 "The logger could not read the sector's data from its memory: try again; if it stays, the "
                 "logger needs service."},
        TextCase{"Busy",
                 {result::busy, Op::readSector},
                 false,
                 "The logger stayed busy and did not answer: wait a moment and try again."},
        TextCase{"NotConnected",
                 {result::notConnected, Op::command},
                 true,
                 "The logger is not connected: plug it in and try again."},
        TextCase{"TooLong",
                 {result::dataTooLong, Op::writeSector},
                 false,
                 "The data is longer than a sector of 512 bytes; nothing was written."},
        TextCase{"LoggerErrorByte",
                 {0x2A, Op::command},
                 false,
                 "The logger reported error 0x2A and did not finish the write or erase: try again; if the "
                 "error stays, the logger's memory may be worn and the logger needs service."},
        TextCase{"Unknown",
                 {-7, Op::readSector},
                 false,
                 "The logger gave an unknown result (-7): try reading again."}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kilvar::test
