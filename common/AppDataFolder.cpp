/*
 * Finds the per-user data folder from XDG_DATA_HOME or HOME, and creates a folder path one
 * component at a time so that each folder it makes is readable by its owner alone.
 */
#include "common/AppDataFolder.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

namespace kilvar {

std::filesystem::path GetAppDataFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr) {
        const std::filesystem::path folder(data);
        if (folder.is_absolute())
            return folder / "Kilvar";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::filesystem::path(home) / ".local" / "share" / "Kilvar";
    return {};
}

std::error_code createPrivateFolder(const std::filesystem::path& folder)
{
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        // Each prefix of the path is made in turn with mode 0700; one that already exists (EEXIST)
        // is passed over untouched, and any other error stops the walk at that prefix.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return {errno, std::generic_category()};
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    return error;
}

}  // namespace kilvar
