#pragma once

#include <filesystem>

namespace kilvar {

// The per-user folder of the data, profile, comment and log files: $XDG_DATA_HOME/Kilvar, or
// ~/.local/share/Kilvar when XDG_DATA_HOME is unset, empty or not absolute. Empty when neither
// gives a folder. The folder is not created here.
std::filesystem::path GetAppDataFolder();

}  // namespace kilvar
