#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kilvar {

// Floating text of the stored files: rounded to 15 significant digits, trailing zeros dropped,
// "." as decimal separator, plain decimal notation ("12.5", "0.7", "-122.416666666667"),
// scientific notation close to zero or for huge values ("1E-5", "-2.5E-7", "1E15").
// The rule of the classic general format: with the rounded value written d.ddd x 10^e, scientific
// when e < -4 (so 0.0001 stays plain and 0.00005 is "5E-5") or e >= 15 (so 999999999999999 stays
// plain and 1E15 does not); the exponent has no "+" and no leading zeros. 0 is "0"; NaN and the
// infinities are "NAN", "INF" and "-INF", which parseStoredFloat reads back.
std::string formatStoredFloat(double value);
// The same text appended to out, for writers of many values.
void appendStoredFloat(std::string& out, double value);

// Reads either notation; empty when the text is not a number.
std::optional<double> parseStoredFloat(std::string_view text);

// Integer fields of the stored files: leading blanks skipped, then the longest run of an optional
// sign and digits, accumulated in 32 bits with wrap-around; a field without digits reads as 0.
std::int32_t parseStoredInteger(std::string_view text);

// A whole number for settings files: the whole text must be a decimal integer, or hexadecimal
// after "0x"/"0X"; empty otherwise.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

// A count typed by a user: one to maxDigits decimal digits and nothing else (no sign, no blanks,
// no "0x"); empty otherwise. maxDigits is at most 18.
std::optional<std::int64_t> parseDecimalDigits(std::string_view text, std::size_t maxDigits);

// Fixed-point text with digit grouping, in the invariant form: pattern "#,##0.0" is
// formatGrouped(v, 1), "#,##0.000000" is formatGrouped(v, 6). Rounds half away from zero.
std::string formatGrouped(double value, int decimals);

// How the user's locale writes numbers on screens, in reports and in CSV files; en-US by default.
// Digits are grouped by three, whatever grouping the locale prefers.
struct NumberFormat {
    std::string decimalPoint = ".";
    std::string groupSeparator = ",";
    std::string minusSign = "-";
    std::array<std::string, 10> digits{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
};

// formatGrouped in the locale's signs: "#,##0.0" of 1234.56 is "1.234,6" in German.
std::string formatGrouped(double value, int decimals, const NumberFormat& format);
// A whole number without digit groups, in the locale's digits.
std::string formatInteger(std::int64_t value, const NumberFormat& format);

}  // namespace kilvar
