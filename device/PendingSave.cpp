/*
 * Turns a device configuration into the text of a pending-save INI file and back, and finds such
 * files in a folder. pendingSaveText writes each record as uppercase hexadecimal under one
 * section. parsePendingSave reads the records back through one PendingSaveReader, whose error text
 * is shared by readSettings, readCars and readExceptionDays, called in that order: once it is set,
 * every later read returns nothing, so the first fault is the one reported. writePendingSave and
 * readPendingSave add the file access, and pendingSaves lists the files named by a serial number,
 * newest first.
 */
#include "device/PendingSave.h"

#include "common/AtomicFile.h"
#include "common/Bytes.h"
#include "common/IniFile.h"
#include "common/NumberText.h"
#include "common/TextEncoding.h"

#include <algorithm>
#include <system_error>

namespace kilvar {

namespace {

constexpr const char* section = "PendingSave";

// Each byte becomes two uppercase digits, high nibble first: 0xA5 gives "A5", so the text is twice
// as long as the bytes.
std::string hexText(std::span<const std::uint8_t> bytes)
{
    constexpr const char* digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// The characters are read as unsigned bytes, so a Windows-1252 character such as 0xE9 is written
// "E9".
std::string hexText(std::string_view bytes)
{
    return hexText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Odd length, or any character hexDigitValue rejects with a negative value, gives nothing. Empty
// text gives an empty vector, not nothing. For example, "C3" gives 12 * 16 + 3 = 195.
std::optional<std::vector<std::uint8_t>> hexBytes(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Only a count of exactly 1 takes the singular: "1 car", "0 cars", "3 cars".
std::string counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Reads the file's keys, stopping at the first fault.
class PendingSaveReader {
public:
    // Keeps a reference, so the IniFile must outlive the reader.
    explicit PendingSaveReader(const IniFile& ini) : ini_(ini) {}

    // Empty while every read has succeeded. The first message set stays, because each read returns
    // nothing at once while it is set.
    std::string error;

    // The key's bytes when its value holds exactly `size` of them (any number when size is 0).
    std::optional<std::vector<std::uint8_t>> bytes(const std::string& key, std::size_t size)
    {
        if (!error.empty())
            return std::nullopt;
        std::optional<std::vector<std::uint8_t>> bytes = hexBytes(ini_.readString(section, key, ""));
        // An absent key reads as "", which hexBytes accepts as zero bytes. So for size 0 only
        // keyExists turns a missing key into an error, while a present but empty value passes.
        if (!ini_.keyExists(section, key) || !bytes || (size != 0 && bytes->size() != size)) {
            error = key + " is missing or is not " +
                    (size != 0 ? std::to_string(size) + " bytes in hexadecimal" : "bytes in hexadecimal");
            return std::nullopt;
        }
        return bytes;
    }

    // The value must be a whole number from 0 to most: "Cars=-1" or a count above maxCars gives
    // the error. The cast to unsigned comes only after the negative check.
    std::optional<std::size_t> count(const char* key, std::size_t most)
    {
        if (!error.empty())
            return std::nullopt;
        const std::optional<std::int64_t> value = parseWholeNumber(ini_.readString(section, key, ""));
        if (!value || *value < 0 || static_cast<std::uint64_t>(*value) > most) {
            error = std::string(key) + " must be a number from 0 to " + std::to_string(most);
            return std::nullopt;
        }
        return static_cast<std::size_t>(*value);
    }

private:
    const IniFile& ini_;
};

// The record must pass isValid, and the SerialNumber text must equal its decimal serial exactly,
// so "020140" is rejected against 20140.
void readSettings(PendingSaveReader& reader, const IniFile& ini, DeviceConfiguration& configuration)
{
    const auto bytes = reader.bytes("Settings", BasicSettings::size);
    if (!bytes)
        return;
    // reader.bytes has already required exactly BasicSettings::size bytes, which the fixed-extent
    // span needs.
    configuration.settings = BasicSettings::fromBytes(
        std::span<const std::uint8_t, BasicSettings::size>(bytes->data(), bytes->size()));
    if (!configuration.settings.isValid())
        reader.error = "the settings record is not valid";
    else if (ini.readString(section, "SerialNumber", "") !=
             std::to_string(configuration.settings.serialNumber))
        reader.error = "SerialNumber is not the serial number of the settings record";
}

void readCars(PendingSaveReader& reader, DeviceConfiguration& configuration)
{
    const std::optional<std::size_t> count = reader.count("Cars", maxCars);
    // Keys run Car1 to CarN. When count returned nothing the loop never starts, and the error it
    // set stands.
    for (std::size_t i = 1; count && i <= *count; ++i) {
        const std::string key = "Car" + std::to_string(i);
        const auto bytes = reader.bytes(key, DeviceCarRecord::size);
        if (!bytes)
            return;
        std::optional<Car> car =
            DeviceCarRecord::fromBytes(
                std::span<const std::uint8_t, DeviceCarRecord::size>(bytes->data(), bytes->size()))
                .toCar();
        // A record toCar rejects stops the read. Cars read before it stay in the configuration,
        // but the parse still fails.
        if (!car) {
            reader.error = key + " is not a car";
            return;
        }
        configuration.cars.push_back(std::move(*car));
    }
}

void readExceptionDays(PendingSaveReader& reader, const IniFile& ini, DeviceConfiguration& configuration)
{
    const std::optional<std::size_t> count = reader.count("ExceptionDays", maxExceptions);
    for (std::size_t i = 1; count && i <= *count; ++i) {
        const std::string key = "ExceptionDay" + std::to_string(i);
        const std::string value = ini.readString(section, key, "");
        // The value splits at its first blank into the entry's hex and the description's hex. With
        // no blank the description is empty, which hexBytes accepts, so a description is optional.
        // A missing key reads "" and fails the entry-size check.
        const std::size_t blank = value.find(' ');
        const std::optional<std::vector<std::uint8_t>> entry = hexBytes(value.substr(0, blank));
        const std::optional<std::vector<std::uint8_t>> description =
            hexBytes(blank == std::string::npos ? std::string() : value.substr(blank + 1));
        // An entry starting with 0 or 0xFF would end the list on the logger.
        if (!entry || entry->size() != ExceptionInterval::entrySize || (*entry)[0] == 0 ||
            (*entry)[0] == 0xFF || !description) {
            reader.error = key + " is missing or is not an exception day";
            return;
        }
        ExceptionInterval exception = ExceptionInterval::fromEntryBytes(
            std::span<const std::uint8_t, ExceptionInterval::entrySize>(entry->data(), entry->size()));
        // The reverse of pendingSaveText, which stores descriptions in Windows-1252.
        exception.description = cp1252ToUtf8(std::string(description->begin(), description->end()));
        configuration.exceptions.push_back(std::move(exception));
    }
}

}  // namespace

std::filesystem::path pendingSavePath(const std::filesystem::path& folder, std::uint32_t serialNumber)
{
    // For example, serial 20140 gives folder/20140.pending-save, the name pendingSaves parses
    // back.
    return folder / (std::to_string(serialNumber) + std::string(pendingSaveExtension));
}

std::string pendingSaveText(const DeviceConfiguration& configuration)
{
    IniFile ini;
    ini.writeInteger(section, "SerialNumber", configuration.settings.serialNumber);
    ini.writeString(section, "Settings", hexText(configuration.settings.toBytes()));
    ini.writeInteger(section, "Cars", static_cast<std::int64_t>(configuration.cars.size()));
    for (std::size_t i = 0; i < configuration.cars.size(); ++i)
        ini.writeString(section, "Car" + std::to_string(i + 1),
                        hexText(DeviceCarRecord::fromCar(configuration.cars[i]).bytes));
    ini.writeInteger(section, "ExceptionDays", static_cast<std::int64_t>(configuration.exceptions.size()));
    for (std::size_t i = 0; i < configuration.exceptions.size(); ++i) {
        const ExceptionInterval& exception = configuration.exceptions[i];
        std::string value = hexText(exception.entryBytes());
        // Only entries for which descriptionStoredOnLogger holds and whose description is not
        // empty get the blank and the description. Others are written as the entry alone and read
        // back with an empty description.
        if (descriptionStoredOnLogger(i) && !exception.description.empty())
            value += " " + hexText(utf8ToCp1252(exception.description));
        ini.writeString(section, "ExceptionDay" + std::to_string(i + 1), value);
    }
    return ini.text();
}

bool isPendingSaveText(std::string_view text)
{
    // Only the section's presence is tested; its keys are checked later by parsePendingSave.
    return IniFile::parse(text).sectionExists(section);
}

PendingSaveRead parsePendingSave(std::string_view text)
{
    const IniFile ini = IniFile::parse(text);
    if (!ini.sectionExists(section))
        return {std::nullopt, "it has no [PendingSave] section"};
    DeviceConfiguration configuration;
    PendingSaveReader reader(ini);
    readSettings(reader, ini, configuration);
    readCars(reader, configuration);
    readExceptionDays(reader, ini, configuration);
    // An empty error means all three reads succeeded, so the configuration is complete.
    if (!reader.error.empty())
        return {std::nullopt, reader.error};
    return {std::move(configuration), {}};
}

Status writePendingSave(const std::filesystem::path& path, const DeviceConfiguration& configuration)
{
    std::error_code error;
    // The folder is created when missing. This error_code is not examined; only the write's Status
    // is returned.
    std::filesystem::create_directories(path.parent_path(), error);
    return writeFileAtomically(path, pendingSaveText(configuration));
}

PendingSaveRead readPendingSave(const std::filesystem::path& path)
{
    std::string bytes;
    if (const Status read = IniFile::readFile(path, bytes); !read)
        return {std::nullopt, read.message()};
    PendingSaveRead parsed = parsePendingSave(bytes);
    if (!parsed.configuration)
        parsed.error = path.string() + " is not a pending save of Kilvar Log: " + parsed.error + ".";
    return parsed;
}

std::vector<PendingSaveFile> pendingSaves(const std::filesystem::path& folder)
{
    struct Found {
        PendingSaveFile file;
        std::filesystem::file_time_type written;
    };
    std::vector<Found> found;
    std::error_code error;
    // With the error_code overload, a missing or unreadable folder yields no entries, so the list
    // is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(pendingSaveExtension) || !entry.is_regular_file(error))
            continue;
        const std::string digits = name.substr(0, name.size() - pendingSaveExtension.size());
        const std::optional<std::int64_t> serial = parseWholeNumber(digits);
        // Only canonical names count. "020140", "+5" and values above 32 bits are skipped, and
        // comparing with to_string rejects leading zeros, so each file maps to one serial and
        // matches pendingSavePath.
        if (!serial || digits.find_first_not_of("0123456789") != std::string::npos || *serial > 0xFFFF'FFFF ||
            std::to_string(*serial) != digits)
            continue;
        found.push_back({{static_cast<std::uint32_t>(*serial), entry.path()}, entry.last_write_time(error)});
    }
    // Newest write time first. std::sort is not stable, so files with equal times have no fixed
    // order.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.written > b.written; });
    std::vector<PendingSaveFile> files;
    for (Found& f : found)
        files.push_back(std::move(f.file));
    return files;
}

std::string pendingSaveContentText(const DeviceConfiguration& configuration)
{
    return "the settings of Serial No: " + std::to_string(configuration.settings.serialNumber) + " with " +
           counted(configuration.cars.size(), "car", "cars") + " and " +
           counted(configuration.exceptions.size(), "exception day", "exception days");
}

}  // namespace kilvar
