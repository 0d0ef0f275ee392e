/*
 * Tests the step between the editors' Configuration and the logger. configurationToDevice turns
 * edited values into a DeviceConfiguration built on the settings last read, writeConfiguration
 * erases block 0 and writes settings, cars and exception days, readConfiguration reads them back,
 * and checkConfiguration reports the first problem before a save. The fixture writes factory
 * settings with serial number 4711 and reads them back into read, which every conversion starts
 * from. Several tests check raw bytes of the simulated image to pin down the record layouts.
 */
#include "device/Configuration.h"

#include "tests/device/SimFixture.h"

namespace kilvar::test {
namespace {

DateTime at(int month, int day, int hour = 0)
{
    // The year matches the 2013 passed to readConfiguration, so dates survive the round trip.
    return *encodeDateTime(2013, month, day, hour);
}

// Three cars, Monday 09:00 to 17:00, one exception period, at -8 hours.
Configuration sampleConfiguration()
{
    Configuration configuration;
    configuration.cars = {Car{1, "FORD", "FOCUS", "1FAFP34N65W123456", 12345, 0},
                          Car{3, "VOLVO", "V70", "", 800, 1}, Car{4, "SAAB", "9-3", "YS3FD49Y", 77, 0}};
    // Index 2 is the SAAB with id 4.
    configuration.selectedCar = 2;
    configuration.workWeek[0] = {1, 9, 0, 17, 0};
    configuration.exceptionDays = {{at(12, 24, 8), at(12, 26, 18), "Holidays"}};
    configuration.gmtOffset = -8;
    configuration.noPersonalLogging = true;
    return configuration;
}

class ConfigurationTest : public SimLoggerFixture {
protected:
    void SetUp() override
    {
        SimLoggerFixture::SetUp();
        openConnection();
        BasicSettings factory = BasicSettings::manufacturingDefaults();
        factory.serialNumber = 4711;
        ASSERT_EQ(connection.writeSettings(factory), result::success);
        ASSERT_EQ(connection.readSettings(read), result::success);
        sim().resetRecords();
    }

    BasicSettings read;
};

TEST_F(ConfigurationTest, TheLoggerGetsTheSettingsAsReadWithTheEditorsValues)
{
    const DeviceConfiguration device = configurationToDevice(read, sampleConfiguration());
    EXPECT_EQ(device.settings.serialNumber, 4711u);
    // 2900 is the factory default, which the conversion keeps because the editors do not change
    // it.
    EXPECT_EQ(device.settings.voltageThreshold, 2900) << "values the editors do not show stay as read";
    EXPECT_EQ(device.settings.gmtOffset, -8);
    EXPECT_EQ(device.settings.noPersonalLogging, 1);
    EXPECT_EQ(device.settings.localSchedule[0], (ScheduleEntry{1, 9, 0, 17, 0}));
    // Local 09:00 to 17:00 at -8 hours is 17:00 to 01:00 on the logger, split into 17:00 to 23:59
    // and 00:00 to 01:00.
    EXPECT_EQ(device.settings.deviceSchedule[1], (ScheduleEntry{1, 17, 0, 23, 59}));
    EXPECT_EQ(device.settings.deviceSchedule[2], (ScheduleEntry{1, 0, 0, 1, 0}));
    ASSERT_EQ(device.cars.size(), 3u);
    EXPECT_EQ(device.cars[0].id, 4) << "the selected car at index 2 goes first";
    EXPECT_EQ(device.cars[1].id, 1);
    EXPECT_EQ(device.cars[2].id, 3);
    // 24 December 08:00 + 8 h is 16:00, and 26 December 18:00 + 8 h is 27 December 02:00.
    EXPECT_EQ(device.exceptions, (std::vector{ExceptionInterval{12, 24, 16, 0, 12, 27, 2, 0, "Holidays"}}));
}

TEST_F(ConfigurationTest, ASaveWritesBlockZeroThatReadsBackAsSaved)
{
    const Configuration saved = sampleConfiguration();
    const SaveResults results = writeConfiguration(connection, configurationToDevice(read, saved));
    EXPECT_TRUE(results.allWritten());
    EXPECT_EQ(sim().counters().commandsWith(0x27), 1) << "block 0 erased once, before the writes";

    const Bytes settings = imageSector(0, 0, 0);
    EXPECT_EQ(settings[0], 0xA5);
    EXPECT_EQ(slice(settings, 1, 4), (Bytes{0x67, 0x12, 0, 0})) << "serial number 4711, little-endian";
    // 0xF8 is -8 as a signed byte.
    EXPECT_EQ(settings[7], 0xF8) << "-8 hours";
    EXPECT_EQ(settings[14], 1) << "don't log personal miles";
    // Schedule entries are 5 bytes from byte 26, so offset 31 is entry 1, followed by entry 2.
    EXPECT_EQ(slice(settings, 26 + 5, 10), (Bytes{1, 17, 0, 23, 59, 1, 0, 0, 1, 0}));
    EXPECT_EQ(slice(settings, 106, 5), (Bytes{1, 9, 0, 17, 0}));
    // The 141-byte settings record is padded with 371 zeros to fill the 512-byte sector.
    EXPECT_EQ(slice(settings, 141, 371), Bytes(371, 0));
    const Bytes cars = imageSector(0, 59, 0);
    EXPECT_EQ(cars[0], 4);
    EXPECT_EQ(slice(cars, 1, 5), (Bytes{'S', 'A', 'A', 'B', 0}));
    // Cars are 64 bytes each, so the second starts at 64 and the third at 128.
    EXPECT_EQ(cars[64], 1);
    EXPECT_EQ(cars[128], 3);
    EXPECT_EQ(cars[128 + 59], 1) << "kilometres";
    EXPECT_EQ(slice(cars, 128 + 60, 4), (Bytes{0, 0, 0x03, 0x20})) << "800, big-endian";
    // The exception entry is stored in device time, followed by a zero byte.
    EXPECT_EQ(slice(imageSector(0, 58, 0), 0, 9), (Bytes{12, 24, 16, 0, 12, 27, 2, 0, 0}));

    BasicSettings settingsBack;
    Configuration back;
    ASSERT_TRUE(readConfiguration(connection, 2013, settingsBack, back).ok());
    Configuration expected = saved;
    // Cars come back in stored order, with the selected car first, so the selection becomes index
    // 0.
    expected.cars = {saved.cars[2], saved.cars[0], saved.cars[1]};
    expected.selectedCar = 0;
    EXPECT_EQ(back, expected);
}

TEST_F(ConfigurationTest, AFailedSettingsWriteStopsTheSaveWithBlockZeroErased)
{
    addFaults("write-fails 0/0/0 3");
    const SaveResults results =
        writeConfiguration(connection, configurationToDevice(read, sampleConfiguration()));
    // After the settings fail, the cars and exception days are not attempted, and nullopt records
    // that.
    EXPECT_EQ(results.settings, 3);
    EXPECT_EQ(results.cars, std::nullopt);
    EXPECT_EQ(results.exceptions, std::nullopt);
    EXPECT_FALSE(results.allWritten());
    // Block 0 stays erased, so the logger holds neither settings nor cars.
    EXPECT_EQ(imageSector(0, 0, 0)[0], 0xFF);
    EXPECT_EQ(imageSector(0, 59, 0)[0], 0xFF);
}

TEST_F(ConfigurationTest, AFailedEraseWritesNothing)
{
    const Configuration saved = sampleConfiguration();
    // Cars are written first, so an unchanged cars sector proves the failed erase was followed by
    // no writes.
    ASSERT_EQ(connection.writeCars(saved.cars), result::success);
    const Bytes cars = imageSector(0, 59, 0);
    sim().resetRecords();
    addFaults("erase-fails 0 0x11");
    const SaveResults results = writeConfiguration(connection, configurationToDevice(read, saved));
    EXPECT_EQ(results.erase, 0x11);
    EXPECT_EQ(results.settings, std::nullopt);
    EXPECT_EQ(sim().counters().commandsWith(0x35), 0) << "no sector written over one not erased";
    EXPECT_EQ(imageSector(0, 59, 0), cars);
}

TEST_F(ConfigurationTest, FailedCarsOrExceptionDaysDoNotStopTheRest)
{
    const struct {
        const char* fault;
        int cars;
        int exceptions;
    } cases[] = {
        {"write-fails 0/59/0 3", result::dataNotReceived, result::success},
        {"write-fails 0/58/0 7", result::success, 7},
        {"write-fails 0/57/0 8", result::success, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Faults are cleared so that each case runs with only its own fault.
        sim().clearFaults();
        addFaults(c.fault);
        const SaveResults results =
            writeConfiguration(connection, configurationToDevice(read, sampleConfiguration()));
        EXPECT_EQ(results.settings, result::success);
        // A refused cars sector reports dataNotReceived, whereas the exception writes pass on the
        // logger's error byte: 7 for entries on page 58 and 8 for descriptions on page 57.
        EXPECT_EQ(results.cars, c.cars);
        EXPECT_EQ(results.exceptions, c.exceptions);
        EXPECT_FALSE(results.allWritten());
    }
    // Any nonzero code other than notConnected gives the general message, negative ones included.
    EXPECT_EQ(carsWriteMessage(-3), "There was an error saving the cars.");
    EXPECT_EQ(exceptionsWriteMessage(7), "There was an error saving the exception days.");
    for (const auto message : {carsWriteMessage, exceptionsWriteMessage}) {
        EXPECT_EQ(message(result::notConnected), "Error: Device not connected.");
        EXPECT_EQ(message(result::success), "");
    }
}

TEST_F(ConfigurationTest, ChecksRunInTheSavesOrder)
{
    using Part = ConfigurationProblem::Part;
    Configuration configuration = sampleConfiguration();
    EXPECT_EQ(checkConfiguration(configuration, formatStoredDateTime), std::nullopt);

    configuration.exceptionDays.push_back({at(12, 25), at(12, 31), ""});
    configuration.workWeek[4] = {1, 17, 0, 9, 0};
    configuration.cars.clear();
    const struct {
        Part part;
        int row;
    } order[] = {{Part::Cars, -1}, {Part::Schedule, 4}, {Part::ExceptionDays, 1}};
    // Each problem is fixed once it is reported, so the next check must report the next part. The
    // exception-day problem at row 1 is left in place.
    for (const auto& expected : order) {
        const std::optional<ConfigurationProblem> problem =
            checkConfiguration(configuration, formatStoredDateTime);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->part, expected.part);
        EXPECT_EQ(problem->row, expected.row);
        if (expected.part == Part::Cars)
            configuration.cars = sampleConfiguration().cars;
        else if (expected.part == Part::Schedule)
            configuration.workWeek = defaultWorkWeek();
    }

    // 257 exception days is one more than the check allows.
    configuration.exceptionDays.assign(257, {});
    const std::optional<ConfigurationProblem> tooMany =
        checkConfiguration(configuration, formatStoredDateTime);
    ASSERT_TRUE(tooMany);
    EXPECT_EQ(tooMany->message, tooManyExceptionDaysText());
}

TEST_F(ConfigurationTest, ReadingStopsAtTheFirstFailure)
{
    BasicSettings settings;
    Configuration configuration;
    // An unreadable cars sector stops the read, and the message names the cars.
    addFaults("bad-data 0/59/0");
    EXPECT_EQ(readConfiguration(connection, 2013, settings, configuration).message(),
              "Unable to read the cars. A sector of the logger's records could not be read: check the USB "
              "cable, plug the logger in again and retry.");
    sim().clearFaults();

    // With block 0 erased, the settings read finds no record.
    ASSERT_EQ(connection.eraseSettingsBlock(), result::success);
    EXPECT_EQ(readConfiguration(connection, 2013, settings, configuration).message(),
              "The device has no settings. Please contact the manufacturing.");
    connection.close();
    EXPECT_EQ(readConfiguration(connection, 2013, settings, configuration).message(),
              "Unable to read the settings. The logger is not connected: plug it in and try again.");
}

}  // namespace
}  // namespace kilvar::test
