/*
 * Checks text conversions for numbers. Doubles are written to 15 significant digits in plain or E
 * notation and read back from either, and 32-bit integers are read leniently with wrap-around.
 * 64-bit whole numbers and bounded digit strings are read strictly, and fixed-point text is
 * grouped with a locale's signs. A seeded random round trip confirms that formatting then parsing
 * keeps the 15-digit rounded value, and that writing it again gives the same text.
 */
#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace kilvar {
namespace {

TEST(NumberText, FormatsStoredFloats)
{
    // Plain notation covers decimal exponents -4 through 14, and E notation is used outside that
    // range, with no plus sign or leading zeros in the exponent. 1e15 needs 16 digits and so
    // becomes 1E15, while 0.00005 becomes 5E-5. Trailing zeros are dropped, and negative zero
    // prints as 0.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {12.5, "12.5"},
        {0.7, "0.7"},
        {-122.416666666667, "-122.416666666667"},
        {-122.41666666666667, "-122.416666666667"},  // rounded to 15 digits
        {37.7749, "37.7749"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {1.15279, "1.15279"},
        {100, "100"},
        {123456789012345, "123456789012345"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {-2.5e20, "-2.5E20"},
        {0.0001, "0.0001"},
        {0.000123, "0.000123"},
        {0.00005, "5E-5"},
        {1e-5, "1E-5"},
        {-2.5e-7, "-2.5E-7"},
        {1.5e-300, "1.5E-300"},
        {9.99999999999999e-5, "9.99999999999999E-5"},
        {9.999999999999999e-5, "0.0001"},           // rounds up into plain notation
        {0.1234567890123455, "0.123456789012345"},  // the exact value lies below the tie
        {0.1234567890123415, "0.123456789012342"},  // and this one above it
        {99999999999999.95, "100000000000000"},
        {NAN, "NAN"},
        {INFINITY, "INF"},
        {-INFINITY, "-INF"},
    };
    // Rounding to 15 digits follows the exact binary value, so a decimal 5 in the 16th place can
    // round either way. A carry can also move a value into plain notation, as 99999999999999.95
    // becoming 100000000000000 shows.
    for (const auto& c : cases)
        EXPECT_EQ(formatStoredFloat(c.value), c.text) << c.value;
}

TEST(NumberText, ParsesEitherNotation)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5},
        {"0.7", 0.7},
        {"-122.416666666667", -122.416666666667},
        {"1E-5", 1e-5},
        {"1e-5", 1e-5},
        {"-2.5E-7", -2.5e-7},
        {"1E15", 1e15},
        {"1E+15", 1e15},
        {"+3", 3},
        {" 4.25 ", 4.25},
        {".5", 0.5},
        {"5.", 5},
        {"0", 0},
        {"1E-400", 0},
        {"INF", INFINITY},
        {"-INF", -INFINITY},
    };
    for (const auto& c : cases) {
        const auto parsed = parseStoredFloat(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.value) << c.text;
    }
    // NAN parses to a NaN, which is checked with isnan because NaN never compares equal.
    EXPECT_TRUE(std::isnan(parseStoredFloat("NAN").value_or(0)));
    // These are rejected: commas, repeated signs or points, a bare or missing exponent, trailing
    // letters, hex, and overflow such as 1E400. Underflow such as 1E-400 is accepted as 0.
    for (const char* text :
         {"", " ", "abc", "1,5", "1.2.3", "--1", "+-1", "1E", "E5", "12x", "1E400", "0x10"})
        EXPECT_FALSE(parseStoredFloat(text)) << '"' << text << '"';
}

TEST(NumberText, FifteenDigitTextRoundTripsTheRoundedValue)
{
    // The fixed seed makes the 30,000 values the same on every run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> degrees(-180, 180);
    std::uniform_int_distribution<int> exponent(-320, 300);
    std::uniform_int_distribution<long long> fifteenDigits(100000000000000LL, 999999999999999LL);
    for (int i = 0; i < 30000; ++i) {
        double value = 0;
        // Three kinds of value take turns: longitude-sized degrees, degrees scaled across most of
        // the double range, and 16-digit integers ending in 5 scaled by powers of ten from -40 to
        // 22.
        if (i % 3 == 0)
            value = degrees(random);
        else if (i % 3 == 1)
            value = degrees(random) * std::pow(10.0, exponent(random));
        else  // a 16th digit of 5: the tie that the shortest text cannot settle
            value = (static_cast<double>(fifteenDigits(random)) * 10 + 5) *
                    std::pow(10.0, exponent(random) / 10 - 8);
        const std::string text = formatStoredFloat(value);
        const auto back = parseStoredFloat(text);
        ASSERT_TRUE(back) << text;
        char expected[64];
        // %.14e prints one digit before the point and 14 after it, so comparing these strings
        // compares 15 significant digits.
        std::snprintf(expected, sizeof expected, "%.14e", value);
        char actual[64];
        std::snprintf(actual, sizeof actual, "%.14e", *back);
        ASSERT_STREQ(actual, expected) << text;
        // Writing the value read back gives the same text.
        ASSERT_EQ(formatStoredFloat(*back), text);
    }
}

TEST(NumberText, ReadsStoredIntegers)
{
    // parseStoredInteger skips leading whitespace, reads an optional sign and the digits right
    // after it, and stops at the first other character. It returns 0 when no digit follows the
    // sign, and the result wraps modulo 2^32, so 2147483648 reads as the minimum and 4294967294 as
    // -2.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {"   12", 12},
        {"\t7", 7},
        {"12abc", 12},
        {"3.9", 3},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"-", 0},
        {" - 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<std::int32_t>::min()},
        {"4294967294", -2},
        {"4294967296", 0},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"99999999999", 1215752191},  // 99999999999 mod 2^32
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseStoredInteger(c.text), c.value) << '"' << c.text << '"';
    // Casting back to unsigned recovers 4294967294, so stored unsigned 32-bit values survive the
    // wrap.
    EXPECT_EQ(static_cast<std::uint32_t>(parseStoredInteger("4294967294")), 4294967294u);
}

TEST(NumberText, ReadsWholeNumbers)
{
    // parseWholeNumber must consume the whole text apart from surrounding spaces. It accepts 0x or
    // 0X hex with an optional minus and refuses values outside the 64-bit range.
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"4", 4},
        {"-1", -1},
        {" 12 ", 12},
        {"0x1F", 31},
        {"0XfF", 255},
        {"-0x10", -16},
        {"9223372036854775807", 9223372036854775807LL},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"1.0", std::nullopt},
        {"x12", std::nullopt},
        {"--1", std::nullopt},
        {"0xG", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, ParsesTypedDecimalDigitsUpToTheirCount)
{
    const struct {
        const char* text;
        // parseDecimalDigits takes plain ASCII digits only, with no sign, space, point or prefix,
        // and at most the given count of them.
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"24", 24},
        {"007", 7},
        {"999", 999},
        {"1000", std::nullopt},  // four digits where three are allowed
        {"", std::nullopt},
        {"0x0c", std::nullopt},
        {"+5", std::nullopt},
        {"-5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDecimalDigits(c.text, 3), c.value) << '"' << c.text << '"';
    // Eighteen nines still fit in a signed 64-bit value. Nineteen digits are refused even when
    // asked for, because 19-digit numbers can exceed the 64-bit maximum.
    EXPECT_EQ(parseDecimalDigits("999999999999999999", 18), 999999999999999999LL);
    EXPECT_EQ(parseDecimalDigits("9223372036854775807", 19), std::nullopt) << "never more than 18 digits";
}

TEST(NumberText, FormatsGroupedFixedPoint)
{
    // formatGrouped rounds half away from zero and drops the sign when the rounded value is zero.
    // It puts a separator every three integer digits, and a carry can add a group, as 999.96
    // becoming 1,000.0 shows.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0, 1, "0.0"},
        {12.34, 1, "12.3"},
        {0.05, 1, "0.1"},
        {0.25, 1, "0.3"},  // half away from zero, not to even
        {-0.25, 1, "-0.3"},
        {-0.04, 1, "0.0"},
        {999.96, 1, "1,000.0"},
        {1234567.891, 1, "1,234,567.9"},
        {-1234.5, 1, "-1,234.5"},
        {37.7749, 6, "37.774900"},
        {-122.4194, 6, "-122.419400"},
        {1e-7, 6, "0.000000"},
        {5e-7, 6, "0.000001"},
        {123456, 0, "123,456"},
        {1e15, 1, "1,000,000,000,000,000.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGrouped(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, GroupedTextInTheLocalesSigns)
{
    NumberFormat german;
    german.decimalPoint = ",";
    german.groupSeparator = ".";
    EXPECT_EQ(formatGrouped(1234.56, 1, german), "1.234,6");
    EXPECT_EQ(formatGrouped(-0.25, 1, german), "-0,3");
    EXPECT_EQ(formatGrouped(1234.56, 1, NumberFormat{}), "1,234.6");
    NumberFormat swedish;
    swedish.decimalPoint = ",";
    // The decimal point, group separator and minus sign are arbitrary strings, including multibyte
    // UTF-8 sequences, and are inserted as given.
    swedish.groupSeparator = "\xc2\xa0";
    swedish.minusSign = "\xe2\x88\x92";
    EXPECT_EQ(formatGrouped(-1234567.25, 1, swedish), "\xe2\x88\x92"
                                                      "1\xc2\xa0"
                                                      "234\xc2\xa0"
                                                      "567,3");
    // formatInteger uses the locale's minus sign but puts no group separator into 48210.
    EXPECT_EQ(formatInteger(-48210, swedish), "\xe2\x88\x92"
                                              "48210");
    EXPECT_EQ(formatInteger(0, NumberFormat{}), "0");
}

}  // namespace
}  // namespace kilvar
