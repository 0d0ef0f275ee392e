// Fuzzes: kilvar_common
// The date-time and number fields of the data file as any text: no crash, and a value that parses
// is written in the stored form, which reads back to the same text again (the form is stable, so a
// rewrite changes no trip).
#include "common/DateTime.h"
#include "common/NumberText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kilvar;
    const std::string_view field(reinterpret_cast<const char*>(data), size);

    if (const std::optional<DateTime> time = parseStoredDateTime(field)) {
        if (!std::isfinite(*time))
            __builtin_trap();
        const std::string written = formatStoredDateTime(*time);
        const std::optional<DateTime> back = parseStoredDateTime(written);
        if (!back || formatStoredDateTime(*back) != written)
            __builtin_trap();
    }
    if (const std::optional<double> number = parseStoredFloat(field)) {
        const std::string written = formatStoredFloat(*number);
        const std::optional<double> back = parseStoredFloat(written);
        if (!back || formatStoredFloat(*back) != written)
            __builtin_trap();
    }
    (void)parseStoredInteger(field);
    (void)parseWholeNumber(field);
    return 0;
}
