/*
 * Tests how cars are stored on the simulated logger. Each car becomes a 64-byte DeviceCarRecord,
 * eight to a 512-byte sector from page 59 on. writeCars lays the records out, and readCars reads
 * them back until a record's toCar() gives no car. SetUp erases the settings block and resets the
 * simulator's records, so each test starts from erased flash. Further tests cover the limits,
 * injected read and write faults, the debug text and the order in which a selected car is saved.
 */
#include "device/Car.h"

#include "tests/device/SimFixture.h"

namespace kilvar::test {
namespace {

class CarTest : public SimLoggerFixture {
protected:
    void SetUp() override
    {
        SimLoggerFixture::SetUp();
        openConnection();
        ASSERT_EQ(connection.eraseSettingsBlock(), result::success);
        sim().resetRecords();
    }
};

// Ids 1 to count, distinct makes, mileage id × 1000 and a last field alternating 1, 0, so every
// record differs.
std::vector<Car> numberedCars(int count)
{
    std::vector<Car> cars;
    for (int i = 1; i <= count; ++i)
        cars.push_back(Car{static_cast<std::uint8_t>(i), "Make" + std::to_string(i), "Model", "VIN",
                           static_cast<std::uint32_t>(i * 1000), static_cast<std::uint8_t>(i % 2)});
    return cars;
}

TEST_F(CarTest, RecordsLieEightToASectorFromPage59)
{
    const std::vector<Car> cars{
        {7, "Ford", "Focus", "1FAFP34N65W123456", 0x01020304, 1},
        {8, "Škoda", "Octavia", "TMB", 99, 0},
    };
    ASSERT_EQ(connection.writeCars(cars), result::success);
    const Bytes sector = imageSector(0, 59, 0);

    // Record layout: id at 0, make at 1, model at 21, VIN at 42, the flag byte at 59 and the
    // mileage at 60 to 63, high byte first, so 0x01020304 reads 01 02 03 04.
    Bytes first(64, 0);
    first[0] = 7;
    std::copy_n("Ford", 4, first.begin() + 1);
    std::copy_n("Focus", 5, first.begin() + 21);
    std::copy_n("1FAFP34N65W123456", 17, first.begin() + 42);
    first[59] = 1;
    first[60] = 0x01, first[61] = 0x02, first[62] = 0x03, first[63] = 0x04;
    EXPECT_EQ(slice(sector, 0, 64), first);
    // The make is stored as single bytes, Š as 0x8A, and ends with a zero.
    EXPECT_EQ(slice(sector, 64 + 1, 6), (Bytes{0x8A, 'k', 'o', 'd', 'a', 0}));  // Windows-1252
    EXPECT_EQ(slice(sector, 64 + 60, 4), (Bytes{0, 0, 0, 99}));
    // The last 384 bytes, room for six more records, are written as zeros, not left erased at
    // 0xFF.
    EXPECT_EQ(slice(sector, 128, 384), Bytes(384, 0));
    // Both records went out with exactly one command of this code.
    EXPECT_EQ(sim().counters().commandsWith(0x35), 1);

    std::vector<Car> read;
    EXPECT_EQ(connection.readCars(read), result::success);
    EXPECT_EQ(read, cars);
}

TEST_F(CarTest, TextsAreCutToTheirFields)
{
    // Each text is one character longer than its field can take.
    const Car car{1, std::string(21, 'M'), std::string(25, 'o'), std::string(18, 'V'), 0, 0};
    const auto bytes = DeviceCarRecord::fromCar(car).bytes;
    // The 20-character make fills bytes 1 to 20 with no zero after it, because the model starts at
    // 21. The model keeps 20 bytes and byte 41 stays zero. The VIN fills bytes 42 to 58.
    EXPECT_EQ(slice(toBytes(bytes), 1, 20), Bytes(20, 'M'));
    EXPECT_EQ(slice(toBytes(bytes), 21, 20), Bytes(20, 'o'));
    EXPECT_EQ(bytes[41], 0);
    EXPECT_EQ(slice(toBytes(bytes), 42, 17), Bytes(17, 'V'));
    EXPECT_EQ(bytes[59], 0);

    // Reading back gives the cut texts, not the originals.
    const std::optional<Car> back = DeviceCarRecord::fromBytes(bytes).toCar();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->make, std::string(20, 'M'));
    EXPECT_EQ(back->model, std::string(20, 'o'));
    EXPECT_EQ(back->VIN, std::string(17, 'V'));
}

TEST_F(CarTest, RecordsThatEndTheList)
{
    // Builds a record of 'x' bytes with one byte changed, so each case tests one field.
    const auto record = [](std::size_t offset, std::uint8_t value) {
        std::array<std::uint8_t, 64> bytes{};
        bytes.fill('x');
        bytes[offset] = value;
        return DeviceCarRecord::fromBytes(bytes).toCar();
    };
    // A zero make or model ends the list, and so does an all-0xFF erased record; a zero id or VIN
    // does not.
    EXPECT_TRUE(record(0, 0));    // id 0 is still a car
    EXPECT_FALSE(record(1, 0));   // no make
    EXPECT_FALSE(record(21, 0));  // no model
    EXPECT_TRUE(record(42, 0));   // no VIN is still a car
    std::array<std::uint8_t, 64> erased{};
    erased.fill(0xFF);
    EXPECT_FALSE(DeviceCarRecord::fromBytes(erased).toCar());

    std::array<std::uint8_t, 64> flagged{};
    flagged.fill('x');
    // Any non-zero flag byte reads back as 1.
    flagged[59] = 5;
    EXPECT_EQ(DeviceCarRecord::fromBytes(flagged).toCar()->useMiles, 1);
}

TEST_F(CarTest, FullSectorsReadBackWithoutTheErasedFlashAfterThem)
{
    // 8 and 16 cars fill whole sectors exactly and 128 fill every car sector, so the read must
    // stop without reading on into erased flash. At eight a sector, 128 cars take 16 sectors,
    // pages 59 to 62.
    for (const int count : {8, 16, 128}) {
        SCOPED_TRACE(count);
        ASSERT_EQ(connection.eraseSettingsBlock(), result::success);
        ASSERT_EQ(connection.writeCars(numberedCars(count)), result::success);
        std::vector<Car> read;
        EXPECT_EQ(connection.readCars(read), result::success);
        EXPECT_EQ(read, numberedCars(count));
    }
    // 128 cars fill pages 59 to 62 and nothing beyond.
    EXPECT_EQ(imageSector(0, 63, 0), Bytes(512, 0xFF));
}

TEST_F(CarTest, ListsLongerThanTheCarPagesAreRefusedWhole)
{
    // Both an over-long list and an empty one are refused before anything is sent.
    EXPECT_EQ(connection.writeCars(numberedCars(129)), result::commandNotSent);
    EXPECT_EQ(connection.writeCars({}), result::commandNotSent);
    EXPECT_EQ(sim().counters().transfers(), 0);
}

TEST_F(CarTest, FailedSectorReadKeepsTheCarsBeforeIt)
{
    ASSERT_EQ(connection.writeCars(numberedCars(10)), result::success);
    // At eight a sector, cars 1 to 8 lie in sector 0/59/0 and cars 9 and 10 in 0/59/1, whose read
    // this fault fails.
    addFaults("flagged 0/59/1");
    std::vector<Car> read{Car{99, "Kept", "Car", "", 0, 0}};
    // readCars appends: the car already in the vector stays, followed by the eight from the first
    // sector, nine in all.
    EXPECT_EQ(connection.readCars(read), result::commandNotSent);
    ASSERT_EQ(read.size(), 9u);
    EXPECT_EQ(read[0].id, 99);
    EXPECT_EQ(read[8], numberedCars(8)[7]);
}

TEST_F(CarTest, FailedSectorWriteReturnsDataNotReceived)
{
    // The fault makes the first car sector's write fail, and writeCars reports dataNotReceived.
    addFaults("write-fails 0/59/0 3");
    EXPECT_EQ(connection.writeCars(numberedCars(2)), result::dataNotReceived);
}

TEST_F(CarTest, DebugText)
{
    EXPECT_EQ(carDebugText(Car{2, "Škoda", "Octavia", "TMB", 80467, 1}),
              "[id=2, make=Škoda, model=Octavia, VIN=TMB, millage=80467, useMiles=1]");
}

TEST_F(CarTest, TheSelectedCarIsSavedFirst)
{
    const std::vector<Car> cars = numberedCars(3);
    auto ids = [](const std::vector<Car>& ordered) {
        std::vector<int> numbers;
        for (const Car& car : ordered)
            numbers.push_back(car.id);
        return numbers;
    };
    // The car at the selected index moves to the front and the others keep their order. An index
    // of -1 or one past the end leaves the order unchanged.
    EXPECT_EQ(ids(carsInSaveOrder(cars, 2)), (std::vector<int>{cars[2].id, cars[0].id, cars[1].id}));
    EXPECT_EQ(ids(carsInSaveOrder(cars, 0)), ids(cars));
    EXPECT_EQ(ids(carsInSaveOrder(cars, -1)), ids(cars)) << "no selection";
    EXPECT_EQ(ids(carsInSaveOrder(cars, 3)), ids(cars)) << "a selection outside the list";
}

}  // namespace
}  // namespace kilvar::test
