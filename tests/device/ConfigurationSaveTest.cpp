/*
 * Tests saveConfiguration against a simulated logger: a save first keeps everything it writes in a
 * pending-save file, then erases block 0 and writes the settings, the cars and the exception days.
 * The file is left behind only when block 0 was changed but not fully written, so that the save
 * can be finished later. The fixture starts every test from a logger holding serial number 4711
 * and one old car, with the simulator's records reset. A parameterized suite breaks the save at
 * each step, checks what the failure text says the logger holds, and finishes the save from the
 * kept file. Other tests pin down the pending-save text, the parser's refusals and how kept files
 * are listed.
 */
#include "device/ConfigurationSave.h"

#include "device/PendingSave.h"
#include "tests/device/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace kilvar::test {
namespace {

// What a save writes: serial number 4711, three cars, two exception days.
DeviceConfiguration sampleDevice()
{
    DeviceConfiguration device;
    device.settings = BasicSettings::manufacturingDefaults();
    device.settings.serialNumber = 4711;
    device.settings.gmtOffset = -5;
    device.settings.localSchedule[0] = {1, 9, 0, 17, 0};
    // The cars are given in the order the logger stores them. The third has a non-ASCII make and
    // an empty fourth field, so the pending-save text must carry both.
    device.cars = {Car{4, "SAAB", "9-3", "YS3FD49Y", 77, 0},
                   Car{1, "FORD", "FOCUS", "1FAFP34N65W123456", 12345, 0},
                   Car{3, "ŠKODA", "OCTAVIA", "", 800, 1}};
    // Each interval lists month, day, hour and minute of its start, then of its end, as the
    // exception sector stores them.
    device.exceptions = {ExceptionInterval{3, 1, 5, 0, 3, 5, 5, 0, "Fair, hall 2"},
                         ExceptionInterval{12, 24, 13, 0, 12, 26, 23, 0, "Holidays"}};
    return device;
}

// saveFailureText appends this after the pending file's path, so tests can check that it ends the
// message.
const std::string remedy = "finish it.";

class ConfigurationSaveTest : public SimLoggerFixture {
protected:
    void SetUp() override
    {
        SimLoggerFixture::SetUp();
        openConnection();
        before = BasicSettings::manufacturingDefaults();
        before.serialNumber = 4711;
        // Both writes go through the connection before the test starts. resetRecords then clears
        // the simulator's counters, so checks such as commandsWith(0x27) count only the save under
        // test.
        ASSERT_EQ(connection.writeSettings(before), result::success);
        ASSERT_EQ(connection.writeCars({Car{1, "OLD", "CAR", "", 1, 0}}), result::success);
        sim().resetRecords();
    }

    // Block 0 as the host uses it: the settings sector and pages 57 to 62.
    Bytes blockZero() const
    {
        // There is one settings sector plus six pages of four sectors, 25 sectors in all.
        // Comparing two such images tells whether the save changed the logger at all.
        Bytes bytes = imageSector(0, 0, 0);
        for (int page = 57; page <= 62; ++page)
            for (int sector = 0; sector < 4; ++sector) {
                const Bytes more = imageSector(0, page, sector);
                bytes.insert(bytes.end(), more.begin(), more.end());
            }
        return bytes;
    }

    // The logger back on the bus after an unplug, with no faults left.
    void plugInAgain()
    {
        // Faults are cleared first so that the reattach is clean. The connection must be closed
        // before it is opened, because an unplugged connection stays open and open on an open
        // connection does not touch the bus.
        sim().clearFaults();
        sim().detach();
        ASSERT_TRUE(sim().attach(image_).ok());
        connection.close();
        ASSERT_TRUE(connection.open());
    }

    std::filesystem::path pendingFile() const { return pendingSavePath(data.path(), 4711); }

    TempFolder data;
    BasicSettings before;
};

TEST_F(ConfigurationSaveTest, ACompleteSaveLeavesNoPendingSave)
{
    // A save that writes every part removes its pending file, and its failure text is empty.
    const SaveReport report = saveConfiguration(connection, sampleDevice(), before, data.path());
    EXPECT_TRUE(report.complete());
    EXPECT_TRUE(report.pendingFile.empty());
    EXPECT_FALSE(std::filesystem::exists(pendingFile()));
    EXPECT_EQ(saveFailureText(report, remedy), "");
    // The logger is read back and compared with what was saved, and with the settings it held
    // before.
    const LoggerReadBack back = readBackLogger(connection, sampleDevice(), before);
    EXPECT_EQ(back.settings, LoggerReadBack::Settings::asSaved);
    EXPECT_TRUE(back.carsAsSaved);
    EXPECT_TRUE(back.exceptionsAsSaved);
}

struct Interruption {
    const char* name;
    const char* fault;
    bool unplugged;
    bool loggerAsBefore;
    bool pendingKept;
    // This is the text up to where the pending-file sentence begins. The test appends that
    // sentence only when pendingKept is set.
    std::string message;  // before " Everything the save writes is kept in ..."
};

// gtest then prints only the case name, not the struct's bytes.
void PrintTo(const Interruption& c, std::ostream* out)
{
    *out << c.name;
}

class SaveInterruptionTest : public ConfigurationSaveTest,
                             public ::testing::WithParamInterface<Interruption> {};

// Each step of the save, interrupted: the message says what the logger holds, and the pending save,
// when kept, finishes it with the serial number in place.
TEST_P(SaveInterruptionTest, SaysWhatTheLoggerHoldsAndTheSaveCanBeFinished)
{
    const Interruption& c = GetParam();
    const Bytes oldBlock = blockZero();
    // The erase takes 2 transfers and each sector write 3. So unplug-after 2 cuts the bus just
    // after the erase, 5 (2 + 3) just after the settings sector, and 8 (2 + 3 + 3) just after the
    // cars sector.
    addFaults(c.fault);
    const SaveReport report = saveConfiguration(connection, sampleDevice(), before, data.path());
    EXPECT_FALSE(report.complete());
    // In every case the logger is unchanged exactly when no pending file is kept: without an erase
    // there is nothing to finish.
    EXPECT_EQ(blockZero() == oldBlock, c.loggerAsBefore);
    EXPECT_EQ(std::filesystem::exists(pendingFile()), c.pendingKept);
    const std::string kept =
        " Everything the save writes is kept in " + pendingFile().string() + ": " + remedy;
    EXPECT_EQ(saveFailureText(report, remedy), c.message + (c.pendingKept ? kept : ""));
    if (!c.pendingKept)
        return;

    if (c.unplugged)
        plugInAgain();
    // Faults without a count, such as write-fails 0/0/0 0x11, would otherwise still refuse the
    // finishing writes.
    sim().clearFaults();
    const PendingSaveRead pending = readPendingSave(pendingFile());
    ASSERT_TRUE(pending.configuration) << pending.error;
    BasicSettings found;
    // The result is not checked, because after the erase the logger may hold no settings. The last
    // check still requires serial number 4711, so it must come from the pending save.
    connection.readSettings(found);
    // Finishing is a normal save of the pending configuration, and it removes the file once
    // everything is written.
    const SaveReport finished = saveConfiguration(connection, *pending.configuration, found, data.path());
    EXPECT_TRUE(finished.complete()) << saveFailureText(finished, remedy);
    EXPECT_FALSE(std::filesystem::exists(pendingFile()));
    const LoggerReadBack back = readBackLogger(connection, sampleDevice(), before);
    EXPECT_EQ(back.settings, LoggerReadBack::Settings::asSaved);
    EXPECT_TRUE(back.carsAsSaved);
    EXPECT_TRUE(back.exceptionsAsSaved);
    EXPECT_EQ(slice(imageSector(0, 0, 0), 1, 4), (Bytes{0x67, 0x12, 0, 0})) << "serial number 4711";
}

// This is the first line of every failure that stops at or before the settings write.
const std::string settingsError = "There was an error saving the settings !\n\n";
// This is used for each unplug after the erase, when the save cannot tell how far its writes got.
const std::string unknown =
    "The logger could not be read back, so what it holds now is not known: it may have been unplugged.";

// Transfers: the erase takes 2, every sector write 3; the settings are one sector, the cars one,
// the exception days one of entries and one of descriptions.
INSTANTIATE_TEST_SUITE_P(
    Steps, SaveInterruptionTest,
    ::testing::Values(
        Interruption{"UnpluggedBeforeTheErase", "unplug-after 0", true, true, false,
                     settingsError + "The erase of its settings did not reach the logger, so nothing was "
                                     "written: it holds its configuration as it was before the save."},
        Interruption{"EraseRefused", "erase-fails 0 0x11", false, true, false,
                     settingsError +
                         "The logger reported error 0x11 and did not finish the write or erase: try again; "
                         "if the error stays, the logger's memory may be worn and the logger needs service. "
                         "The logger did not erase its settings, so nothing was written: it holds its "
                         "configuration as it was before the save."},
        Interruption{"UnpluggedAfterTheErase", "unplug-after 2", true, false, true, settingsError + unknown},
        Interruption{"SettingsWriteRefused", "write-fails 0/0/0 0x11", false, false, true,
                     settingsError + "The logger now holds no settings, no cars and no exception days."},
        Interruption{
            "UnpluggedAfterTheSettings", "unplug-after 5", true, false, true,
            "There was an error saving the cars.\nThere was an error saving the exception days.\n\n" +
                unknown},
        Interruption{"CarsRefused", "write-fails 0/59/0 3", false, false, true,
                     "There was an error saving the cars.\n\nThe logger holds the new settings and exception "
                     "days, but not all of the cars."},
        Interruption{"UnpluggedAfterTheCars", "unplug-after 8", true, false, true,
                     "There was an error saving the exception days.\n\n" + unknown},
        Interruption{"DescriptionsRefused", "write-fails 0/57/0 8", false, false, true,
                     "There was an error saving the exception days.\n\nThe logger holds the new settings and "
                     "cars, but not all of the exception days."}),
    [](const ::testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

TEST_F(ConfigurationSaveTest, ASaveThatCannotKeepItsPendingSaveWritesNothing)
{
    // A regular file stands where the folder should be, so the pending save cannot be written
    // inside it.
    const std::filesystem::path notAFolder = data / "file";
    writeBytes(notAFolder, "");
    const SaveReport report = saveConfiguration(connection, sampleDevice(), before, notAFolder);
    EXPECT_FALSE(report.journal.ok());
    // 0x27 is the erase opcode and 0x35 the sector-write opcode, so the logger was not touched at
    // all.
    EXPECT_EQ(sim().counters().commandsWith(0x27), 0) << "not erased";
    EXPECT_EQ(sim().counters().commandsWith(0x35), 0) << "nothing written";
    const std::string text = saveFailureText(report, remedy);
    EXPECT_TRUE(text.starts_with(
        "Nothing was written to the logger. A save first keeps what it writes in a file, so that it can be "
        "finished if it is interrupted, and that file could not be written: "))
        << text;
    EXPECT_TRUE(text.ends_with(". Please make room on the disk and save again.")) << text;

    connection.close();
    // On a closed connection the save fails before writing any pending file.
    const SaveReport closed = saveConfiguration(connection, sampleDevice(), before, data.path());
    EXPECT_EQ(saveFailureText(closed, remedy), "Error: Device not connected.");
    EXPECT_FALSE(std::filesystem::exists(pendingFile()));
}

TEST_F(ConfigurationSaveTest, APendingSaveHoldsTheRecordsAsTheLoggerStoresThem)
{
    DeviceConfiguration device = sampleDevice();
    // One character past what the logger keeps, so the read-back shows the truncation to 20.
    device.cars[1].make = std::string(21, 'M');
    for (int i = 0; i < 64; ++i)
        device.exceptions.push_back({4, 1, 0, 0, 4, 2, 0, 0, i == 63 ? "past the 64th" : ""});
    device.exceptions[0].description = std::string(40, 'd');

    const std::string text = pendingSaveText(device);
    // The settings record is hex-encoded: A5, then serial number 4711 as 67 12 00 00, the same
    // bytes the logger's settings sector starts with.
    EXPECT_TRUE(text.starts_with("[PendingSave]\r\nSerialNumber=4711\r\nSettings=A567120000"));
    // Car1 is the SAAB in the cars-sector layout: id 4, then the make followed by a zero.
    EXPECT_NE(text.find("\r\nCars=3\r\nCar1=04534141420000"), std::string::npos);
    // The entry {3,1,5,0,3,5,5,0} appears as its eight bytes in hex. After a space comes the
    // description, also in hex, here all 40 characters.
    EXPECT_NE(text.find("\r\nExceptionDays=66\r\nExceptionDay1=0301050003050500 6464"), std::string::npos);
    EXPECT_NE(text.find("\r\nExceptionDay66=0401000004020000\r\n"), std::string::npos)
        << "no description kept";

    const PendingSaveRead read = parsePendingSave(text);
    ASSERT_TRUE(read.configuration) << read.error;
    EXPECT_EQ(read.configuration->settings, device.settings);
    ASSERT_EQ(read.configuration->cars.size(), 3u);
    // A car read from the file is cut to 20 characters, as the logger stores it.
    EXPECT_EQ(read.configuration->cars[1].make, std::string(20, 'M')) << "as the logger keeps it";
    EXPECT_EQ(read.configuration->cars[2].make, "ŠKODA");
    ASSERT_EQ(read.configuration->exceptions.size(), 66u);
    EXPECT_EQ(read.configuration->exceptions[0], device.exceptions[0]);
    EXPECT_EQ(read.configuration->exceptions[65].description, "");

    // Both write the same bytes.
    ASSERT_TRUE(writeConfiguration(connection, device).allWritten());
    const Bytes fromSave = blockZero();
    ASSERT_TRUE(writeConfiguration(connection, *read.configuration).allWritten());
    EXPECT_TRUE(blockZero() == fromSave);
}

TEST_F(ConfigurationSaveTest, AFileThatIsNoPendingSaveIsRefused)
{
    const std::string good = pendingSaveText(sampleDevice());
    // This replaces only the first occurrence of from in the good text. Every from used below is
    // present.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"no section", "[Logger]\r\nTimeZone=1\r\n", "it has no [PendingSave] section"},
        {"short settings", changed("Settings=A5", "Settings="),
         "Settings is missing or is not 141 bytes in hexadecimal"},
        {"erased settings", changed("Settings=A5", "Settings=FF"), "the settings record is not valid"},
        {"another serial number", changed("SerialNumber=4711", "SerialNumber=4712"),
         "SerialNumber is not the serial number of the settings record"},
        {"a car missing", changed("Cars=3", "Cars=4"), "Car4 is missing or is not 64 bytes in hexadecimal"},
        {"too many cars", changed("Cars=3", "Cars=129"), "Cars must be a number from 0 to 128"},
        {"an entry ending the list", changed("ExceptionDay1=03", "ExceptionDay1=FF"),
         "ExceptionDay1 is missing or is not an exception day"},
        {"a description that is no hexadecimal",
         changed("ExceptionDay2=0C180D000C1A1700 ", "ExceptionDay2=0C180D000C1A1700 x"),
         "ExceptionDay2 is missing or is not an exception day"},
    };
    // Each case breaks one field of a valid text, and the error names that field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PendingSaveRead read = parsePendingSave(c.text);
        EXPECT_FALSE(read.configuration);
        EXPECT_EQ(read.error, c.error);
    }
    writeBytes(data / "4711.pending-save", "[Logger]\r\n");
    // readPendingSave puts the file's path in front of the parser's reason.
    EXPECT_EQ(readPendingSave(data / "4711.pending-save").error,
              (data / "4711.pending-save").string() +
                  " is not a pending save of Kilvar Log: it has no [PendingSave] section.");
    // A missing file gives the system's error text after the path.
    EXPECT_EQ(readPendingSave(data / "none.pending-save").error,
              "Cannot read " + (data / "none.pending-save").string() + ": No such file or directory");
}

TEST_F(ConfigurationSaveTest, PendingSavesAreListedNewestFirst)
{
    DeviceConfiguration other = sampleDevice();
    other.settings.serialNumber = 12;
    ASSERT_TRUE(writePendingSave(data / "4711.pending-save", sampleDevice()).ok());
    ASSERT_TRUE(writePendingSave(data / "12.pending-save", other).ok());
    // 4711's file is made one hour older than 12's, so 12 must be listed first.
    std::filesystem::last_write_time(data / "4711.pending-save",
                                     std::filesystem::last_write_time(data / "12.pending-save") -
                                         std::chrono::hours(1));
    // None of these names is listed, as the count of 2 shows.
    for (const char* name :
         {"012.pending-save", "x.pending-save", "12.pending-save.tmp1_0", "99999999999.pending-save"})
        writeBytes(data / name, "");
    const std::vector<PendingSaveFile> saves = pendingSaves(data.path());
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].serialNumber, 12u);
    EXPECT_EQ(saves[0].path, data / "12.pending-save");
    EXPECT_EQ(saves[1].serialNumber, 4711u);
    EXPECT_EQ(pendingSaveContentText(sampleDevice()),
              "the settings of Serial No: 4711 with 3 cars and 2 exception days");
    // One car and one exception day turn the plurals into singulars.
    other.cars.resize(1);
    other.exceptions.resize(1);
    EXPECT_EQ(pendingSaveContentText(other), "the settings of Serial No: 12 with 1 car and 1 exception day");
}

}  // namespace
}  // namespace kilvar::test
