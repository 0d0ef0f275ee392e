#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kilvar {

// A car the logger is used in. Texts are UTF-8 here and Windows-1252 on the logger.
struct Car {
    std::uint8_t id = 0;
    std::string make;
    std::string model;
    std::string VIN;
    std::uint32_t millage = 0;  // odometer reading entered by the user
    std::uint8_t useMiles = 0;  // 0: distances in miles, 1: in kilometres

    bool operator==(const Car&) const = default;
};

// "[id=..., make=..., model=..., VIN=..., millage=..., useMiles=...]", as the engineering panel
// and kilvar-tool show a car.
std::string carDebugText(const Car& car);

// The car list as a save writes it: the selected car first (when the index is inside the list),
// then every other car in list order, so the selected car is the logger's first record.
std::vector<Car> carsInSaveOrder(const std::vector<Car>& cars, int selected);

// The stored form of a car: 64 bytes, eight to a sector from block 0 page 59 on.
struct DeviceCarRecord {
    static constexpr std::size_t size = 64;
    static constexpr std::size_t makeLength = 20;
    static constexpr std::size_t modelLength = 20;
    static constexpr std::size_t vinLength = 17;

    std::array<std::uint8_t, size> bytes{};

    static DeviceCarRecord fromCar(const Car& car);
    static DeviceCarRecord fromBytes(std::span<const std::uint8_t, size> bytes);

    // Empty for a record that ends the list: no make, no model, or erased flash (all 0xFF).
    std::optional<Car> toCar() const;
};

inline constexpr std::uint8_t carsFirstPage = 59;
inline constexpr std::size_t carsPerSector = 8;
// Pages 59 to 62; a longer list would run into the GPS log.
inline constexpr std::size_t maxCars = 128;

}  // namespace kilvar
