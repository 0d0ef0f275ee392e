/*
 * Turns cars into the texts the car list and odometer grid show, and checks a list against the
 * logger's limits: maxCars cars, one-byte car numbers, a make's stored length and the required
 * fields. The functions share no state.
 */
#include "device/CarList.h"

#include "common/TextEncoding.h"

#include <algorithm>

namespace kilvar {

std::string carEntryText(const Car& car)
{
    return std::to_string(car.id) + ". " + car.make;
}

std::string carUnitText(const Car& car)
{
    // Only useMiles 1 gives "Km"; 0 and any other value give "Mile".
    return car.useMiles == 1 ? "Km" : "Mile";
}

std::optional<std::string> makeCutText(std::string_view make)
{
    // Counts code points, not UTF-8 bytes, and rebuilds the kept text from the first 20 of them,
    // so no character is split.
    const std::u32string characters = codePoints(make);
    if (characters.size() <= DeviceCarRecord::makeLength)
        return std::nullopt;
    std::string kept;
    for (std::size_t i = 0; i < DeviceCarRecord::makeLength; ++i)
        appendUtf8(kept, characters[i]);
    return "Make has " + std::to_string(characters.size()) + " characters; the logger keeps the first " +
           std::to_string(DeviceCarRecord::makeLength) + ": " + kept;
}

std::string withoutUnderscores(std::string_view make)
{
    std::string text(make);
    std::erase(text, '_');
    return text;
}

std::optional<std::string> checkCarAdd(std::span<const Car> cars)
{
    if (cars.size() >= maxCars)
        return "The logger holds at most " + std::to_string(maxCars) +
               " cars. Please edit one of the cars instead of adding another.";
    const auto largest =
        std::max_element(cars.begin(), cars.end(), [](const Car& a, const Car& b) { return a.id < b.id; });
    // A largest number of 255 blocks adding, as 256 would not fit the byte; an empty list has no
    // largest and passes.
    if (largest != cars.end() && largest->id >= largestCarId)
        return "A new car would get number " + std::to_string(largest->id + 1) +
               ", but car numbers on the logger end at " + std::to_string(largestCarId) +
               ". Please edit one of the cars instead of adding another.";
    return std::nullopt;
}

std::uint8_t nextCarId(std::span<const Car> cars)
{
    int largest = 0;
    for (const Car& car : cars)
        largest = std::max<int>(largest, car.id);
    // Summed in int, so 255 + 1 is clamped to 255 rather than wrapping to 0; an empty list gives 1
    // and ids {1, 3} give 4.
    return static_cast<std::uint8_t>(std::min(largest + 1, largestCarId));
}

std::string_view trimmedText(std::string_view text)
{
    // Only spaces and tabs are trimmed; a line break is kept.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<CarFieldProblem> checkCarFields(std::string_view make, std::string_view model,
                                              std::string_view mileage)
{
    // Returns at the first fault in field order, so with make and model both blank only the make
    // is reported; spaces alone count as blank.
    if (trimmedText(make).empty())
        return CarFieldProblem{CarField::Make, "Make must have a value"};
    if (trimmedText(model).empty())
        return CarFieldProblem{CarField::Model, "Model must have a value"};
    if (trimmedText(mileage).empty())
        return CarFieldProblem{CarField::Mileage, "Mileage must have a value"};
    return std::nullopt;
}

std::optional<std::string> checkCarList(std::span<const Car> cars)
{
    if (cars.empty())
        return "Error: At least one car must be setup. Please add at least one car.";
    if (cars.size() > maxCars)
        return "The logger holds at most " + std::to_string(maxCars) + " cars; this list has " +
               std::to_string(cars.size()) + ".";
    return std::nullopt;
}

}  // namespace kilvar
