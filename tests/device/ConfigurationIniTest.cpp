/*
 * Tests the text form of a Configuration. configurationToIni writes the cars, work week, exception
 * days and logger options as INI sections, and configurationFromIni or configurationFromFileText
 * read such text back. Reading collects errors, which withhold the configuration, and warnings,
 * which do not. Input that is not a configuration at all gets a notConfiguration message instead.
 * sample() and sampleText are the same data in both forms. The parameterized fault test edits
 * sampleText one substring at a time and expects either the named errors or, for an accepted edit,
 * a byte-identical round trip.
 */
#include "device/ConfigurationIni.h"

#include <gtest/gtest.h>

namespace kilvar::test {
namespace {

// Two cars with the first selected, two changed work days, and two exception days: one with a time
// of day, one from midnight to midnight, so both date forms appear in the text.
Configuration sample()
{
    Configuration configuration;
    configuration.cars = {Car{7, "ŠKODA", "OCTAVIA COMBI", "TMBJF41U0X1234567", 80467, 1},
                          Car{2, "FORD", "FOCUS", "", 0, 0}};
    configuration.selectedCar = 0;
    configuration.workWeek[0] = {1, 9, 0, 17, 30};
    configuration.workWeek[6] = {1, 0, 0, 23, 59};
    configuration.exceptionDays = {
        {*encodeDateTime(2013, 12, 24, 8), *encodeDateTime(2013, 12, 26, 18), "Christmas, at home"},
        {*encodeDateTime(2013, 12, 31), *encodeDateTime(2014, 1, 2), ""}};
    configuration.gmtOffset = 3;
    configuration.noPersonalLogging = true;
    return configuration;
}

// Lines end in CRLF, sections are separated by a blank line and values carry no padding. Week days
// not set in sample() show the default off 08:00-17:00. A last car field of 1 is written Km and 0
// Miles, and a midnight time is left out of a date.
const char* const sampleText =
    "[Logger]\r\nTimeZone=3\r\nDontLogPersonalMiles=1\r\n\r\n"
    "[WorkSchedule]\r\nMonday=on 09:00-17:30\r\nTuesday=off 08:00-17:00\r\nWednesday=off 08:00-17:00\r\n"
    "Thursday=off 08:00-17:00\r\nFriday=off 08:00-17:00\r\nSaturday=off 08:00-17:00\r\n"
    "Sunday=on 00:00-23:59\r\n\r\n"
    "[Car1]\r\nId=7\r\nMake=ŠKODA\r\nModel=OCTAVIA COMBI\r\nVIN=TMBJF41U0X1234567\r\nMileage=80467\r\n"
    "Unit=Km\r\n\r\n"
    "[Car2]\r\nId=2\r\nMake=FORD\r\nModel=FOCUS\r\nVIN=\r\nMileage=0\r\nUnit=Miles\r\n\r\n"
    "[ExceptionDay1]\r\nStart=12/24/2013 8:00:00 AM\r\nEnd=12/26/2013 6:00:00 PM\r\n"
    "Description=Christmas, at home\r\n\r\n"
    "[ExceptionDay2]\r\nStart=12/31/2013\r\nEnd=1/2/2014\r\nDescription=\r\n";

TEST(ConfigurationIniTest, WritesAFileAPersonCanReadAndReadsItBack)
{
    const IniFile ini = configurationToIni(sample());
    // The written text must match sampleText byte for byte, so any change to the format fails here
    // first.
    EXPECT_EQ(ini.text(), sampleText);
    const ConfigurationFromIni read = configurationFromIni(IniFile::parse(ini.text()));
    EXPECT_TRUE(read.errors.empty()) << read.errors.front();
    ASSERT_TRUE(read.configuration);
    EXPECT_EQ(*read.configuration, sample());
}

TEST(ConfigurationIniTest, TheCurrentCarIsWrittenFirst)
{
    Configuration configuration = sample();
    configuration.selectedCar = 1;
    const ConfigurationFromIni read = configurationFromIni(configurationToIni(configuration));
    ASSERT_TRUE(read.configuration);
    // The selected car is written as [Car1], so reading makes it the first car and the selection
    // 0; the text holds no separate selection.
    EXPECT_EQ(read.configuration->cars[0].id, 2);
    EXPECT_EQ(read.configuration->selectedCar, 0);
}

// A FaultCase edits sampleText by replacing the first occurrence of replace with with, and names
// the exact errors expected; an empty errors list means the edited file must be accepted.
struct FaultCase {
    const char* name;
    const char* replace;  // text of the sample file to change
    const char* with;
    std::vector<std::string> errors;
};

// The case's name in test listings.
void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConfigurationIniFaultTest : public ::testing::TestWithParam<FaultCase> {};

// A file with a fault gives no configuration; one without (the boundaries of a range) gives the
// configuration that is written back as the same file.
TEST_P(ConfigurationIniFaultTest, NamesEveryFaultAndGivesAConfigurationOnlyWithoutOne)
{
    const FaultCase& c = GetParam();
    std::string text = sampleText;
    const std::size_t at = text.find(c.replace);
    // Stops a case whose text no longer appears in sampleText, which would otherwise test the
    // unedited file.
    ASSERT_NE(at, std::string::npos) << c.replace;
    text.replace(at, std::string_view(c.replace).size(), c.with);
    const ConfigurationFromIni read = configurationFromIni(IniFile::parse(text));
    EXPECT_EQ(read.errors, c.errors);
    // A configuration comes back exactly when there are no errors.
    ASSERT_EQ(read.configuration.has_value(), c.errors.empty());
    if (read.configuration) {
        // An accepted edit must survive the round trip: writing the result gives the edited text
        // again.
        EXPECT_EQ(configurationToIni(*read.configuration).text(), text);
    }
}

// Only the first occurrence is replaced. Make=FORD, Model=FOCUS and Mileage=0 occur only in
// [Car2], while Id=7 is in [Car1], and TwoCarsOfOneNumber turns Car2's Id=2 into a second 7. The
// ±12 time zones are the accepted ends of the range, and TwoFaults yields a single message even
// though both fields are blank.
INSTANTIATE_TEST_SUITE_P(
    Faults, ConfigurationIniFaultTest,
    ::testing::Values(
        FaultCase{"BlankMake", "Make=FORD", "Make=  ", {"[Car2] Make must have a value"}},
        FaultCase{"NoModel", "Model=FOCUS\r\n", "", {"[Car2] Model must have a value"}},
        FaultCase{"NoMileage", "Mileage=0", "Mileage=", {"[Car2] Mileage must have a value"}},
        FaultCase{"MakeWithUnderscore", "Make=FORD", "Make=FO_RD", {"[Car2] Make must not hold \"_\""}},
        FaultCase{"LongModel",
                  "Model=FOCUS",
                  "Model=ABCDEFGHIJKLMNOPQRSTU",
                  {"[Car2] Model must have at most 20 characters"}},
        FaultCase{"LongVin",
                  "VIN=TMBJF41U0X1234567",
                  "VIN=TMBJF41U0X12345678",
                  {"[Car1] VIN must have at most 17 characters"}},
        FaultCase{"MileageWithLetters",
                  "Mileage=0",
                  "Mileage=12k",
                  {"[Car2] Mileage must be a whole number of up to 7 digits"}},
        FaultCase{"MileageOfEightDigits",
                  "Mileage=0",
                  "Mileage=12345678",
                  {"[Car2] Mileage must be a whole number of up to 7 digits"}},
        FaultCase{"CarNumberAbove255",
                  "Id=7",
                  "Id=256",
                  {"[Car1] Id must be a car number from 1 to 255, written in decimal digits"}},
        FaultCase{"CarNumberZero",
                  "Id=7",
                  "Id=0",
                  {"[Car1] Id must be a car number from 1 to 255, written in decimal digits"}},
        FaultCase{"CarNumberInHexadecimal",
                  "Id=7",
                  "Id=0x10",
                  {"[Car1] Id must be a car number from 1 to 255, written in decimal digits"}},
        FaultCase{"CarNumberWithASign",
                  "Id=7",
                  "Id=+7",
                  {"[Car1] Id must be a car number from 1 to 255, written in decimal digits"}},
        FaultCase{"TwoCarsOfOneNumber",
                  "Id=2",
                  "Id=7",
                  {"[Car2] Id 7 is the Id of [Car1] already: each car needs a number of its own"}},
        FaultCase{"MakeOutsideWindows1252",
                  "Make=FORD",
                  "Make=ŁADA丰",
                  {"[Car2] Make holds \"Ł\" (U+0141), a character the logger cannot store"}},
        FaultCase{"ModelWithATab",
                  "Model=FOCUS",
                  "Model=FO\tCUS",
                  {"[Car2] Model holds a control character (U+0009), which the logger cannot store"}},
        FaultCase{"DescriptionWithAnEmoji",
                  "Description=Christmas, at home",
                  "Description=Christmas 🎄",
                  {"[ExceptionDay1] Description holds \"🎄\" (U+1F384), a character the logger cannot store"}},
        FaultCase{"UnknownUnit", "Unit=Miles", "Unit=Leagues", {"[Car2] Unit must be Miles or Km"}},
        FaultCase{"MistypedKey", "VIN=\r\n", "Vim=\r\n", {"[Car2] unknown key Vim"}},
        FaultCase{"GapInTheNumbering",
                  "[Car2]",
                  "[Car3]",
                  {"[Car2] is missing: Car sections are numbered 1, 2, 3 ... without gaps"}},
        FaultCase{
            "UnknownSection", "[Car2]", "[Truck2]", {"[Truck2] is not a section of a logger configuration"}},
        FaultCase{"TimeZonePlus13",
                  "TimeZone=3",
                  "TimeZone=13",
                  {"[Logger] TimeZone must be a whole number from -12 to 12"}},
        FaultCase{"TimeZoneMinus12IsTaken", "TimeZone=3", "TimeZone=-12", {}},
        FaultCase{"TimeZoneMinus13",
                  "TimeZone=3",
                  "TimeZone=-13",
                  {"[Logger] TimeZone must be a whole number from -12 to 12"}},
        FaultCase{"TimeZonePlus12IsTaken", "TimeZone=3", "TimeZone=12", {}},
        FaultCase{"MissingDay", "Tuesday=off 08:00-17:00\r\n", "", {"[WorkSchedule] Tuesday is missing"}},
        FaultCase{
            "BadHours",
            "Monday=on 09:00-17:30",
            "Monday=on 9-17",
            {"[WorkSchedule] Monday must read \"on\" or \"off\" and the hours, as in \"on 09:00-17:00\""}},
        FaultCase{
            "HourOfTwentyFour",
            "Monday=on 09:00-17:30",
            "Monday=on 09:00-24:00",
            {"[WorkSchedule] Monday must read \"on\" or \"off\" and the hours, as in \"on 09:00-17:00\""}},
        FaultCase{"BadDate",
                  "End=1/2/2014",
                  "End=2014-01-02",
                  {"[ExceptionDay2] End must be a date and time such as 12/24/2013 8:00:00 AM"}},
        FaultCase{"LongDescription",
                  "Description=Christmas, at home",
                  "Description=Christmas holidays at home!",
                  {"[ExceptionDay1] Description must have at most 24 characters"}},
        FaultCase{
            "TwoFaults", "Make=FORD\r\nModel=FOCUS", "Make=\r\nModel=", {"[Car2] Make must have a value"}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// 66 periods, each one unit long and starting two units after the last. Only the last,
// [ExceptionDay66], has a description.
TEST(ConfigurationIniTest, DescriptionsPastTheSixtyFourthAreNotStored)
{
    Configuration configuration = sample();
    configuration.exceptionDays.clear();
    for (int i = 0; i < 66; ++i) {
        const DateTime start = *encodeDateTime(2013, 1, 1) + 2 * i;
        configuration.exceptionDays.push_back({start, start + 1, i == 65 ? "Last" : ""});
    }
    const ConfigurationFromIni read = configurationFromIni(configurationToIni(configuration));
    EXPECT_TRUE(read.errors.empty());
    // Day 65 also lies past the 64th but has no description, so only day 66 is warned about. The
    // warning is not an error, and all 66 days are kept.
    EXPECT_EQ(read.warnings,
              std::vector<std::string>{"[ExceptionDay66] the logger keeps descriptions for the "
                                       "first 64 exception days only; this one is not stored"});
    ASSERT_TRUE(read.configuration);
    EXPECT_EQ(read.configuration->exceptionDays.size(), 66u);
}

// Makes and models are kept in capitals, as the car editor keeps them, and a make longer than the
// logger's field is said to be cut.
TEST(ConfigurationIniTest, MakesAndModelsAreTakenInCapitalsAndACutIsSaid)
{
    std::string text = sampleText;
    // Gives [Car2] a 21-character make, and a lower-case model that holds ß.
    text.replace(text.find("Make=FORD"), 9, "Make=Ford Motor Company L.");
    text.replace(text.find("Model=FOCUS"), 11, "Model=focus ß");
    const ConfigurationFromIni read = configurationFromIni(IniFile::parse(text));
    ASSERT_TRUE(read.configuration) << read.errors.front();
    // The configuration keeps all 21 upper-cased characters; the cut to 20 is only warned about.
    EXPECT_EQ(read.configuration->cars[1].make, "FORD MOTOR COMPANY L.");
    // ß stays as it is, having no capital in Windows-1252.
    EXPECT_EQ(read.configuration->cars[1].model, "FOCUS ß");
    // The capitalization warnings come first, in field order, then the length warning for the
    // make.
    EXPECT_EQ(read.warnings,
              (std::vector<std::string>{
                  "[Car2] Make Ford Motor Company L. is stored in capitals: FORD MOTOR COMPANY L.",
                  "[Car2] Model focus ß is stored in capitals: FOCUS ß",
                  "[Car2] Make has 21 characters; the logger keeps the first 20: FORD MOTOR COMPANY L"}));
}

TEST(ConfigurationIniTest, AFileThatIsNoConfigurationIsToldWithoutItsContent)
{
    std::string randomBytes;
    // A fixed byte pattern spread over many values, so the test repeats exactly.
    for (int i = 0; i < 4096; ++i)
        randomBytes += static_cast<char>((i * 7919 + 13) % 256);
    const struct {
        const char* name;
        std::string bytes;
        std::string notConfiguration;
    } cases[] = {
        {"random bytes", randomBytes, "it is not a text file"},
        {"a text without sections", "Dear driver,\r\nthe logger is in the glove box.\r\n",
         "it has none of the sections [Logger], [WorkSchedule], [Car1] and [ExceptionDay1]"},
        {"an empty file", "",
         "it has none of the sections [Logger], [WorkSchedule], [Car1] and [ExceptionDay1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigurationFromIni read = configurationFromFileText(c.bytes);
        // The message describes the input without quoting it, and such input yields neither errors
        // nor a configuration.
        EXPECT_EQ(read.notConfiguration, c.notConfiguration);
        EXPECT_TRUE(read.errors.empty());
        EXPECT_FALSE(read.configuration);
    }
    // The sample passes through configurationFromFileText as well.
    EXPECT_TRUE(configurationFromFileText(sampleText).configuration);
}

TEST(ConfigurationIniTest, ARepeatedSectionOrKeyIsNamed)
{
    // Section and key names are matched without regard to case: [car1] repeats [Car1], timezone
    // repeats TimeZone, and the Id=9 under the second [car1] repeats Car1's Id.
    const std::string text = std::string(sampleText) + "[car1]\r\nId=9\r\n[Logger]\r\ntimezone=4\r\n";
    const ConfigurationFromIni read = configurationFromFileText(text);
    // A repeated section is named as written, and a repeated key as written under the section's
    // first spelling; the errors follow the order of the text.
    EXPECT_EQ(read.errors,
              (std::vector<std::string>{
                  "[car1] is written twice: each section and key may be written once",
                  "[Car1] Id is written twice: each section and key may be written once",
                  "[Logger] is written twice: each section and key may be written once",
                  "[Logger] timezone is written twice: each section and key may be written once"}));
    EXPECT_FALSE(read.configuration);
}

// Thousands of sections are read at once and told in a few lines.
TEST(ConfigurationIniTest, ManySectionsAreCountedNotListed)
{
    // Expected text for the unknown-section case, whose first ten sections are listed one by one.
    std::string unknown;
    for (int i = 1; i <= 10; ++i)
        unknown += "[Truck" + std::to_string(i) + "] is not a section of a logger configuration\n";
    const struct {
        const char* name;
        std::string prefix;
        int count;
        std::string errors;
    } cases[] = {
        {"cars", "Car", 9999, "The logger holds at most 128 cars; this list has 9999.\n"},
        {"exception days", "ExceptionDay", 9999,
         "The logger holds at most 256 exception days. Please join or delete some periods.\n"},
        {"unknown", "Truck", 60000,
         unknown + "... and 59990 more sections that are not part of a logger configuration\n"},
    };
    // Each case adds count numbered sections after [Logger]. Too many cars or exception days give
    // one limit message, and 60000 unknown sections give ten lines plus a count of the remaining
    // 59990.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "[Logger]\r\n";
        for (int i = 1; i <= c.count; ++i)
            text += "[" + c.prefix + std::to_string(i) + "]\r\n";
        std::string errors;
        // Errors are joined one per line, so a mismatch prints as a readable block.
        for (const std::string& error : configurationFromFileText(text).errors)
            errors += error + "\n";
        EXPECT_EQ(errors, c.errors);
    }
}

}  // namespace
}  // namespace kilvar::test
