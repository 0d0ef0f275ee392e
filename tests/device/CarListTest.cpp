/*
 * Tests the car-list rules that need no logger: numbering a new car, the 255-number and 128-car
 * limits on adding, checking a whole list, and the texts and field checks used when editing a car.
 */
#include "device/CarList.h"

#include <gtest/gtest.h>

namespace kilvar::test {
namespace {

// Only the id and make vary; the model, empty VIN, mileage 1000 and a last field of 0 are fixed.
Car car(std::uint8_t id, std::string make = "FORD")
{
    return Car{id, std::move(make), "FOCUS", "", 1000, 0};
}

TEST(CarListTest, ANewCarTakesTheNumberAfterTheLargest)
{
    // The next id is the largest plus one, whatever the order. An empty list, or one holding only
    // id 0, starts at 1.
    EXPECT_EQ(nextCarId(std::vector<Car>{}), 1);
    EXPECT_EQ(nextCarId(std::vector{car(1), car(3)}), 4);
    EXPECT_EQ(nextCarId(std::vector{car(9), car(2)}), 10);
    EXPECT_EQ(nextCarId(std::vector{car(0)}), 1);
}

TEST(CarListTest, AddingStopsAtTheLoggersLimits)
{
    EXPECT_EQ(checkCarAdd(std::vector<Car>{}), std::nullopt);
    // Car 254 leaves 255, the last number, free; after car 255 the next would be 256.
    EXPECT_EQ(checkCarAdd(std::vector{car(254)}), std::nullopt);
    EXPECT_EQ(
        checkCarAdd(std::vector{car(255)}),
        "A new car would get number 256, but car numbers on the logger end at 255. Please edit one of the "
        "cars instead of adding another.");

    std::vector<Car> full;
    for (int i = 1; i <= 128; ++i)
        full.push_back(car(static_cast<std::uint8_t>(i)));
    EXPECT_EQ(checkCarAdd(full),
              "The logger holds at most 128 cars. Please edit one of the cars instead of adding another.");
    full.pop_back();
    // 127 cars leave room for one more.
    EXPECT_EQ(checkCarAdd(full), std::nullopt);

    full.push_back(car(128));
    full.push_back(car(129));
    // checkCarList counts the whole list, here 127 + 2 = 129, and it also refuses an empty list.
    EXPECT_EQ(checkCarList(full), "The logger holds at most 128 cars; this list has 129.");
    EXPECT_EQ(checkCarList(std::vector<Car>{}),
              "Error: At least one car must be setup. Please add at least one car.");
}

TEST(CarListTest, FieldsAndTexts)
{
    EXPECT_EQ(withoutUnderscores("A_B"), "AB");
    EXPECT_EQ(withoutUnderscores("_A__B_"), "AB");
    EXPECT_EQ(carEntryText(car(2, "FORD")), "2. FORD");
    // A last field of 1 is shown as Km, and 0 as Mile.
    EXPECT_EQ(carUnitText(Car{1, "A", "B", "", 0, 1}), "Km");
    EXPECT_EQ(carUnitText(Car{1, "A", "B", "", 0, 0}), "Mile");

    const struct {
        const char* make;
        const char* model;
        const char* mileage;
        const char* message;
    } cases[] = {
        {"   ", "FOCUS", "1", "Make must have a value"},
        {"FORD", "", "1", "Model must have a value"},
        {"FORD", "FOCUS", " \t", "Mileage must have a value"},
        {"", "", "", "Make must have a value"},
    };
    // Blank or whitespace-only values count as missing, and only the first failing field is
    // reported, in the order make, model, mileage.
    for (const auto& c : cases) {
        const auto problem = checkCarFields(c.make, c.model, c.mileage);
        ASSERT_TRUE(problem) << c.message;
        EXPECT_EQ(problem->message, c.message);
    }
    // Surrounding spaces do not make a value blank, and a mileage of 0 is accepted.
    EXPECT_EQ(checkCarFields(" FORD ", "FOCUS", "0"), std::nullopt);
}

}  // namespace
}  // namespace kilvar::test
