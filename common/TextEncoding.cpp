/*
 * Converts text between Windows-1252 bytes and UTF-8, checks UTF-8 validity and splits UTF-8 into
 * code points. The validation, conversion and code-point functions share nextCodePoint, a strict
 * decoder of one UTF-8 sequence. cp1252ToCodePoint and codePointToCp1252 both read the
 * highControls table, so each byte from 0x80 to 0x9F round-trips. Invalid input becomes "?" when
 * converting towards Windows-1252 and U+FFFD when converting towards code points.
 */
#include "common/TextEncoding.h"

#include <array>
#include <cstdint>
#include <optional>

namespace kilvar {

namespace {

// Bytes 0x80 to 0x9F. The five bytes Windows-1252 leaves undefined map to the C1 control of the
// same value, as Windows converts them.
constexpr std::array<char16_t, 32> highControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t cp1252ToCodePoint(unsigned char byte)
{
    // Only 0x80 to 0x9F are looked up; every other byte's value is its code point, so 0xE9 gives
    // U+00E9.
    if (byte >= 0x80 && byte <= 0x9F)
        return highControls[byte - 0x80];
    return byte;
}

// Decodes one well-formed UTF-8 sequence at bytes[pos] (no overlong forms, no surrogates, nothing
// above U+10FFFF) and advances pos; empty and pos unchanged when the bytes there are not one.
std::optional<char32_t> nextCodePoint(std::string_view bytes, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the sequence length and its low bits the first payload bits:
    // 0xC3 matches 110xxxxx, so the length is 2 and the payload is 0x03.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
    // never reads past it.
    if (bytes.size() - pos < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[pos + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (next & 0x3F);
    }
    // The per-length minimum rejects overlong forms (C0 80 decodes to 0, below 0x80); surrogates
    // and values past U+10FFFF are rejected too.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    pos += length;
    return c;
}

char codePointToCp1252(char32_t c)
{
    // ASCII and 0xA0 to 0xFF keep their value as the byte; anything else must be found in the
    // table or becomes '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < highControls.size(); ++i)
        if (highControls[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

void appendUtf8(std::string& out, char32_t c)
{
    // Each branch writes a lead byte carrying the length marker, then six bits per continuation
    // byte: U+00E9 gives C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isValidUtf8(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Runs of ASCII are the common case in the data files.
        while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80)
            ++pos;
        // nextCodePoint advances pos on success, so the loop always makes progress; a failing
        // sequence ends the check at once.
        if (pos < bytes.size() && !nextCodePoint(bytes, pos))
            return false;
    }
    return true;
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Each byte yields one to three UTF-8 bytes, so the reserve is a lower bound.
    out.reserve(bytes.size());
    for (const char byte : bytes)
        appendUtf8(out, cp1252ToCodePoint(static_cast<unsigned char>(byte)));
    return out;
}

std::string utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (const auto c = nextCodePoint(text, pos)) {
            out += codePointToCp1252(*c);
        } else {
            // An invalid byte becomes one '?' and is skipped on its own, so decoding resumes at
            // the next byte.
            out += '?';
            ++pos;
        }
    }
    return out;
}

std::string decodeUtf8OrCp1252(std::string_view bytes)
{
    // Valid UTF-8 is kept as it is; pure ASCII is both valid UTF-8 and Windows-1252, so either
    // reading gives the same text.
    return isValidUtf8(bytes) ? std::string(bytes) : cp1252ToUtf8(bytes);
}

std::u32string codePoints(std::string_view utf8)
{
    std::u32string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        if (const auto c = nextCodePoint(utf8, pos)) {
            out += *c;
        } else {
            out += U'\uFFFD';
            ++pos;
        }
    }
    return out;
}

bool inCp1252(char32_t codePoint)
{
    // '?' is a Windows-1252 character, but codePointToCp1252 also returns it as the failure mark,
    // hence the separate test.
    return codePoint == U'?' || codePointToCp1252(codePoint) != '?';
}

std::string upperCaseCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : codePoints(utf8)) {
        // Lowercase ASCII and the range 0xE0 to 0xFE except 0xF7 sit 0x20 above their capitals:
        // U+00E9 becomes U+00C9.
        if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c -= 0x20;
        else if (c == 0xFF)
            c = 0x178;  // ÿ, Ÿ
        else if (c == 0x161 || c == 0x153 || c == 0x17E)
            c -= 1;  // š, œ, ž
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace kilvar
