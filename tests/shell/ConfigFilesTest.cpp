/*
 * Checks how the program preferences and the per-device profile are read from and written to INI
 * text with CRLF line ends. Each test writes raw bytes with writeBytes, calls a load or save
 * function, and compares the returned structs, the Status message and the bytes left on disk
 * (readBytes). The fixture gives every test a fresh TempFolder with two paths inside it, so tests
 * share no files. DeviceProfileCars builds its own folder and file instead. Many tests reuse one
 * DeviceProfile or Status across several calls, which also shows what a second load overwrites.
 */
#include "shell/ConfigFiles.h"

#include "common/IniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace kilvar {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// Members are initialised in declaration order, and both paths are built from `folder`, so
// `folder` must stay declared first.
class ConfigFiles : public ::testing::Test {
protected:
    TempFolder folder;
    std::filesystem::path preferences = folder / "kilvar-log.prg";
    // The path comes from the serial "12345". NothingWithoutASerialNumber shows that an empty
    // serial or folder gives an empty path instead.
    std::filesystem::path profile = deviceProfilePath(folder.path(), "12345");
};

// A preference file blown up to more than 1 MiB is not read (it took seconds and most of the memory):
// the defaults are used, the user is told which file, and the save leaves the file alone.
TEST_F(ConfigFiles, FilesLargerThanOneMebibyteAreRefusedAndTheDefaultsUsed)
{
    std::string large = "[MapView]\r\nGMTOffset=11\r\n[Car]\r\nCarCnt=1\r\nCar_0=1. FORD_10_Mile\r\n";
    // The Junk line alone is maxFileSize bytes, so with the header before it the file is certainly
    // over the limit.
    large += "[Junk]\r\n" + std::string(IniFile::maxFileSize, 'x') + "\r\n";
    writeBytes(preferences, large);
    writeBytes(profile, large);

    // Starts as success so that only the loader can have set the message checked next.
    Status problem = Status::success();
    EXPECT_EQ(loadProgramPreferences(preferences, &problem), ProgramPreferences{});
    EXPECT_EQ(problem.message(),
              "The settings file " + preferences.string() +
                  " is larger than 1 MiB and was not read; the default settings are used.");
    DeviceProfile device;
    const Status loaded = loadDeviceProfile(profile, false, device);
    EXPECT_EQ(loaded.message(), "The settings file " + profile.string() +
                                    " is larger than 1 MiB and was not read; the default settings are used.");
    EXPECT_EQ(device, DeviceProfile{});

    // A refused file also blocks the save, with a message that differs only in its ending. The two
    // byte comparisons below prove neither file was touched.
    EXPECT_EQ(saveProgramPreferences(preferences, ProgramPreferences{}, "1.0").message(),
              "The settings file " + preferences.string() +
                  " is larger than 1 MiB and was not read; the settings were not saved.");
    EXPECT_FALSE(saveDeviceProfile(profile, DeviceProfile{}, "1.0"));
    EXPECT_EQ(readBytes(preferences), large);
    EXPECT_EQ(readBytes(profile), large);

    // One of exactly 1 MiB is still read.
    writeBytes(preferences, "[MapView]\r\nGMTOffset=11\r\n" + std::string(IniFile::maxFileSize - 25, ';'));
    // The header is 25 bytes: 11 for "[MapView]\r\n" and 14 for "GMTOffset=11\r\n". With
    // maxFileSize - 25 semicolons the file is exactly maxFileSize, which this assertion confirms
    // before the boundary is tested.
    ASSERT_EQ(std::filesystem::file_size(preferences), IniFile::maxFileSize);
    Status fine = Status::success();
    // The limit is inclusive: the file is read, GMTOffset 11 is taken, and no problem is reported.
    EXPECT_EQ(loadProgramPreferences(preferences, &fine).grid.gmtOffsetGrid, 11);
    EXPECT_TRUE(fine);
}

TEST_F(ConfigFiles, FirstStartWithoutFilesGivesTheDefaults)
{
    // No file exists yet. The defaults checked here are what the later messages call "4 (GMT -8
    // hours)", summary on and detail off.
    const ProgramPreferences loaded = loadProgramPreferences(preferences);
    EXPECT_EQ(loaded.grid.gmtOffsetGrid, 4);
    EXPECT_EQ(loaded.report.gmtOffsetReport, 4);
    EXPECT_TRUE(loaded.report.summaryReport);
    EXPECT_FALSE(loaded.report.detailReport);
    EXPECT_EQ(loaded.report.reportMilesKm, 0);
    EXPECT_FALSE(loaded.report.useMileEstimation);
    EXPECT_FALSE(loaded.noPersonal);
    EXPECT_TRUE(loaded.grid.showPersonal);
    EXPECT_TRUE(loaded.grid.showWork);
    EXPECT_EQ(loaded.window, WindowLayout{});

    DeviceProfile device;
    // Both profiles are sized to 15 rows, so the equality shows that a missing file succeeds and
    // changes nothing, not even the rows.
    device.odometer.resize(15);
    ASSERT_TRUE(loadDeviceProfile(profile, false, device).ok());
    DeviceProfile defaults;
    defaults.odometer.resize(15);
    EXPECT_EQ(device, defaults);
}

TEST_F(ConfigFiles, SecondStartAfterANormalCloseHasBothReportsTicked)
{
    ProgramPreferences closing;
    closing.noPersonal = true;
    closing.grid = {13, false, false};
    closing.report.gmtOffsetReport = 20;
    closing.report.detailReport = false;
    closing.report.reportMilesKm = 1;
    closing.report.useMileEstimation = true;
    // The expected text shows the save takes only noPersonal and the two time zones from
    // `closing`. Personal, Work, Summary and Detail are written as 1, and SI and PrintReport as 0,
    // whatever the struct holds. Sections come out in name order, separated by a blank line, with
    // the version argument as [App] Bld.
    ASSERT_TRUE(saveProgramPreferences(preferences, closing, "7").ok());
    EXPECT_EQ(readBytes(preferences), "[App]\r\nBld=7\r\n\r\n"
                                      "[Car]\r\nPersonal=1\r\n\r\n"
                                      "[MapView]\r\nGMTOffset=13\r\nPersonal=1\r\nWork=1\r\n\r\n"
                                      "[PrintReport]\r\nGMTOffset=20\r\nSummary=1\r\nDetail=1\r\nSI=0\r\n"
                                      "PrintReport=0\r\n");

    const ProgramPreferences started = loadProgramPreferences(preferences);
    EXPECT_TRUE(started.noPersonal);
    // Because of the fixed values written above, the grid's tick boxes come back true and the
    // report's unit and estimation come back off.
    EXPECT_EQ(started.grid, (TripsGridOptions{13, true, true}));
    EXPECT_EQ(started.report.gmtOffsetReport, 20);
    EXPECT_TRUE(started.report.summaryReport);
    EXPECT_TRUE(started.report.detailReport);
    EXPECT_EQ(started.report.reportMilesKm, 0);
    EXPECT_FALSE(started.report.useMileEstimation);
}

TEST_F(ConfigFiles, SavingPreferencesKeepsWhatTheyDoNotKnow)
{
    // Sections and keys the program does not use must survive a save byte for byte.
    writeBytes(preferences, "[Geocoding]\r\nHost=127.0.0.1:8080\r\n[Maps]\r\nHost=http://maps.test\r\n"
                            "[MapView]\r\nGMTOffset=9\r\nZoom=3\r\n");
    ASSERT_TRUE(saveProgramPreferences(preferences, ProgramPreferences{}, "1").ok());
    const std::string text = readBytes(preferences);
    EXPECT_NE(text.find("[Geocoding]\r\nHost=127.0.0.1:8080\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Maps]\r\nHost=http://maps.test\r\n"), std::string::npos) << text;
    // A known key is rewritten where it stands (GMTOffset 9 becomes the default 4). Keys the
    // section lacked are added after the ones already there, here after Zoom.
    EXPECT_NE(text.find("[MapView]\r\nGMTOffset=4\r\nZoom=3\r\nPersonal=1\r\n"), std::string::npos) << text;
}

TEST_F(ConfigFiles, PreferencesThatCannotBeReadAreNotReplaced)
{
    // A directory at the preferences path cannot be read as a file, so the save must fail rather
    // than put a file in its place.
    std::filesystem::create_directories(preferences / "in-the-way");
    EXPECT_FALSE(saveProgramPreferences(preferences, ProgramPreferences{}, "1").ok());
    EXPECT_TRUE(std::filesystem::is_directory(preferences));
}

TEST_F(ConfigFiles, NumbersThatAreNotWholeGiveTheDefault)
{
    // "7.5" is not whole and gives the default 4. "0x0C" is accepted as 12, so a hex prefix is
    // parsed. "yes" for Summary ends up true only because true is also its default.
    writeBytes(preferences, "[MapView]\r\nGMTOffset=7.5\r\nWork=0\r\n[PrintReport]\r\nGMTOffset=0x0C\r\n"
                            "Summary=yes\r\n");
    const ProgramPreferences loaded = loadProgramPreferences(preferences);
    EXPECT_EQ(loaded.grid.gmtOffsetGrid, 4);
    EXPECT_FALSE(loaded.grid.showWork);
    EXPECT_EQ(loaded.report.gmtOffsetReport, 12);
    EXPECT_TRUE(loaded.report.summaryReport);
}

// A value that cannot be right (a time zone outside the list, a unit or a tick box that is neither 0
// nor 1, a word for a number) gives its default, is named once with its file and key, and the next
// save writes the default in its place.
TEST_F(ConfigFiles, ValuesThatCannotBeRightGiveTheirDefaultOneMessageAndAreCorrectedOnSave)
{
    // One invalid value per case: the section, key and value written alone, the default's text as
    // the message shows it, a check of the loaded field, and the line a save must write in its
    // place.
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
        const char* defaultText;
        std::function<bool(const DeviceProfile&)> isDefault;
        const char* saved;
    };
    const DeviceProfile defaults;
    const Case cases[] = {
        {"a time zone far off", "MapView", "GMTOffset", "99999", "4 (GMT -8 hours)",
         [&](const DeviceProfile& p) { return p.grid.gmtOffsetGrid == 4; }, "GMTOffset=4\r\n"},
        {"nothing selected", "MapView", "GMTOffset", "-1", "4 (GMT -8 hours)",
         [&](const DeviceProfile& p) { return p.grid.gmtOffsetGrid == 4; }, "GMTOffset=4\r\n"},
        {"the empty entry", "PrintReport", "GMTOffset", "25", "4 (GMT -8 hours)",
         [&](const DeviceProfile& p) { return p.report.gmtOffsetReport == 4; }, "GMTOffset=4\r\n"},
        {"a unit that is none", "PrintReport", "SI", "7", "0 (miles)",
         [&](const DeviceProfile& p) { return p.report.reportMilesKm == 0; }, "SI=0\r\n"},
        {"a tick box of 2", "MapView", "Work", "2", "1",
         [&](const DeviceProfile& p) { return p.grid.showWork; }, "Work=1\r\n"},
        {"a word", "PrintReport", "Detail", "yes", "0",
         [&](const DeviceProfile& p) { return !p.report.detailReport; }, "Detail=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the file with a single key, so one case cannot affect the next.
        writeBytes(profile, std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        DeviceProfile loaded;
        // The second argument is true here, yet grid and report keys are still read; only cars and
        // Personal are skipped with it (see WithALoggerTheCarsComeFromTheLogger).
        const Status problem = loadDeviceProfile(profile, true, loaded);
        EXPECT_TRUE(c.isDefault(loaded));
        EXPECT_EQ(problem.message(),
                  "Some settings in " + profile.string() +
                      " cannot be right; their defaults are used instead and saved in their "
                      "place:\n[" +
                      c.section + "] " + c.key + "=" + c.value + ": " + c.defaultText);
        ASSERT_TRUE(saveDeviceProfile(profile, loaded, "1").ok());
        const std::string text = readBytes(profile);
        const std::size_t section = text.find(std::string("[") + c.section + "]");
        ASSERT_NE(section, std::string::npos) << text;
        // The search starts at the section header, so a matching line in another section cannot
        // satisfy it.
        EXPECT_NE(text.find(c.saved, section), std::string::npos) << text;
        // Loading the saved file again gives ok, which proves the default really replaced the bad
        // value on disk.
        EXPECT_TRUE(loadDeviceProfile(profile, true, loaded).ok()) << "corrected";
    }
}

// The example from the field: a time zone far off in the program preferences switched the trips
// to UTC for good.
TEST_F(ConfigFiles, AProgramPreferenceOutOfRangeIsNamedOnceWithEveryOther)
{
    // Two bad values in one file, plus a valid GMTOffset=12 that must still be taken.
    writeBytes(preferences,
               "[MapView]\r\nGMTOffset=99999\r\n[PrintReport]\r\nGMTOffset=12\r\nSummary=-3\r\n");
    Status problem = Status::success();
    const ProgramPreferences loaded = loadProgramPreferences(preferences, &problem);
    EXPECT_EQ(loaded.grid.gmtOffsetGrid, 4);
    EXPECT_EQ(loaded.report.gmtOffsetReport, 12);
    EXPECT_TRUE(loaded.report.summaryReport);
    // Both bad values appear in one message, in file order, one per line after the heading.
    // Summary=-3 falls back to its default 1.
    EXPECT_EQ(problem.message(),
              "Some settings in " + preferences.string() +
                  " cannot be right; their defaults are used instead and saved in their place:\n"
                  "[MapView] GMTOffset=99999: 4 (GMT -8 hours)\n[PrintReport] Summary=-3: 1");
    ASSERT_TRUE(saveProgramPreferences(preferences, loaded, "1").ok());
    EXPECT_NE(readBytes(preferences).find("[MapView]\r\nGMTOffset=4\r\n"), std::string::npos);
}

// A file that is no preference file at all gives the defaults without a word about each key, but
// the user learns that the program started with them.
TEST_F(ConfigFiles, AFileThatIsNoSettingsFileGivesTheDefaultsAndSaysSo)
{
    // Unlike bad values, an unreadable file gets one general message and no list of keys.
    const std::string unreadable = " could not be read; the default settings are used.";
    // The literal is split so the hex escape ends after 7f; otherwise the E and F after it would
    // be read as further hex digits. The explicit length keeps the NUL bytes, where a construction
    // from a C string would stop at the first one.
    writeBytes(preferences, std::string("\x7f"
                                        "ELF\x02\x01\x01\0\0GMTOffset=99",
                                        19));
    Status problem = Status::success();
    EXPECT_EQ(loadProgramPreferences(preferences, &problem), ProgramPreferences{});
    EXPECT_EQ(problem.message(), "The settings file " + preferences.string() + unreadable);

    // A directory at the profile path gives the same unreadable message, and the profile stays at
    // its defaults.
    std::filesystem::create_directories(profile / "in-the-way");
    DeviceProfile loaded;
    EXPECT_EQ(loadDeviceProfile(profile, false, loaded).message(),
              "The settings file " + profile.string() + unreadable);
    EXPECT_EQ(loaded, DeviceProfile{});

    // An empty file, or one holding only blank and space lines, gives the defaults with an ok
    // Status. `problem` still holds the earlier message, so ok() also shows the loader resets it.
    for (const char* empty : {"", "\r\n  \r\n"}) {
        writeBytes(preferences, empty);
        EXPECT_TRUE(loadProgramPreferences(preferences, &problem) == ProgramPreferences{} && problem.ok());
    }
}

TEST_F(ConfigFiles, WindowLayoutRoundTrips)
{
    ProgramPreferences closing;
    closing.window.frame = WindowLayout::Frame{40, 30, 1100, 700};
    closing.window.maximized = true;
    closing.window.tripsSplitter = {420, 280};
    closing.window.tripsColumnWidths = {60, 70, 50, 80, 150, 150, 200, 200, 70, 0};
    // Frame, maximised state, splitter sizes and all ten column widths must survive a save and a
    // load unchanged.
    ASSERT_TRUE(saveProgramPreferences(preferences, closing, "1").ok());
    EXPECT_EQ(loadProgramPreferences(preferences).window, closing.window);

    // A list holding anything but a size from 0 to 1,000,000 is dropped whole: the default layout.
    for (const std::string list : {"1,x", "5,-3", "60,1000001", "1000001"}) {
        SCOPED_TRACE(list);
        writeBytes(preferences, "[Window]\r\nLeft=1\r\nTop=2\r\nWidth=0\r\nHeight=5\r\nTripsSplitter=" +
                                    list + "\r\nTripsColumns=" + list + "\r\n");
        const WindowLayout window = loadProgramPreferences(preferences).window;
        EXPECT_EQ(window.tripsSplitter, std::vector<int>{});
        EXPECT_EQ(window.tripsColumnWidths, std::vector<int>{});
        // Equality with WindowLayout{} shows that Left, Top, Width=0 and Height are not taken from
        // this file either.
        EXPECT_EQ(window, WindowLayout{});
    }
    // The bounds are inclusive: 1,000,000 and 0 are both kept.
    writeBytes(preferences, "[Window]\r\nTripsSplitter=1000000,0\r\n");
    EXPECT_EQ(loadProgramPreferences(preferences).window.tripsSplitter, (std::vector<int>{1'000'000, 0}));
}

// Builds a profile from the given rows and resizes the list to 15. Shorter lists are padded with
// empty rows; longer ones are cut.
DeviceProfile profileWithCars(std::vector<OdometerRow> rows)
{
    DeviceProfile device;
    device.odometer = std::move(rows);
    device.odometer.resize(15);
    return device;
}

TEST_F(ConfigFiles, CarRowsUpToTheFirstWithoutACarId)
{
    // A full row, a row with no reading or unit, an empty row, then a row after the gap. The save
    // stops at the empty row, so KIA is never written. VOLVO's missing reading and unit are saved
    // as 0 and Mile, and CarCnt follows the rows it counts.
    DeviceProfile device =
        profileWithCars({{"1. FORD", "48210", "Mile"}, {"2. VOLVO", "", ""}, {}, {"4. KIA", "5", "Km"}});
    device.noPersonal = true;
    device.grid = {12, false, true};
    device.report = {false, true, 1, true, false, true, 14};
    ASSERT_TRUE(saveDeviceProfile(profile, device, "7").ok());
    // The device profile's PrintReport section adds its own Personal, Work and GMTOffset after the
    // four keys the preferences file also has.
    EXPECT_EQ(readBytes(profile),
              "[App]\r\nBld=7\r\n\r\n"
              "[Car]\r\nPersonal=1\r\nCar_0=1. FORD_48210_Mile\r\nCar_1=2. VOLVO_0_Mile\r\n"
              "CarCnt=2\r\n\r\n"
              "[MapView]\r\nGMTOffset=12\r\nPersonal=0\r\nWork=1\r\n\r\n"
              "[PrintReport]\r\nSummary=0\r\nDetail=1\r\nSI=1\r\nPrintReport=1\r\n"
              "Personal=0\r\nWork=1\r\nGMTOffset=14\r\n");

    // Starts with 15 empty rows, so row 2 staying empty confirms that nothing past the gap came
    // back.
    DeviceProfile loaded = profileWithCars({});
    ASSERT_TRUE(loadDeviceProfile(profile, false, loaded).ok());
    EXPECT_TRUE(loaded.noPersonal);
    EXPECT_EQ(loaded.odometer[0], (OdometerRow{"1. FORD", "48210", "Mile"}));
    EXPECT_EQ(loaded.odometer[1], (OdometerRow{"2. VOLVO", "0", "Mile"}));
    EXPECT_EQ(loaded.odometer[2], OdometerRow{});
    EXPECT_EQ(loaded.grid, device.grid);
    // The report's time zone now survives a restart; the trip kinds of the report are not read back.
    EXPECT_EQ(loaded.report, (ReportOptions{false, true, 1, true, true, true, 14}));
}

TEST_F(ConfigFiles, EveryRowWithACarIsWritten)
{
    // All 15 rows have a car ID, so all are written, ending with Car_14 and CarCnt=15.
    const DeviceProfile device = profileWithCars(std::vector<OdometerRow>(15, {"3. FIAT", "9", "Km"}));
    ASSERT_TRUE(saveDeviceProfile(profile, device, "1").ok());
    EXPECT_NE(readBytes(profile).find("Car_14=3. FIAT_9_Km\r\nCarCnt=15\r\n"), std::string::npos);
}

TEST_F(ConfigFiles, CarSectionIsWrittenAnew)
{
    // Old rows beyond the new count, and the old row 0, must both disappear, while an unrelated
    // section is kept.
    writeBytes(profile, "[Car]\r\nCar_0=9. OLD_1_Km\r\nCar_5=6. STALE_2_Mile\r\nCarCnt=6\r\n"
                        "[Extra]\r\nKey=kept\r\n");
    ASSERT_TRUE(saveDeviceProfile(profile, profileWithCars({{"1. FORD", "3", "Mile"}}), "1").ok());
    const std::string text = readBytes(profile);
    EXPECT_EQ(text.find("STALE"), std::string::npos) << text;
    EXPECT_EQ(text.find("OLD"), std::string::npos) << text;
    EXPECT_NE(text.find("[Extra]\r\nKey=kept\r\n"), std::string::npos) << text;
}

// carSection is inserted after the [Car] header. rows are the first rows expected after loading.
// failed is whether the returned Status is an error.
struct CarLoadCase {
    const char* name;
    const char* carSection;
    std::vector<OdometerRow> rows;  // the first rows after loading
    bool failed;
};

// Lets googletest print a case by its name instead of dumping its bytes.
void PrintTo(const CarLoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeviceProfileCars : public ::testing::TestWithParam<CarLoadCase> {};

// The three "earlier" rows show which rows the file overwrote: any row a case stops before keeps
// them.
TEST_P(DeviceProfileCars, LoadedWithoutALogger)
{
    TempFolder folder;
    const auto file = folder / "12345.cfg";
    // [MapView] comes after [Car], so its GMTOffset=11 shows whether loading went on past the car
    // rows.
    writeBytes(file, std::string("[Car]\r\n") + GetParam().carSection + "[MapView]\r\nGMTOffset=11\r\n");
    DeviceProfile loaded =
        profileWithCars({{"earlier", "1", "Mile"}, {"earlier", "2", "Mile"}, {"earlier", "3", "Mile"}});
    const Status status = loadDeviceProfile(file, false, loaded);
    EXPECT_EQ(!status.ok(), GetParam().failed) << status.message();
    for (std::size_t i = 0; i < GetParam().rows.size(); ++i)
        EXPECT_EQ(loaded.odometer[i], GetParam().rows[i]) << "row " << i;
    // A conversion error stops the loading: the keys after it are not applied.
    EXPECT_EQ(loaded.grid.gmtOffsetGrid, GetParam().failed ? 4 : 11);
    if (GetParam().failed) {
        // A failure message names both the file and the key that could not be converted.
        EXPECT_NE(status.message().find(file.string()), std::string::npos) << status.message();
        EXPECT_NE(status.message().find("Car_1"), std::string::npos) << status.message();
    }
}

// A row needs two underscores after the car ID; the ID is what stands before the last two, as "1.
// A_B_5_Km" shows. A row with fewer separators, or a missing Car_ key, quietly ends the car list
// with an ok Status. A reading that is not whole is an error that also stops the later sections.
INSTANTIATE_TEST_SUITE_P(
    Values, DeviceProfileCars,
    ::testing::Values(CarLoadCase{"km_with_reading_0",
                                  "Car_0=2. FORD_0_Km\r\nCarCnt=1\r\n",
                                  {{"2. FORD", "0", "Km"}, {"earlier", "2", "Mile"}},
                                  false},
                      CarLoadCase{"no_separator_stops_the_cars",
                                  "Car_0=1. A_5_Mile\r\nCar_1=broken\r\nCar_2=3. C_7_Km\r\nCarCnt=3\r\n",
                                  {{"1. A", "5", "Mile"}, {"earlier", "2", "Mile"}, {"earlier", "3", "Mile"}},
                                  false},
                      CarLoadCase{"one_separator_stops_the_cars",
                                  "Car_0=1. A_5\r\nCarCnt=1\r\n",
                                  {{"earlier", "1", "Mile"}},
                                  false},
                      CarLoadCase{"missing_key_stops_the_cars",
                                  "Car_1=2. B_5_Km\r\nCarCnt=2\r\n",
                                  {{"earlier", "1", "Mile"}, {"earlier", "2", "Mile"}},
                                  false},
                      CarLoadCase{"underscore_in_the_car_id",
                                  "Car_0=1. A_B_5_Km\r\nCarCnt=1\r\n",
                                  {{"1. A_B", "5", "Km"}},
                                  false},
                      CarLoadCase{"reading_not_whole_stops_everything",
                                  "Car_0=1. A_5_Mile\r\nCar_1=2. B_4.5_Km\r\nCar_2=3. C_7_Km\r\nCarCnt=3\r\n",
                                  {{"1. A", "5", "Mile"}, {"earlier", "2", "Mile"}, {"earlier", "3", "Mile"}},
                                  true}),
    [](const ::testing::TestParamInfo<CarLoadCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigFiles, GridGrowsToTheCarCount)
{
    // The list holds two rows but CarCnt is 3, so it must grow by one to hold C.
    writeBytes(profile, "[Car]\r\nCar_0=1. A_1_Km\r\nCar_1=2. B_2_Km\r\nCar_2=3. C_3_Km\r\nCarCnt=3\r\n");
    DeviceProfile loaded;
    loaded.odometer.resize(2);
    ASSERT_TRUE(loadDeviceProfile(profile, false, loaded).ok());
    ASSERT_EQ(loaded.odometer.size(), 3U);
    EXPECT_EQ(loaded.odometer[2], (OdometerRow{"3. C", "3", "Km"}));
    // A count no file of this program writes does not make a grid of millions of rows.
    writeBytes(profile, "[Car]\r\nCar_0=1. A_1_Km\r\nCarCnt=2000000000\r\n");
    // `loaded` still has 3 rows. A count of two billion neither grows the list nor causes an
    // error.
    ASSERT_TRUE(loadDeviceProfile(profile, false, loaded).ok());
    EXPECT_EQ(loaded.odometer.size(), 3U);
}

TEST_F(ConfigFiles, WithALoggerTheCarsComeFromTheLogger)
{
    // With the second argument true, the file's Personal and Car rows are ignored, but [MapView]
    // Work=0 is still applied.
    writeBytes(profile, "[Car]\r\nPersonal=1\r\nCar_0=1. A_1_Km\r\nCarCnt=1\r\n[MapView]\r\nWork=0\r\n");
    DeviceProfile loaded = profileWithCars({{"5. READ", "0", "Mile"}});
    ASSERT_TRUE(loadDeviceProfile(profile, true, loaded).ok());
    EXPECT_FALSE(loaded.noPersonal);
    EXPECT_EQ(loaded.odometer[0], (OdometerRow{"5. READ", "0", "Mile"}));
    EXPECT_FALSE(loaded.grid.showWork);
}

TEST_F(ConfigFiles, NothingWithoutASerialNumber)
{
    EXPECT_EQ(deviceProfilePath(folder.path(), ""), std::filesystem::path());
    EXPECT_EQ(deviceProfilePath("", "12345"), std::filesystem::path());
    // An empty path makes save and load succeed without doing anything. The loaded values stay as
    // set, and the folder stays empty.
    EXPECT_TRUE(saveDeviceProfile({}, profileWithCars({}), "1").ok());
    DeviceProfile loaded = profileWithCars({{"kept", "1", "Km"}});
    loaded.grid.gmtOffsetGrid = 20;
    EXPECT_TRUE(loadDeviceProfile({}, false, loaded).ok());
    EXPECT_EQ(loaded.grid.gmtOffsetGrid, 20);
    EXPECT_EQ(loaded.odometer[0].carId, "kept");
    EXPECT_EQ(test::fileCount(folder.path()), 0);
}

}  // namespace
}  // namespace kilvar
