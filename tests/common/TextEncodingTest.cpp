/*
 * Tests the conversions between Windows-1252 bytes and UTF-8, the UTF-8 validity check, and the
 * helpers built on them: the fallback decoder, code-point splitting, the Windows-1252 membership
 * test and upper-casing.
 */
#include "common/TextEncoding.h"

#include <gtest/gtest.h>

namespace kilvar {
namespace {

TEST(TextEncoding, MapsTheWindows1252Bytes)
{
    // Each row is checked in both directions; undefined positions such as 0x81 and 0x9D map to the
    // C1 control of the same value, which lets every byte round-trip.
    const struct {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {0x41, "A"},      {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x82, "\u201A"},
        {0x8A, "\u0160"}, {0x8D, "\u008D"}, {0x8F, "\u008F"}, {0x90, "\u0090"},
        {0x93, "\u201C"}, {0x96, "\u2013"}, {0x99, "\u2122"}, {0x9D, "\u009D"},
        {0x9F, "\u0178"}, {0xA0, "\u00A0"}, {0xE9, "\u00E9"}, {0xFF, "\u00FF"},
    };
    for (const auto& c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(cp1252ToUtf8(byte), c.utf8) << int(c.byte);
        EXPECT_EQ(utf8ToCp1252(c.utf8), byte) << int(c.byte);
    }
}

TEST(TextEncoding, EveryByteRoundTrips)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string utf8 = cp1252ToUtf8(all);
    EXPECT_TRUE(isValidUtf8(utf8));
    EXPECT_EQ(utf8ToCp1252(utf8), all);
}

// Each unmappable code point becomes one '?' whatever its UTF-8 length: the two CJK characters
// give two, the emoji one, while ß has a byte and is kept.
TEST(TextEncoding, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(utf8ToCp1252("Stra\u00DFe \u65E5\u672C \U0001F697"), "Stra\xDF"
                                                                   "e ?? ?");
    EXPECT_EQ(utf8ToCp1252("a\xFF"
                           "b"),
              "a?b");  // a byte that is not UTF-8
}

TEST(TextEncoding, ChecksUtf8)
{
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("Caf\u00E9 \u20AC \U0001F697"));
    // In order: a lone Windows-1252 byte, two overlong forms, a UTF-16 surrogate, a value above
    // U+10FFFF, a truncated sequence, a lone continuation byte and a five-byte lead.
    for (const char* bad : {"Caf\xE9", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xE2\x82", "\x80", "\xF8\x88\x80\x80\x80"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

TEST(TextEncoding, DecodesUtf8OrWindows1252)
{
    EXPECT_EQ(decodeUtf8OrCp1252("Caf\u00E9"), "Caf\u00E9");
    // The text is not valid UTF-8, so every byte of it is read as Windows-1252, the ASCII as well
    // as 0xE9 and 0x80.
    EXPECT_EQ(decodeUtf8OrCp1252("Caf\xE9 \x80"), "Caf\u00E9 \u20AC");
}

TEST(TextEncoding, TellsTheCharactersOfWindows1252AndTheirCapitals)
{
    // An invalid byte gives U+FFFD instead of failing the whole split.
    EXPECT_EQ(codePoints("Š€a\xFF"), (std::u32string{U'Š', U'€', U'a', U'\uFFFD'}));
    for (const char32_t c : {U'a', U'?', U'é', U'Š', U'€', U'Ÿ', U'\u0081', U'\t'})
        EXPECT_TRUE(inCp1252(c)) << static_cast<unsigned>(c);
    // U+0080 is outside although U+0081 is inside, because byte 0x80 is taken by the euro sign.
    for (const char32_t c : {U'Ł', U'丰', U'\u0080', U'\U0001F384'})
        EXPECT_FALSE(inCp1252(c)) << static_cast<unsigned>(c);
    // Letters with a Windows-1252 capital are raised, including š, œ, ž and ÿ, whose capitals lie
    // in the 0x80 to 0x9F range; ß, µ and ÷ stay as they are, having no capital there.
    EXPECT_EQ(upperCaseCp1252("škoda œuvre žiguli ÿ àéîõüþ ß µ ÷ 9-3"),
              "ŠKODA ŒUVRE ŽIGULI Ÿ ÀÉÎÕÜÞ ß µ ÷ 9-3");
}

}  // namespace
}  // namespace kilvar
