/*
 * Finds the help folder and reads a help document from it, refusing with a message that names the
 * path any file that is missing, a folder, larger than maxHelpFileSize or unopenable. readHelpFile
 * runs checkHelpFile first and reads only when it reports no problem.
 */
#include "help/HelpFiles.h"

#include <algorithm>
#include <fstream>

namespace kilvar {

std::filesystem::path helpFolder(const std::filesystem::path& programFolder)
{
    // An error while testing counts as no folder beside the program.
    std::error_code ignored;
    const std::filesystem::path beside = programFolder / "Help";
    if (std::filesystem::is_directory(beside, ignored))
        return beside;
    // lexically_normal folds the "..": a program folder /opt/k/bin gives /opt/k/share/kilvar/Help.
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
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > maxHelpFileSize)
        return prefix;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return prefix;
    return std::nullopt;
}

HelpFileText readHelpFile(const std::filesystem::path& path)
{
    HelpFileText text;
    text.problem = checkHelpFile(path);
    if (text.problem)
        return text;
    // Read no further than the limit, should the file have grown since it was looked at.
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    std::ifstream file(path, std::ios::binary);
    // One byte more than the limit is asked for, so a file that grew past the limit reads more
    // than maxHelpFileSize and is refused below; gcount gives what was really read.
    text.bytes.resize(static_cast<std::size_t>(std::min(size, maxHelpFileSize)) + 1);
    file.read(text.bytes.data(), static_cast<std::streamsize>(text.bytes.size()));
    text.bytes.resize(static_cast<std::size_t>(file.gcount()));
    if (file.bad() || text.bytes.size() > maxHelpFileSize) {
        text.bytes.clear();
        text.problem = "Could not read the File: " + path.string();
    }
    return text;
}

}  // namespace kilvar
