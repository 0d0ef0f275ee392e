/*
 * Converts exception days between the logger's 8-byte GMT entries with 32-byte descriptions and
 * the program's types, and reads and writes them on two pages. readExceptions walks the entries
 * page sector by sector until an entry whose first byte is 0 or 0xFF, then reads descriptions for
 * at most the first 64 entries from the descriptions page. writeExceptions packs the entries and
 * then the descriptions into sectors through SectorFiller, which writes each sector as it fills
 * and zero-pads the last. Descriptions pass through utf8ToCp1252 on the way out and cp1252ToUtf8
 * on the way in.
 */
#include "device/ExceptionInterval.h"

#include "common/TextEncoding.h"
#include "device/DeviceConnection.h"

#include <algorithm>
#include <vector>

namespace kilvar {

namespace {

constexpr std::uint8_t entryErased = 0xFF;

bool endsList(std::span<const std::uint8_t> entry)
{
    // Only the first byte, the start month, decides; no real month is 0 or 0xFF.
    return entry[0] == 0 || entry[0] == entryErased;
}

std::string descriptionAt(const Sector& sector, std::size_t index)
{
    // Sixteen 32-byte fields fill a 512-byte sector; index 17 reads bytes 32 to 63 of the sector
    // the caller loaded for it.
    const auto field =
        std::span(sector).subspan((index % descriptionsPerSector) * ExceptionInterval::descriptionSize,
                                  ExceptionInterval::descriptionSize);
    // A field with no zero byte keeps all 32 bytes.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return cp1252ToUtf8(std::string(field.begin(), end));
}

// The stored description: up to and including its terminating zero, never more than 32 bytes.
std::string storedDescription(std::string_view utf8)
{
    // The zero is appended before the cut, so a text of 32 bytes or more fills the field with no
    // terminator; a shorter one keeps its zero and the filler's zeroed buffer pads the rest.
    std::string text = utf8ToCp1252(utf8);
    text.push_back('\0');
    if (text.size() > ExceptionInterval::descriptionSize)
        text.resize(ExceptionInterval::descriptionSize);
    return text;
}

std::optional<DateTime> gmtFieldsToLocal(int year, int month, int day, int hour, int minute, int gmtOffset)
{
    // Fields that form no date, such as month 0 or 29 February outside a leap year, give no value.
    const std::optional<DateTime> gmt = encodeDateTime(year, month, day, hour, minute);
    if (!gmt)
        return std::nullopt;
    // Encoded again from its fields, so that the value equals the one the user's date and time give
    // (adding the offset's fraction of a day can leave it a rounding step away).
    return encodeDateTime(decodeDateTime(toLocalTime(*gmt, gmtOffset)));
}

// Writes full sectors of one page from slots of `slotSize` bytes; the entry and the description
// lists share this walk.
class SectorFiller {
public:
    // slotSize must divide the sector evenly: 8-byte entries give 64 slots and 32-byte
    // descriptions 16.
    SectorFiller(DeviceConnection& connection, std::uint8_t page, std::size_t slotSize)
        : connection_(connection), page_(page), slotSize_(slotSize)
    {}

    // Once every sector of the page is written, callers stop adding, so further items are not
    // stored.
    bool full() const { return sector_ == sectorsPerPage; }

    // False when a sector write failed with a negative code.
    bool add(std::span<const std::uint8_t> bytes)
    {
        std::copy(bytes.begin(), bytes.end(),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(slot_ * slotSize_));
        // With 8-byte slots the 64th add completes the sector and writes it.
        if (++slot_ < sectorSize / slotSize_)
            return true;
        return flush();
    }

    // Writes a partly filled sector; false when the write failed with a negative code.
    bool finish() { return slot_ == 0 || flush(); }

    int lastResult() const { return lastResult_; }
    // The logger's error byte of the first sector it refused, 0 when it took every one.
    int firstErrorByte() const { return firstErrorByte_; }

private:
    bool flush()
    {
        lastResult_ = connection_.writePage(0, page_, static_cast<std::uint8_t>(sector_), buffer_);
        // A positive result is the logger's error byte: only the first is kept, and it does not
        // stop the walk, since flush still returns true.
        if (lastResult_ > 0 && firstErrorByte_ == 0)
            firstErrorByte_ = lastResult_;
        ++sector_;
        slot_ = 0;
        // Zeroing makes the slots after the last entry start with 0, which readExceptions reads as
        // the end of the list.
        buffer_.fill(0);
        return lastResult_ >= 0;
    }

    DeviceConnection& connection_;
    std::uint8_t page_;
    std::size_t slotSize_;
    Sector buffer_{};
    std::size_t slot_ = 0;
    int sector_ = 0;
    int lastResult_ = result::success;
    int firstErrorByte_ = result::success;
};

}  // namespace

std::array<std::uint8_t, ExceptionInterval::entrySize> ExceptionInterval::entryBytes() const
{
    // Start fields before end fields, each month first, so comparing these arrays orders entries
    // by position in a year.
    return {startMonth, startDay, startHour, startMin, endMonth, endDay, endHour, endMin};
}

ExceptionInterval ExceptionInterval::fromEntryBytes(std::span<const std::uint8_t, entrySize> bytes)
{
    ExceptionInterval exception;
    exception.startMonth = bytes[0];
    exception.startDay = bytes[1];
    exception.startHour = bytes[2];
    exception.startMin = bytes[3];
    exception.endMonth = bytes[4];
    exception.endDay = bytes[5];
    exception.endHour = bytes[6];
    exception.endMin = bytes[7];
    return exception;
}

std::string exceptionDebugText(const ExceptionInterval& exception)
{
    std::string text = "Exception  ";
    for (const std::uint8_t number : exception.entryBytes())
        text += std::to_string(number) + " ";
    return text + " " + exception.description;
}

ExceptionInterval exceptionToDevice(DateTime localStart, DateTime localEnd, std::string_view description,
                                    int gmtOffset)
{
    // The negated offset gives GMT; the year of each end is read and then dropped.
    const CivilDateTime start = decodeDateTime(toLocalTime(localStart, -gmtOffset));
    const CivilDateTime end = decodeDateTime(toLocalTime(localEnd, -gmtOffset));
    ExceptionInterval exception;
    exception.startMonth = static_cast<std::uint8_t>(start.month);
    exception.startDay = static_cast<std::uint8_t>(start.day);
    exception.startHour = static_cast<std::uint8_t>(start.hour);
    exception.startMin = static_cast<std::uint8_t>(start.minute);
    exception.endMonth = static_cast<std::uint8_t>(end.month);
    exception.endDay = static_cast<std::uint8_t>(end.day);
    exception.endHour = static_cast<std::uint8_t>(end.hour);
    exception.endMin = static_cast<std::uint8_t>(end.minute);
    exception.description = std::string(description);
    return exception;
}

std::optional<LocalExceptionInterval> exceptionFromDevice(const ExceptionInterval& exception, int currentYear,
                                                          int gmtOffset)
{
    const std::optional<DateTime> start =
        gmtFieldsToLocal(currentYear, exception.startMonth, exception.startDay, exception.startHour,
                         exception.startMin, gmtOffset);
    const std::optional<DateTime> end = gmtFieldsToLocal(currentYear, exception.endMonth, exception.endDay,
                                                         exception.endHour, exception.endMin, gmtOffset);
    if (!start || !end)
        return std::nullopt;
    // Both ends are placed in the same year, so a stored end earlier in the year than its start
    // comes back ending before it starts.
    return LocalExceptionInterval{*start, *end, exception.description};
}

int DeviceConnection::readExceptions(std::vector<ExceptionInterval>& exceptions)
{
    if (!isOpen())
        return result::notConnected;
    // Entries are appended after what the vector already holds; first marks where this read's
    // entries begin, so descriptions land on them.
    const std::size_t first = exceptions.size();
    Sector buffer{};
    bool ended = false;
    for (std::uint8_t sector = 0; sector < sectorsPerPage && !ended; ++sector) {
        const int code = readPage(0, exceptionEntriesPage, sector, buffer, readRetries);
        // A failed read returns at once and leaves the entries read so far in the vector.
        if (code < 0)
            return code;
        for (std::size_t slot = 0; slot < exceptionsPerSector && !ended; ++slot) {
            const auto entry = std::span(buffer)
                                   .subspan(slot * ExceptionInterval::entrySize)
                                   .first<ExceptionInterval::entrySize>();
            ended = endsList(entry);
            if (!ended)
                exceptions.push_back(ExceptionInterval::fromEntryBytes(entry));
        }
    }

    // Only the first 64 entries have a stored description; the others keep theirs empty.
    const std::size_t described = std::min(exceptions.size() - first, maxExceptionDescriptions);
    int loadedSector = -1;
    for (std::size_t i = 0; i < described; ++i) {
        // Descriptions 0 to 15 sit in sector 0 and 16 to 31 in sector 1; loadedSector reads each
        // sector once rather than once per description.
        const int sector = static_cast<int>(i / descriptionsPerSector);
        if (sector != loadedSector) {
            const int code = readPage(0, exceptionDescriptionsPage, static_cast<std::uint8_t>(sector), buffer,
                                      readRetries);
            if (code < 0)
                return code;
            loadedSector = sector;
        }
        // The buffer that held entry sectors is reused here; the entries are already copied out.
        exceptions[first + i].description = descriptionAt(buffer, i);
    }
    return result::success;
}

int DeviceConnection::writeExceptions(const std::vector<ExceptionInterval>& exceptions)
{
    if (!isOpen())
        return result::notConnected;

    // Entries are written before descriptions; a negative code on the entries page stops before
    // any description is written.
    SectorFiller entries(*this, exceptionEntriesPage, ExceptionInterval::entrySize);
    for (std::size_t i = 0; i < exceptions.size() && !entries.full(); ++i)
        if (!entries.add(exceptions[i].entryBytes()))
            return entries.lastResult();
    if (!entries.finish())
        return entries.lastResult();

    SectorFiller descriptions(*this, exceptionDescriptionsPage, ExceptionInterval::descriptionSize);
    for (std::size_t i = 0; i < exceptions.size() && !descriptions.full(); ++i) {
        const std::string text = storedDescription(exceptions[i].description);
        if (!descriptions.add(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
            return descriptions.lastResult();
    }
    if (!descriptions.finish())
        return descriptions.lastResult();
    // An error byte does not stop the walk, but a sector the logger refused is reported whichever
    // sector it was: the entries without their descriptions are as lost as the other way round.
    if (entries.firstErrorByte() != result::success)
        return entries.firstErrorByte();
    return descriptions.firstErrorByte();
}

}  // namespace kilvar
