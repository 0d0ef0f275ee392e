#pragma once

#include <filesystem>
#include <system_error>

namespace kilvar {

// The per-user folder of the data, profile, comment and log files: $XDG_DATA_HOME/Kilvar, or
// ~/.local/share/Kilvar when XDG_DATA_HOME is unset, empty or not absolute. Empty when neither
// gives a folder. The folder is not created here.
std::filesystem::path GetAppDataFolder();

// Creates the folder where it is missing, and any missing folder above it, readable by their owner
// alone (0700): the files inside tell where a person was. A folder that exists is left as it is.
// The error says which folder could not be made and why.
std::error_code createPrivateFolder(const std::filesystem::path& folder);

}  // namespace kilvar
