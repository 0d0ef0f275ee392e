/*
 * Checks runTemplate, which carries out the ticked template steps through a TemplateOperations in
 * a fixed order, writes one time-stamped line per step to a TemplateLog and ends with one message
 * shown to the user. FakeOperations stands in for the page: it records each step and message in
 * order and checks each step against the fixture's templateRunning flag. FixedClock pins the time,
 * so whole log files can be compared byte for byte against lines built from stamp. Parameterised
 * suites cover the abort of each failing step and the 32-bit range of incrementSerialNumber. The
 * last test exercises TemplateLog on its own.
 */
#include "device/ManufacturingTemplate.h"

#include "device/TemplateLog.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kilvar::test {
namespace {

// now() returns whatever value holds. The default, 15 March 2013 at 08:05:00, is what stamp spells
// out, and tests set value to nullopt to get a clock with no date.
class FixedClock final : public Clock {
public:
    std::optional<DateTime> now() const override { return value; }
    std::optional<DateTime> value = encodeDateTime(2013, 3, 15, 8, 5, 0);
};

// The page's side of a run: which steps ran, what they answered, what was shown.
class FakeOperations final : public TemplateOperations {
public:
    // Each step records its name and answers the matching flag below, so a test makes one step
    // fail by clearing its flag.
    bool resetDevice() override { return ran("reset", resetSucceeds); }
    bool initDevice() override { return ran("init", initSucceeds); }
    bool setDefaultCar() override { return ran("car", carSucceeds); }
    bool saveSettings() override { return ran("save", saveSucceeds); }

    std::string serialNumberText() const override { return serial; }
    std::string serialIncrementText() const override { return increment; }
    // Writing the box is recorded as a "serial" step. The steps list therefore shows both the new
    // number going in and, after an abort, the old one being put back.
    void setSerialNumberText(const std::string& text) override
    {
        serial = text;
        steps.push_back("serial");
    }

    void information(std::string_view text) override
    {
        messages.push_back("information: " + std::string(text));
    }
    void error(std::string_view text) override { messages.push_back("error: " + std::string(text)); }

    bool resetSucceeds = true;
    bool initSucceeds = true;
    bool carSucceeds = true;
    bool saveSucceeds = true;
    std::string serial = "41";
    std::string increment = "1";
    // Points at the fixture's templateRunning so ran() can tell whether a run is in progress. Left
    // null, every step fails that check.
    const bool* running = nullptr;
    std::vector<std::string> steps;
    std::vector<std::string> messages;

private:
    bool ran(const char* step, bool succeeds)
    {
        steps.push_back(step);
        EXPECT_TRUE(running != nullptr && *running) << step << " ran outside a template run";
        return succeeds;
    }
};

// Every box ticked. In the tests, TemplateSteps{} stands for no box ticked.
constexpr TemplateSteps allSteps{true, true, true, true, true};
// FixedClock's default time as the log writes it, followed by the three spaces that separate it
// from the message. With no date, a line starts with those spaces alone.
const std::string stamp = "3/15/2013 8:05:00 AM   ";

class ManufacturingTemplateTest : public ::testing::Test {
protected:
    void run(const TemplateSteps& steps) { runTemplate(steps, operations, log, templateRunning); }

    std::string logText() const { return readBytes(log.path()); }

    // The log's lines, each with its time and CR LF.
    static std::string lines(const std::vector<std::string_view>& messages)
    {
        std::string text;
        for (const std::string_view message : messages)
            text += stamp + std::string(message) + "\r\n";
        return text;
    }

    TempFolder folder;
    FixedClock clock;
    // folder and clock are declared above log, so both are constructed before log is built from
    // them.
    TemplateLog log{folder / "KilvarLog.log", clock};
    bool templateRunning = false;
    // Built in a lambda so that the object held here already points at this fixture's flag.
    FakeOperations operations = [this] {
        FakeOperations fake;
        fake.running = &templateRunning;
        return fake;
    }();
};

TEST_F(ManufacturingTemplateTest, WithNoBoxTickedItOnlyShowsAndLogsTheEnd)
{
    // The old contents must be gone after the run, because each run starts the log afresh.
    writeBytes(log.path(), "an earlier run\r\n");
    run(TemplateSteps{});
    EXPECT_TRUE(operations.steps.empty());
    EXPECT_EQ(
        operations.messages,
        std::vector<std::string>{"information: Template has been run. See log file for more information."});
    EXPECT_EQ(logText(), lines({templateText::finished}));
    EXPECT_FALSE(templateRunning);
}

TEST_F(ManufacturingTemplateTest, StepsRunInTheTemplateOrderWithTheSerialNumberBeforeTheCar)
{
    run(allSteps);
    // The serial box is written between init and car. Its line shows 41 plus the increment 1,
    // which is 42.
    EXPECT_EQ(operations.steps, (std::vector<std::string>{"reset", "init", "serial", "car", "save"}));
    EXPECT_EQ(logText(),
              lines({templateText::resetDone, templateText::initDone, "Serial Number (42) was setup.",
                     templateText::carDone, templateText::saveDone, templateText::finished}));
    EXPECT_FALSE(templateRunning);
}

TEST_F(ManufacturingTemplateTest, EachRunAddsTheIncrementToTheSerialBoxAndStartsTheLogAfresh)
{
    TemplateSteps steps;
    steps.addToSerialNumber = true;
    run(steps);
    EXPECT_EQ(operations.serial, "42");
    EXPECT_EQ(logText(), lines({"Serial Number (42) was setup.", templateText::finished}));
    // The box now holds 42, so the second run sets 43, and the log again holds only this run's two
    // lines.
    run(steps);
    EXPECT_EQ(operations.serial, "43");
    EXPECT_EQ(logText(), lines({"Serial Number (43) was setup.", templateText::finished}));
}

struct AbortCase {
    const char* name;
    // Pointer to the success flag that this case clears.
    bool FakeOperations::*failing;
    std::vector<std::string> stepsRun;
    std::string_view message;
    // Lines logged before the failure message.
    std::vector<std::string_view> logged;
    std::vector<std::string_view> loggedAfter;  // after the abort message
};

class TemplateAbortTest : public ManufacturingTemplateTest,
                          public ::testing::WithParamInterface<AbortCase> {};

// A serial number set up before the failure was not given to a logger: the box goes back, so that
// the next run gives the same number to the next logger.
TEST_P(TemplateAbortTest, AFailingStepStopsTheRunWithItsMessageAndKeepsTheSerialNumber)
{
    const AbortCase& c = GetParam();
    // Clears the chosen flag, so that step answers failure.
    operations.*c.failing = false;
    run(allSteps);
    EXPECT_EQ(operations.steps, c.stepsRun);
    EXPECT_EQ(operations.messages, std::vector<std::string>{"error: " + std::string(c.message)});
    // Expected log: the lines before the failure, then the failure message itself, then any lines
    // after it.
    std::vector<std::string_view> logged = c.logged;
    logged.push_back(c.message);
    logged.insert(logged.end(), c.loggedAfter.begin(), c.loggedAfter.end());
    EXPECT_EQ(logText(), lines(logged));
    // In the Car and Save cases the box was set to 42, then a second "serial" step put 41 back.
    EXPECT_EQ(operations.serial, "41");
    EXPECT_FALSE(templateRunning);
}

const std::string_view notGiven = "Serial Number (42) was not given to this logger, as its settings were not "
                                  "saved: the next run sets it up again.";

// Reset fails before anything is logged, and Init fails after reset's line. Car and Save fail
// after the serial number was set, so they also write 41 back and log notGiven after the failure
// message.
INSTANTIATE_TEST_SUITE_P(
    Aborts, TemplateAbortTest,
    ::testing::Values(
        AbortCase{"Reset", &FakeOperations::resetSucceeds, {"reset"}, templateText::resetFailed, {}, {}},
        AbortCase{"Init",
                  &FakeOperations::initSucceeds,
                  {"reset", "init"},
                  templateText::initFailed,
                  {templateText::resetDone},
                  {}},
        AbortCase{"Car",
                  &FakeOperations::carSucceeds,
                  {"reset", "init", "serial", "car", "serial"},
                  templateText::carFailed,
                  {templateText::resetDone, templateText::initDone, "Serial Number (42) was setup."},
                  {notGiven}},
        AbortCase{"Save",
                  &FakeOperations::saveSucceeds,
                  {"reset", "init", "serial", "car", "save", "serial"},
                  templateText::saveFailed,
                  {templateText::resetDone, templateText::initDone, "Serial Number (42) was setup.",
                   templateText::carDone},
                  {notGiven}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SerialCase {
    const char* name;
    const char* serial;
    const char* increment;
    std::optional<std::uint32_t> result;
};

class SerialIncrementTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialIncrementTest, TheNewSerialNumberFitsThirtyTwoBitsOrThereIsNone)
{
    EXPECT_EQ(incrementSerialNumber(GetParam().serial, GetParam().increment), GetParam().result);
}

// 4294967294 + 1 reaches 4294967295, the largest 32-bit value. 4294967295 + 1 would need 33 bits,
// and an increment of 4294967296 is already past 32 bits, so both give none. 2147483647 + 1 =
// 2147483648 is accepted, so the range is unsigned. Empty text or text with letters gives none.
INSTANTIATE_TEST_SUITE_P(
    Serials, SerialIncrementTest,
    ::testing::Values(SerialCase{"Plain", "41", "1", 42u}, SerialCase{"ZeroIncrement", "41", "0", 41u},
                      SerialCase{"LargestSerial", "4294967294", "1", 4'294'967'295u},
                      SerialCase{"PastTheLargest", "4294967295", "1", std::nullopt},
                      SerialCase{"IncrementPast32Bits", "1", "4294967296", std::nullopt},
                      SerialCase{"SumPastSigned32BitsStillFits", "2147483647", "1", 2'147'483'648u},
                      SerialCase{"EmptySerial", "", "1", std::nullopt},
                      SerialCase{"LettersInTheIncrement", "41", "x", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The increment fails, so the run stops before save. No step ran, the box keeps 4294967295, and
// the only line logged is the failure message.
TEST_F(ManufacturingTemplateTest, ASerialNumberThatWouldWrapAbortsAndKeepsTheBox)
{
    operations.serial = "4294967295";
    TemplateSteps steps;
    steps.addToSerialNumber = true;
    steps.saveSettings = true;
    run(steps);
    EXPECT_EQ(operations.serial, "4294967295");
    EXPECT_TRUE(operations.steps.empty()) << "nothing saved after the abort";
    EXPECT_EQ(operations.messages,
              std::vector<std::string>{"error: " + std::string(templateText::serialFailed)});
    EXPECT_EQ(logText(), lines({templateText::serialFailed}));
}

// With no date from the clock, the line starts with only the three spaces. The problem is reported
// once, as a second information message after the usual one.
TEST_F(ManufacturingTemplateTest, AClockWithoutADateIsReportedAndTheLineStartsWithoutIt)
{
    clock.value = std::nullopt;
    run(TemplateSteps{});
    EXPECT_EQ(
        operations.messages,
        (std::vector<std::string>{"information: Template has been run. See log file for more information.",
                                  "information: Log Write Error: Unable to format date-time for log "
                                  "messages."}));
    EXPECT_EQ(logText(), "   " + std::string(templateText::finished) + "\r\n");
}

// All five steps still run even though no line reaches the file. The write failure is shown once,
// after the finished message, and names the file's path.
TEST_F(ManufacturingTemplateTest, ALogThatCannotBeWrittenDoesNotStopTheRunAndIsReportedOnce)
{
    TemplateLog missing{folder / "no-such-folder" / "KilvarLog.log", clock};
    runTemplate(allSteps, operations, missing, templateRunning);
    EXPECT_EQ(operations.steps.size(), 5u);
    ASSERT_EQ(operations.messages.size(), 2u);
    EXPECT_EQ(operations.messages[0], "information: " + std::string(templateText::finished));
    EXPECT_EQ(operations.messages[1], "information: Log Write Error: Unable to write to the log file " +
                                          missing.path().string() +
                                          ". Check that the folder exists and can be written.");
}

// At midnight the stamp is the date alone. "Café" is stored one byte per character, with é as
// 0xE9. An empty entry is written as a bare CR LF with no date.
TEST(TemplateLogTest, LinesAreAppendedAsEightBitTextWithTheDateAloneAtMidnight)
{
    TempFolder folder;
    FixedClock clock;
    clock.value = encodeDateTime(2014, 2, 1);
    TemplateLog log{folder / "KilvarLog.log", clock};
    EXPECT_EQ(log.append("Café"), TemplateLog::Entry::written);
    EXPECT_EQ(log.append(""), TemplateLog::Entry::written);
    EXPECT_EQ(readBytes(log.path()), "2/1/2014   Caf\xE9\r\n\r\n");
    // remove deletes the file, and calling it again once the file is gone must not fail the test.
    log.remove();
    EXPECT_FALSE(std::filesystem::exists(log.path()));
    log.remove();
}

}  // namespace
}  // namespace kilvar::test
