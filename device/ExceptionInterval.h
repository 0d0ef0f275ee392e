#pragma once

#include "common/DateTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kilvar {

// A period that does not follow the work schedule, as the logger keeps it: month, day, hour and
// minute of start and end in GMT (no year), and a description (UTF-8 here).
struct ExceptionInterval {
    static constexpr std::size_t entrySize = 8;
    static constexpr std::size_t descriptionSize = 32;

    std::uint8_t startMonth = 0;
    std::uint8_t startDay = 0;
    std::uint8_t startHour = 0;
    std::uint8_t startMin = 0;
    std::uint8_t endMonth = 0;
    std::uint8_t endDay = 0;
    std::uint8_t endHour = 0;
    std::uint8_t endMin = 0;
    std::string description;

    bool operator==(const ExceptionInterval&) const = default;

    std::array<std::uint8_t, entrySize> entryBytes() const;
    static ExceptionInterval fromEntryBytes(std::span<const std::uint8_t, entrySize> bytes);
};

// An exception day in the user's local time; a date of 0 stands for one the user left empty.
struct LocalExceptionInterval {
    DateTime start = 0;
    DateTime end = 0;
    std::string description;

    bool operator==(const LocalExceptionInterval&) const = default;
    bool isComplete() const { return start != 0 && end != 0; }
};

inline constexpr std::uint8_t exceptionDescriptionsPage = 57;
inline constexpr std::uint8_t exceptionEntriesPage = 58;
inline constexpr std::size_t exceptionsPerSector = 64;
inline constexpr std::size_t descriptionsPerSector = 16;
inline constexpr std::size_t maxExceptions = 256;
inline constexpr std::size_t maxExceptionDescriptions = 64;

// The engineering panel's line for an entry: "Exception  12 24 13 0 12 26 23 0  description".
std::string exceptionDebugText(const ExceptionInterval& exception);

// Local start and end (0 when the user left them empty) to the logger's GMT fields; the year is
// dropped.
ExceptionInterval exceptionToDevice(DateTime localStart, DateTime localEnd, std::string_view description,
                                    int gmtOffset);

// The stored GMT fields, placed in the given year, back to local time. Empty when the stored
// numbers do not form a date and time (a 29 February outside a leap year, month 0, ...).
std::optional<LocalExceptionInterval> exceptionFromDevice(const ExceptionInterval& exception, int currentYear,
                                                          int gmtOffset);

}  // namespace kilvar
