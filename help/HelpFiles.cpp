#include "help/HelpFiles.h"

#include <fstream>

namespace kilvar {

std::filesystem::path helpFolder(const std::filesystem::path& programFolder)
{
    std::error_code ignored;
    const std::filesystem::path beside = programFolder / "Help";
    if (std::filesystem::is_directory(beside, ignored))
        return beside;
    return (programFolder / ".." / "share" / "kilvar" / "Help").lexically_normal();
}

std::optional<std::string> checkHelpFile(const std::filesystem::path& path)
{
    const std::string prefix = "Could not read the File: " + path.string();
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (error)
        return prefix + "does not exist. " + error.message();
    if (!exists)
        return prefix + "does not exist.";
    if (std::filesystem::is_directory(path, error))
        return prefix;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return prefix;
    return std::nullopt;
}

}  // namespace kilvar
