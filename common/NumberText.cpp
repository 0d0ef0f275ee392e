/*
 * Converts between numbers and the text of stored files and screens. Float output starts from
 * decimalDigits, which gives a double's significant digits, rounded to 15, and a decimal exponent.
 * appendStoredFloat lays those out in plain or scientific form, and formatGrouped rounds them
 * again to fixed decimals and adds commas. The locale overloads only rewrite the invariant text
 * character by character. The parsers stand apart and differ in strictness and in what bad input
 * gives.
 */
#include "common/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace kilvar {

namespace {

constexpr int storedDigits = 15;

// A finite non-zero value as its significant decimal digits (no trailing zeros) and the decimal
// exponent of the first digit: 0.0125 is "125" with exponent -2.
struct DecimalDigits {
    bool negative = false;
    char digits[24];
    int count = 0;
    int exponent = 0;

    std::string_view view() const { return {digits, static_cast<std::size_t>(count)}; }
};

// Reads std::to_chars scientific output such as "-1.25e-02": the sign, the digits without the
// point, and the exponent without its "+". Trailing zeros go, but one digit stays, so "1.000e+03"
// gives "1" with exponent 3.
DecimalDigits parseScientific(const char* p, const char* end)
{
    DecimalDigits decimal;
    if (*p == '-') {
        decimal.negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            decimal.digits[decimal.count++] = *p;
    if (p + 1 < end)
        std::from_chars(p + 1 + (p[1] == '+'), end, decimal.exponent);
    while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0')
        --decimal.count;
    return decimal;
}

// Rounds the digits to the first `precision`, half up, carrying into a new first digit.
void roundDigits(DecimalDigits& d, int precision)
{
    // Requires more than `precision` digits and decides on the next digit alone. A carry through
    // all nines gives a new leading 1: "99996" at 4 digits becomes "1" with the exponent raised,
    // so 9.9996 becomes 10.
    const bool up = d.digits[precision] >= '5';
    d.count = precision;
    if (up) {
        int i = precision - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits[0] = '1';
            ++d.exponent;
        }
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
}

DecimalDigits decimalDigits(double value, int precision)
{
    // Callers pass only finite non-zero values. For example, 0.1 + 0.2 has the 17-digit shortest
    // form 30000000000000004, which roundDigits cuts to 15 digits and trims to "3", giving 0.3.
    char buffer[48];
    // The shortest text that reads back to the same double (at most 17 digits) is fast to make.
    // Rounding it to `precision` digits gives the exact value's rounding, except when it has one
    // digit more ending in 5: then the exact value may lie on either side of that tie, and only
    // the slower exact conversion can tell.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    DecimalDigits decimal = parseScientific(buffer, result.ptr);
    if (decimal.count <= precision)
        return decimal;
    if (decimal.count == precision + 1 && decimal.digits[precision] == '5') {
        // In scientific form, precision - 1 places after the point give `precision` significant
        // digits; parseScientific drops any trailing zeros.
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                               precision - 1);
        return parseScientific(buffer, result.ptr);
    }
    roundDigits(decimal, precision);
    return decimal;
}

char* putDigits(char* out, const char* digits, int count)
{
    for (int i = 0; i < count; ++i)
        *out++ = digits[i];
    return out;
}

char* putZeros(char* out, int count)
{
    for (int i = 0; i < count; ++i)
        *out++ = '0';
    return out;
}

char* putScientific(char* out, const DecimalDigits& d)
{
    *out++ = d.digits[0];
    if (d.count > 1) {
        *out++ = '.';
        out = putDigits(out, d.digits + 1, d.count - 1);
    }
    *out++ = 'E';
    return std::to_chars(out, out + 8, d.exponent).ptr;
}

// Digits "125" give "0.0125" at exponent -2, "1.25" at exponent 0, and "12500" at exponent 4,
// where zeros fill the integer places the digits do not reach.
char* putPlain(char* out, const DecimalDigits& d)
{
    if (d.exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = putZeros(out, -d.exponent - 1);
        return putDigits(out, d.digits, d.count);
    }
    const int integerDigits = d.exponent + 1;
    if (d.count <= integerDigits)
        return putZeros(putDigits(out, d.digits, d.count), integerDigits - d.count);
    out = putDigits(out, d.digits, integerDigits);
    *out++ = '.';
    return putDigits(out, d.digits + integerDigits, d.count - integerDigits);
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

}  // namespace

void appendStoredFloat(std::string& out, double value)
{
    // -0.0 equals 0, so it is written "0" without a sign. The 40-byte buffer fits a sign, 15
    // digits, a point and up to four leading zeros, or a short exponent.
    if (std::isnan(value)) {
        out += "NAN";
    } else if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
    } else if (value == 0) {
        out += '0';
    } else {
        const DecimalDigits d = decimalDigits(value, storedDigits);
        char text[40];
        char* end = text;
        if (d.negative)
            *end++ = '-';
        end = d.exponent < -4 || d.exponent >= storedDigits ? putScientific(end, d) : putPlain(end, d);
        out.append(text, end);
    }
}

std::string formatStoredFloat(double value)
{
    std::string out;
    appendStoredFloat(out, value);
    return out;
}

std::optional<double> parseStoredFloat(std::string_view text)
{
    // Blanks and tabs around the number are allowed. The sign is taken here because
    // std::from_chars refuses "+", and a second sign is refused, so "+-1" does not read.
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0;
    if (equalsIgnoringCase(text, "INF")) {
        value = std::numeric_limits<double>::infinity();
    } else if (equalsIgnoringCase(text, "NAN")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else {
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return std::nullopt;
        const char* end = text.data() + text.size();
        const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
        if (ptr != end)
            return std::nullopt;
        // std::from_chars leaves value unset on this error, so strtod tells the direction: "1e400"
        // does not read, while "1e-400" reads as 0, or -0.0 with a minus.
        if (error == std::errc::result_out_of_range) {
            // Too small to hold reads as zero; too large to hold does not read.
            const auto magnitude = std::abs(std::strtod(std::string(text).c_str(), nullptr));
            if (magnitude > 1)
                return std::nullopt;
            value = 0;
        } else if (error != std::errc()) {
            return std::nullopt;
        }
    }
    return negative ? -value : value;
}

std::int32_t parseStoredInteger(std::string_view text)
{
    // This never fails: "12abc" gives 12, "-" gives 0, "4294967297" wraps to 1, and "2147483648"
    // gives the lowest 32-bit value. Negation is done unsigned, where it wraps.
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    std::uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text)
{
    // "-0x10" gives -16. "0x" alone is not a prefix, because the test needs a third character, so
    // it fails as decimal text. The magnitude is read unsigned so that -9223372036854775808 fits:
    // the limit is one higher for negatives, and 0 - magnitude wraps to its bit pattern.
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, magnitude, base);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit + (negative ? 1 : 0))
        return std::nullopt;
    if (negative)
        return static_cast<std::int64_t>(0 - magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> parseDecimalDigits(std::string_view text, std::size_t maxDigits)
{
    // With at most 18 digits the value stays below 10^18, so the int64 sum cannot overflow. A
    // maxDigits of 0 refuses every text.
    if (text.empty() || text.size() > std::min<std::size_t>(maxDigits, 18))
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string formatGrouped(double value, int decimals)
{
    // Rounds twice: to 15 significant digits in decimalDigits, then here to `decimals` places on
    // the digit string. For example, 1234.56 with one decimal gives "123456", which is cut to
    // "12345"; the dropped 6 rounds it to "12346", written "1,234.6". 999.96 carries to "10000",
    // written "1,000.0".
    if (!std::isfinite(value))
        return formatStoredFloat(value);
    decimals = std::clamp(decimals, 0, 18);
    DecimalDigits d;
    if (value != 0) {
        d = decimalDigits(value, storedDigits);
    } else {
        d.digits[0] = '0';
        d.count = 1;
    }
    // Digits of the integer part and of the kept decimals, rounded half away from zero.
    std::string digits;
    // For 0.0125, exponent -2, the integer part is one 0, and two zeros go first: "00125". With
    // two decimals this is cut to "001", giving "0.01".
    const int integerDigits = std::max(d.exponent + 1, 1);
    const int leadingZeros = d.exponent < 0 ? -d.exponent : 0;  // includes the integer "0"
    digits.append(static_cast<std::size_t>(leadingZeros), '0');
    digits += d.view();
    const auto wanted = static_cast<std::size_t>(integerDigits + decimals);
    bool roundUp = digits.size() > wanted && digits[wanted] >= '5';
    digits.resize(std::max(digits.size(), wanted), '0');
    digits.resize(wanted);
    for (std::size_t i = digits.size(); roundUp && i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            roundUp = false;
        }
    }
    if (roundUp)
        digits.insert(digits.begin(), '1');
    const std::size_t integerCount = digits.size() - static_cast<std::size_t>(decimals);

    std::string out;
    // A minus appears only when a non-zero digit remains, so -0.004 with two decimals is "0.00".
    if (d.negative && digits.find_first_not_of('0') != std::string::npos)
        out += '-';
    for (std::size_t i = 0; i < integerCount; ++i) {
        if (i > 0 && (integerCount - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    if (decimals > 0) {
        out += '.';
        out.append(digits, integerCount);
    }
    return out;
}

namespace {

std::string localized(std::string_view invariant, const NumberFormat& format)
{
    std::string out;
    out.reserve(invariant.size() + 4);
    for (const char c : invariant) {
        if (c >= '0' && c <= '9')
            out += format.digits[static_cast<std::size_t>(c - '0')];
        else if (c == ',')
            out += format.groupSeparator;
        else if (c == '.')
            out += format.decimalPoint;
        else if (c == '-')
            out += format.minusSign;
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string formatGrouped(double value, int decimals, const NumberFormat& format)
{
    // NaN and the infinities keep the stored form, with a plain "-".
    if (!std::isfinite(value))
        return formatStoredFloat(value);
    return localized(formatGrouped(value, decimals), format);
}

std::string formatInteger(std::int64_t value, const NumberFormat& format)
{
    return localized(std::to_string(value), format);
}

}  // namespace kilvar
