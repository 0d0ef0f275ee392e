/*
 * Tests the conversion between the manufacturing panel's text boxes and the BasicSettings record.
 * manufacturingTexts turns a record into box texts. manufacturingRecord parses texts back, with a
 * GMT offset, into either settings or an error naming the rejected box. A box takes a whole number
 * within the width of its field, and boxes that fix the record's layout accept only the values
 * that layout allows.
 */
#include "device/ManufacturingSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace kilvar::test {
namespace {

using F = ManufacturingField;

TEST(ManufacturingSettingsTest, TheDefaultBoxesGiveTheManufacturingDefaults)
{
    // Default-constructed texts hold the default box contents, which parse at offset -8 to exactly
    // the manufacturing defaults.
    const ManufacturingRecord record = manufacturingRecord(ManufacturingTexts{}, -8);
    ASSERT_TRUE(record.settings) << record.error;
    EXPECT_EQ(*record.settings, BasicSettings::manufacturingDefaults());
}

TEST(ManufacturingSettingsTest, ARecordWrittenAfterAReadKeepsEveryFieldButTheSchedulesAndPrivacy)
{
    BasicSettings read = BasicSettings::manufacturingDefaults();
    // Values near or at the top of their fields: 32 bits for the serial, 8 bits for the interval,
    // 16 bits for the difference.
    read.serialNumber = 4'000'000'123;
    read.startDataBlock = 2;
    read.logInterval = 255;
    read.fractionalDifferenceToLog = 65535;
    read.voltageThreshold = 3100;
    read.noPersonalLogging = 1;
    read.localSchedule[2] = {1, 9, 0, 17, 0};
    read.setMode(false, true);

    // The read record goes through the boxes as text and comes back parsed with offset 3.
    const ManufacturingRecord record = manufacturingRecord(manufacturingTexts(read), 3);
    ASSERT_TRUE(record.settings) << record.error;
    BasicSettings expected = read;
    // The offset comes from the argument, privacy is cleared and the schedule returns to the
    // defaults. Every other field survives the round trip.
    expected.gmtOffset = 3;
    expected.noPersonalLogging = 0;
    expected.localSchedule = BasicSettings::manufacturingDefaults().localSchedule;
    EXPECT_EQ(*record.settings, expected);
}

// All-0xFF bytes show as raw numbers. Start mode and blinking show as 1 because their bits are
// set. The texts parse to no record.
TEST(ManufacturingSettingsTest, AnErasedBlockShowsAsItIsRead)
{
    std::array<std::uint8_t, BasicSettings::size> erased{};
    erased.fill(0xFF);
    const ManufacturingTexts texts = manufacturingTexts(BasicSettings::fromBytes(erased));
    EXPECT_EQ(texts[F::validityFlag], "255");
    EXPECT_EQ(texts[F::serialNumber], "4294967295");
    EXPECT_EQ(texts[F::startMode], "1");
    EXPECT_EQ(texts[F::blinking], "1");
    EXPECT_EQ(texts[F::startDataBlock], "65535");
    EXPECT_EQ(texts[F::carsPage], "255");
    EXPECT_FALSE(manufacturingRecord(texts, -8).settings) << "and is not written back";
}

struct ModeCase {
    const char* name;
    const char* startMode;
    const char* blinking;
    std::uint8_t modeFlags;
};

// startMode adds 0x70 and blinking adds 0x80 to modeFlags, which is byte 21 of the stored record.
// Any nonzero digit counts as on.
class ModeFlagsTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeFlagsTest, StartModeAndBlinkingMakeTheModeByte)
{
    ManufacturingTexts texts;
    texts[F::startMode] = GetParam().startMode;
    texts[F::blinking] = GetParam().blinking;
    const ManufacturingRecord record = manufacturingRecord(texts, -8);
    ASSERT_TRUE(record.settings) << record.error;
    EXPECT_EQ(record.settings->modeFlags, GetParam().modeFlags);
    EXPECT_EQ(record.settings->toBytes()[21], GetParam().modeFlags);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeFlagsTest,
                         ::testing::Values(ModeCase{"WorkBlinking", "1", "1", 0xF0},
                                           ModeCase{"PersonalSteady", "0", "0", 0x00},
                                           ModeCase{"WorkSteady", "1", "0", 0x70},
                                           ModeCase{"PersonalBlinking", "0", "1", 0x80},
                                           ModeCase{"AnyNonZeroIsOn", "7", "9", 0xF0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case changes one box from its default, so the error comes from that box alone. The message
// quotes the text in single quotes and the box label in double quotes.
struct RejectedCase {
    const char* name;
    F field;
    const char* text;
    const char* error;
};

class RejectedBoxTest : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedBoxTest, ABoxWithoutAFittingNumberStopsTheRecord)
{
    ManufacturingTexts texts;
    texts[GetParam().field] = GetParam().text;
    const ManufacturingRecord record = manufacturingRecord(texts, -8);
    EXPECT_FALSE(record.settings);
    EXPECT_EQ(record.error, GetParam().error);
}

// The width of a field sets its range: 4294967295 for 32 bits, 65535 for 16 and 255 for 8. Start
// mode takes one digit from 0 to 9, and blanks alone are no number. Layout boxes accept only fixed
// values: validity 165, start block 1 to 2047, exceptions page 58 and schedule offset 26.
INSTANTIATE_TEST_SUITE_P(
    Boxes, RejectedBoxTest,
    ::testing::Values(
        RejectedCase{
            "EmptySerial", F::serialNumber, "",
            "'' is not a valid value for \"Serial Number\": enter a whole number from 0 to 4294967295."},
        RejectedCase{
            "SerialPast32Bits", F::serialNumber, "4294967296",
            "'4294967296' is not a valid value for \"Serial Number\": enter a whole number from 0 to "
            "4294967295."},
        RejectedCase{
            "IntervalPast8Bits", F::logInterval, "256",
            "'256' is not a valid value for \"Log at interval secconds\": enter a whole number from 0 "
            "to 255."},
        RejectedCase{"VoltagePast16Bits", F::voltageThreshold, "65536",
                     "'65536' is not a valid value for \"Voltage Threshold\": enter a whole number from 0 to "
                     "65535."},
        RejectedCase{
            "Letters", F::minSpeedToLog, "5a",
            "'5a' is not a valid value for \"Minimum Speed to Log(miles/hour)\": enter a whole number "
            "from 0 to 255."},
        RejectedCase{
            "Negative", F::inactivityBeforeHibernate, "-1",
            "'-1' is not a valid value for \"Inactivity Before Hibernate\": enter a whole number from 0 "
            "to 65535."},
        RejectedCase{
            "BlanksOnly", F::startMode, "  ",
            "'  ' is not a valid value for \"Start Mode (pers=0,  work=1)\": enter a whole number from "
            "0 to 9."},
        // What an erased logger's settings show would be no logger's record.
        RejectedCase{"ErasedValidityFlag", F::validityFlag, "255",
                     "'255' is not a valid value for \"Validity Flag (0xA5)\": a settings record is valid "
                     "only with 165."},
        RejectedCase{"ErasedStartBlock", F::startDataBlock, "65535",
                     "'65535' is not a valid value for \"Start Data Storage Block\": the log starts in a "
                     "block from 1 to 2047."},
        RejectedCase{"StartBlockZero", F::startDataBlock, "0",
                     "'0' is not a valid value for \"Start Data Storage Block\": the log starts in a block "
                     "from 1 to 2047."},
        RejectedCase{"ErasedExceptionsPage", F::exceptionsPage, "255",
                     "'255' is not a valid value for \"Exceptions Page (Block 0)\": the logger keeps its "
                     "exception days on page 58."},
        RejectedCase{"OtherCarsPage", F::carsPage, "60",
                     "'60' is not a valid value for \"Cars Page (Block 0)\": the logger keeps its cars from "
                     "page 59 on."},
        RejectedCase{"ErasedScheduleOffset", F::scheduleOffset, "65535",
                     "'65535' is not a valid value for \"Schedule Offset (Block 0, Page 0)\": the work "
                     "schedule starts at byte 26 of the record."}),
    [](const auto& info) { return std::string(info.param.name); });

// boxNumber takes a text and the largest allowed value. Blanks around the digits and leading zeros
// pass. A blank between digits, a sign, or a number past the 32-bit limit gives nullopt.
TEST(ManufacturingSettingsTest, BoxNumbersAllowBlanksAroundTheDigitsOnly)
{
    EXPECT_EQ(boxNumber(" 42 ", 255), 42u);
    EXPECT_EQ(boxNumber("0255", 255), 255u);
    EXPECT_EQ(boxNumber("99999999999999999999999", 0xFFFFFFFF), std::nullopt);
    EXPECT_EQ(boxNumber("4 2", 255), std::nullopt);
    EXPECT_EQ(boxNumber("+4", 255), std::nullopt);
}

}  // namespace
}  // namespace kilvar::test
