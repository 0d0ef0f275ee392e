#include "common/AppDataFolder.h"

#include <cstdlib>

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

}  // namespace kilvar
