#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kilvar {

// One page of the help window with a document: its tab caption, the name of its text control and
// its file in the help folder.
struct HelpDocument {
    std::string_view caption;
    std::string_view objectName;
    std::string_view fileName;
};

// Pages 1 to 4 of the help window, after the cover; the last is the manufacturing page.
inline constexpr std::array<HelpDocument, 4> helpDocuments{{
    {"Introduction", "IntroductionHelp", "Kilvar Operation.rtf"},
    {"Settings", "SettingsHelp", "Kilvar Settings.rtf"},
    {"Troubleshooting", "TrobleshootingHelp", "Kilvar Troubleshooting.rtf"},
    {"Manufacture Settings", "ManufacturingHelp", "Kilvar Manufacturing.rtf"},
}};
inline constexpr std::size_t manufacturingHelpIndex = 3;

// Where the help documents are: the "Help" folder beside the program when there is one (a build
// tree, a copied program folder), else the installed data folder share/kilvar/Help beside the
// program's bin folder.
std::filesystem::path helpFolder(const std::filesystem::path& programFolder);

// No help document comes near this size; a larger file, damaged or not one of them, would keep the
// window busy for long, so it is not read.
inline constexpr std::uintmax_t maxHelpFileSize = 4 << 20;

// Empty when the file can be read; otherwise the message that says why not, naming the path.
std::optional<std::string> checkHelpFile(const std::filesystem::path& path);

// A help document's bytes, or the message that says why they cannot be read (checkHelpFile's).
struct HelpFileText {
    std::string bytes;
    std::optional<std::string> problem;
};
HelpFileText readHelpFile(const std::filesystem::path& path);

}  // namespace kilvar
