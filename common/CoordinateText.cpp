#include "common/CoordinateText.h"

#include "common/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kilvar {

std::string formatCoordinate(double value)
{
    std::string text;
    appendCoordinate(text, value);
    return text;
}

// Coordinates are small numbers, so the millionths fit an integer and the double's own rounding
// error stays far below half a millionth. Only values close to a tie, or large ones, take the
// general path, whose decimal rounding decides them.
void appendCoordinate(std::string& out, double value)
{
    constexpr double largestFast = 1e4;
    constexpr double tieMargin = 1e-4;  // in millionths, far above the error of the scaled value
    const double magnitude = std::fabs(value);
    if (!(magnitude < largestFast)) {
        out += formatGrouped(value, 6);
        return;
    }
    const double scaled = magnitude * 1e6;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < tieMargin) {
        out += formatGrouped(value, 6);
        return;
    }
    const auto millionths = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1U : 0U);
    if (millionths != 0 && value < 0)
        out += '-';
    char digits[24];
    const auto integerEnd = std::to_chars(digits, digits + sizeof digits, millionths / 1000000).ptr;
    const auto integerCount = static_cast<std::size_t>(integerEnd - digits);
    for (std::size_t i = 0; i < integerCount; ++i) {
        if (i > 0 && (integerCount - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    out += '.';
    auto fractionDigits = static_cast<std::uint32_t>(millionths % 1000000);
    char decimals[6];
    for (int i = 5; i >= 0; --i) {
        decimals[i] = static_cast<char>('0' + fractionDigits % 10);
        fractionDigits /= 10;
    }
    out.append(decimals, sizeof decimals);
}

}  // namespace kilvar
