/*
 * Walks the UTF-8 text one code point at a time and reports the first one the logger cannot keep:
 * a control character is named by its code, any other character outside what inCp1252 accepts is
 * shown itself with its code.
 */
#include "device/LoggerText.h"

#include "common/TextEncoding.h"

#include <array>
#include <cstdio>

namespace kilvar {

namespace {

bool isControl(char32_t c)
{
    // Covers the C0 range, DEL and the C1 range: tab U+0009 and U+0085 both count.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::string codePointName(char32_t c)
{
    std::array<char, 16> text{};
    // At least four hex digits: U+0141, and U+1F600 for a character beyond the first plane.
    std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(c));
    return text.data();
}

}  // namespace

std::optional<std::string> loggerTextProblem(std::string_view field, std::string_view utf8)
{
    for (const char32_t c : codePoints(utf8)) {
        if (isControl(c))
            return std::string(field) + " holds a control character (" + codePointName(c) +
                   "), which the logger cannot store";
        if (!inCp1252(c)) {
            std::string character;
            appendUtf8(character, c);
            return std::string(field) + " holds \"" + character + "\" (" + codePointName(c) +
                   "), a character the logger cannot store";
        }
    }
    return std::nullopt;
}

}  // namespace kilvar
