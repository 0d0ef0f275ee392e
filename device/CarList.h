#pragma once

#include "device/Car.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar {

// What the car editor lets a user type. A 21st make character is not stored on the logger.
inline constexpr std::size_t makeEditLength = 21;
inline constexpr std::size_t modelEditLength = 20;
inline constexpr std::size_t vinEditLength = 17;
inline constexpr std::size_t mileageEditDigits = 7;
// Car numbers are one byte on the logger.
inline constexpr int largestCarId = 255;

// "2. FORD": the car's number, ". " and its make, as the current-car list and the odometer grid
// show it.
std::string carEntryText(const Car& car);

// The odometer grid's unit: "Km" or "Mile".
std::string carUnitText(const Car& car);

// The car editor takes a 21st character of a make, which the logger does not keep: what it keeps,
// as "Make has 21 characters; the logger keeps the first 20: ...". Empty for a make that fits.
std::optional<std::string> makeCutText(std::string_view make);

// "_" separates the fields of a car row in the device profile, so a make never holds one.
std::string withoutUnderscores(std::string_view make);

// Why no car can be added: the logger holds 128 cars, and numbers above 255 do not fit its byte.
std::optional<std::string> checkCarAdd(std::span<const Car> cars);

// The number of a new car: the largest number in the list plus 1, and at least 1. Only valid when
// checkCarAdd found nothing.
std::uint8_t nextCarId(std::span<const Car> cars);

// The make, model and mileage as typed: the message of the first one that is empty or blank.
enum class CarField { Make, Model, Mileage };
struct CarFieldProblem {
    CarField field;
    std::string message;
};
std::optional<CarFieldProblem> checkCarFields(std::string_view make, std::string_view model,
                                              std::string_view mileage);

// The message when the list is empty or longer than the logger holds.
std::optional<std::string> checkCarList(std::span<const Car> cars);

// Without blanks at either end.
std::string_view trimmedText(std::string_view text);

}  // namespace kilvar
