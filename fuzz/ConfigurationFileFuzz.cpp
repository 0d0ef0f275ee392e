// Fuzzes: kilvar_device kilvar_usbsim
// A file given to `kilvar-tool config import`, taken through import's rules: read as a
// configuration (the file's own rules), then the save's checks, and read as a pending save. No
// crash; a configuration read from it writes a file that reads back to the same configuration; a
// configuration import accepts fits the logger's memory (at most 128 cars with distinct numbers from
// 1 to 255, at most 256 exception days, texts within the editors' limits), is accepted again once
// exported and imported, and the records its save writes come back the same from the pending save
// kept before the logger is erased; a pending save read from it writes a file that reads back to
// the same records.
#include "common/DateTime.h"
#include "device/BasicSettings.h"
#include "device/CarList.h"
#include "device/Configuration.h"
#include "device/ConfigurationIni.h"
#include "device/ExceptionDays.h"
#include "device/ExceptionInterval.h"
#include "device/PendingSave.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

namespace {

using namespace kilvar;
using namespace kilvar::fuzz;

bool sameRecords(const DeviceConfiguration& a, const DeviceConfiguration& b)
{
    return a.settings == b.settings && a.cars == b.cars && a.exceptions == b.exceptions;
}

// The characters of a UTF-8 text.
std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    for (const char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// What import accepts: the file's rules and the save's checks.
bool importAccepts(const ConfigurationFromIni& read)
{
    return read.configuration && !checkConfiguration(*read.configuration, formatStoredDateTime);
}

void checkAccepted(const Configuration& configuration)
{
    check(configuration.cars.size() <= maxCars && configuration.exceptionDays.size() <= maxExceptions);
    std::set<int> numbers;
    for (const Car& car : configuration.cars) {
        check(car.id >= 1 && car.id <= largestCarId && numbers.insert(car.id).second);
        check(characters(car.make) <= makeEditLength && characters(car.model) <= modelEditLength &&
              characters(car.VIN) <= vinEditLength);
    }
    for (const LocalExceptionInterval& day : configuration.exceptionDays)
        check(characters(day.description) <= exceptionDescriptionLength);

    const ConfigurationFromIni again = configurationFromIni(configurationToIni(configuration));
    check(importAccepts(again) && *again.configuration == configuration);

    BasicSettings read;
    read.validityFlag = BasicSettings::validFlag;
    read.serialNumber = 20140;
    const DeviceConfiguration device = configurationToDevice(read, configuration);
    check(device.cars.size() == configuration.cars.size() && device.exceptions.size() <= maxExceptions);
    const PendingSaveRead kept = parsePendingSave(pendingSaveText(device));
    check(kept.configuration && sameRecords(*kept.configuration, device));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const ConfigurationFromIni read = configurationFromFileText(text);
    if (read.configuration) {
        const ConfigurationFromIni again = configurationFromIni(configurationToIni(*read.configuration));
        check(again.configuration && *again.configuration == *read.configuration);
    }
    if (importAccepts(read))
        checkAccepted(*read.configuration);

    const PendingSaveRead pending = parsePendingSave(text);
    if (pending.configuration) {
        const PendingSaveRead again = parsePendingSave(pendingSaveText(*pending.configuration));
        check(again.configuration && sameRecords(*again.configuration, *pending.configuration));
    }
    return 0;
}
