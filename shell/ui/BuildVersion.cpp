/*
 * Builds the version text of the window title and the About dialog from the file version and the
 * compiler's build date. The file version is split at dots and its first and fourth parts are
 * kept. Between them goes the build date, turned into yymmdd digits with the help of monthNumber.
 */
#include "shell/ui/BuildVersion.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

namespace kilvar {

namespace {

// Empty pieces are kept: "1..3" gives "1", "", "3", and text without a dot gives a single part,
// the whole text.
std::vector<std::string_view> splitAtDots(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos)
            return parts;
        text.remove_prefix(dot + 1);
    }
}

std::string_view partOf(const std::vector<std::string_view>& parts, std::size_t index)
{
    constexpr std::size_t maxPartLength = 31;
    // An index past the last part gives an empty view, and each part is cut to at most 31
    // characters.
    return index < parts.size() ? parts[index].substr(0, maxPartLength) : std::string_view();
}

// January and any name outside the table give 1.
int monthNumber(std::string name)
{
    // The name is upper-cased first, so "feb" and "Feb" both match "FEB".
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::array<std::pair<std::string_view, int>, 11> months{{{"APR", 4},
                                                                              {"AUG", 8},
                                                                              {"DEC", 12},
                                                                              {"FEB", 2},
                                                                              {"JUL", 7},
                                                                              {"JUN", 6},
                                                                              {"MAR", 3},
                                                                              {"MAY", 5},
                                                                              {"NOV", 11},
                                                                              {"OCT", 10},
                                                                              {"SEP", 9}}};
    for (const auto& [month, number] : months)
        if (name == month)
            return number;
    return 1;
}

// "Feb 15 2014" as "140215".
std::string dateDigits(std::string_view buildDate)
{
    const std::string text(buildDate);
    std::array<char, 32> month{};
    int day = 0;
    int year = 0;
    // A field that fails to scan keeps its zero start value; the month buffer holds the 31
    // characters %31s allows, plus the terminator.
    std::sscanf(text.c_str(), "%31s %d %d", month.data(), &day, &year);
    std::array<char, 16> digits{};
    // Only the last two digits of the year are kept, and each field is zero-padded to two digits.
    std::snprintf(digits.data(), digits.size(), "%02d%02d%02d", year % 100, monthNumber(month.data()), day);
    return digits.data();
}

}  // namespace

std::string buildVersionText(std::string_view fileVersion, std::string_view buildDate,
                             std::string& buildNumber)
{
    // The input is capped at 259 characters. For "1.2" the parts are "1" and "2", so the build
    // number is empty and the text becomes "1.", the date digits, then a trailing ".".
    const std::vector<std::string_view> parts = splitAtDots(fileVersion.substr(0, 259));
    buildNumber = std::string(partOf(parts, 3));
    return std::string(partOf(parts, 0)) + "." + dateDigits(buildDate) + "." + buildNumber;
}

std::string_view programBuildDate()
{
    return __DATE__;
}

}  // namespace kilvar
