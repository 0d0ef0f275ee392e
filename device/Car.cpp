/*
 * Converts cars to and from fixed-size logger records with code page 1252 text fields, and reads
 * and writes the car list in block 0 from carsFirstPage up. Reading walks page, sector and slot in
 * order and stops at the first record that is erased or lacks a make or model. Writing encodes
 * every car and hands the records to writeRecords. carsInSaveOrder puts the selected car first
 * before saving.
 */
#include "device/Car.h"

#include "common/Bytes.h"
#include "common/TextEncoding.h"
#include "device/DeviceConnection.h"

#include <algorithm>

namespace kilvar {

namespace {

// Byte 0 is the id, followed by make, model and VIN, the miles flag at 59 and a big-endian millage
// at 60.
constexpr std::size_t makeOffset = 1;
constexpr std::size_t modelOffset = 21;
constexpr std::size_t modelFieldLength = 21;  // byte 41 is always 0
constexpr std::size_t vinOffset = 42;
constexpr std::size_t useMilesOffset = 59;
constexpr std::size_t millageOffset = 60;
constexpr std::uint8_t carsLastPage = 62;

void putText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t length, std::string_view utf8)
{
    // The text is converted before it is cut, so length counts code page bytes; putText writes no
    // terminator of its own.
    const std::string text = utf8ToCp1252(utf8);
    std::copy_n(text.begin(), std::min(length, text.size()),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string getText(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length)
{
    const auto field = bytes.subspan(offset, length);
    // The text ends at the first zero byte; a field full to its length is read whole.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return cp1252ToUtf8(std::string(field.begin(), end));
}

}  // namespace

std::vector<Car> carsInSaveOrder(const std::vector<Car>& cars, int selected)
{
    // Example: cars A, B, C with selected 2 give C, A, B; a selected index outside the list keeps
    // the order as it is.
    const bool inside = selected >= 0 && static_cast<std::size_t>(selected) < cars.size();
    std::vector<Car> ordered;
    ordered.reserve(cars.size());
    if (inside)
        ordered.push_back(cars[static_cast<std::size_t>(selected)]);
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (!inside || i != static_cast<std::size_t>(selected))
            ordered.push_back(cars[i]);
    return ordered;
}

std::string carDebugText(const Car& car)
{
    // useMiles is shown as 1 for any nonzero value.
    return "[id=" + std::to_string(car.id) + ", make=" + car.make + ", model=" + car.model +
           ", VIN=" + car.VIN + ", millage=" + std::to_string(car.millage) +
           ", useMiles=" + (car.useMiles != 0 ? "1" : "0") + "]";
}

DeviceCarRecord DeviceCarRecord::fromCar(const Car& car)
{
    DeviceCarRecord record;
    record.bytes[0] = car.id;
    putText(record.bytes, makeOffset, makeLength, car.make);
    putText(record.bytes, modelOffset, modelLength, car.model);
    putText(record.bytes, vinOffset, vinLength, car.VIN);
    record.bytes[useMilesOffset] = car.useMiles;
    putBigEndian32(record.bytes, millageOffset, car.millage);
    return record;
}

DeviceCarRecord DeviceCarRecord::fromBytes(std::span<const std::uint8_t, size> bytes)
{
    DeviceCarRecord record;
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    return record;
}

std::optional<Car> DeviceCarRecord::toCar() const
{
    // A list that fills its last sector has no zero record after it; the erased flash that
    // follows must not read as cars.
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0xFF; }))
        return std::nullopt;
    Car car;
    car.make = getText(bytes, makeOffset, makeLength);
    car.model = getText(bytes, modelOffset, modelFieldLength);
    // A record without a make or a model reads as the end of the list.
    if (car.make.empty() || car.model.empty())
        return std::nullopt;
    car.VIN = getText(bytes, vinOffset, vinLength);
    car.id = bytes[0];
    // Any nonzero miles byte becomes 1.
    car.useMiles = bytes[useMilesOffset] != 0 ? 1 : 0;
    car.millage = getBigEndian32(bytes, millageOffset);
    return car;
}

// Appends to cars without emptying it; a failed read returns commandNotSent and keeps the cars
// read so far.
int DeviceConnection::readCars(std::vector<Car>& cars)
{
    if (!isOpen())
        return result::notConnected;
    Sector buffer{};
    for (std::uint8_t page = carsFirstPage; page <= carsLastPage; ++page) {
        for (std::uint8_t sector = 0; sector < sectorsPerPage; ++sector) {
            if (readPage(0, page, sector, buffer, readRetries) != result::success)
                return result::commandNotSent;
            for (std::size_t slot = 0; slot < carsPerSector; ++slot) {
                // Slot n starts n × DeviceCarRecord::size bytes into the sector.
                const auto bytes =
                    std::span(buffer).subspan(slot * DeviceCarRecord::size).first<DeviceCarRecord::size>();
                std::optional<Car> car = DeviceCarRecord::fromBytes(bytes).toCar();
                // The first record that is not a car ends the list with success.
                if (!car)
                    return result::success;
                cars.push_back(std::move(*car));
            }
        }
    }
    return result::success;
}

int DeviceConnection::writeCars(const std::vector<Car>& cars)
{
    if (!isOpen())
        return result::notConnected;
    // More would overwrite the start of the GPS log.
    if (cars.size() > maxCars)
        return result::commandNotSent;
    std::vector<DeviceCarRecord> records;
    records.reserve(cars.size());
    for (const Car& car : cars)
        records.push_back(DeviceCarRecord::fromCar(car));
    // The spans point into records, which is complete before they are taken, so no reallocation
    // can move the bytes they refer to; records must stay alive through writeRecords.
    std::vector<std::span<const std::uint8_t>> spans;
    spans.reserve(records.size());
    for (const DeviceCarRecord& record : records)
        spans.emplace_back(record.bytes);
    return writeRecords(spans, DeviceCarRecord::size, 0, carsFirstPage, 0);
}

}  // namespace kilvar
