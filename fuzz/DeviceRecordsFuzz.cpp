// Fuzzes: kilvar_device kilvar_usbsim
// libFuzzer options: -max_len=512
// One sector as the logger may hold it, read as each of the records that come from the logger: the
// settings record, eight car records, 64 exception-day entries. Whatever the bytes, the settings
// record writes back byte for byte, an exception entry gives back its eight bytes, and a car read
// and written once more stays the car it was read as, with texts of valid UTF-8 within their fields.
#include "common/TextEncoding.h"
#include "device/BasicSettings.h"
#include "device/Car.h"
#include "device/ExceptionInterval.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using namespace kilvar;

using Sector = std::array<std::uint8_t, 512>;

void checkSettings(const Sector& sector)
{
    const auto bytes = std::span(sector).first<BasicSettings::size>();
    const BasicSettings settings = BasicSettings::fromBytes(bytes);
    const auto written = settings.toBytes();
    if (!std::equal(written.begin(), written.end(), bytes.begin()))
        __builtin_trap();
}

// Texts of at most `bytes` Windows-1252 characters, each at most three bytes of UTF-8.
bool fits(const std::string& text, std::size_t bytes)
{
    return isValidUtf8(text) && text.size() <= 3 * bytes;
}

void checkCars(const Sector& sector)
{
    for (std::size_t slot = 0; slot < carsPerSector; ++slot) {
        const auto bytes =
            std::span(sector).subspan(slot * DeviceCarRecord::size).first<DeviceCarRecord::size>();
        const std::optional<Car> car = DeviceCarRecord::fromBytes(bytes).toCar();
        if (!car)
            continue;
        if (!fits(car->make, DeviceCarRecord::makeLength) ||
            !fits(car->model, DeviceCarRecord::modelLength + 1) ||
            !fits(car->VIN, DeviceCarRecord::vinLength) || car->make.empty() || car->model.empty())
            __builtin_trap();
        const std::optional<Car> saved = DeviceCarRecord::fromCar(*car).toCar();
        if (!saved || saved->id != car->id || saved->make != car->make || saved->VIN != car->VIN ||
            saved->millage != car->millage || saved->useMiles != car->useMiles)
            __builtin_trap();
        const std::optional<Car> again = DeviceCarRecord::fromCar(*saved).toCar();
        if (!again || *again != *saved)
            __builtin_trap();
    }
}

void checkExceptions(const Sector& sector)
{
    for (std::size_t slot = 0; slot < exceptionsPerSector; ++slot) {
        const auto bytes = std::span(sector)
                               .subspan(slot * ExceptionInterval::entrySize)
                               .first<ExceptionInterval::entrySize>();
        const ExceptionInterval exception = ExceptionInterval::fromEntryBytes(bytes);
        const auto written = exception.entryBytes();
        if (!std::equal(written.begin(), written.end(), bytes.begin()))
            __builtin_trap();
        (void)exceptionDebugText(exception);
        (void)exceptionFromDevice(exception, 2012, bytes[0] % 25 - 12);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The rest of a short input reads as erased flash.
    Sector sector;
    sector.fill(0xFF);
    std::copy_n(data, std::min(size, sector.size()), sector.begin());
    checkSettings(sector);
    checkCars(sector);
    checkExceptions(sector);
    return 0;
}
