#pragma once

// The test library libkilvar-fulldisk.so (tests/support/FullDisk.cpp) plays a full disk for one
// folder: once a program has written KILVAR_FULL_DISK_AFTER bytes (0 when unset) to the files in
// KILVAR_FULL_DISK_FOLDER (an absolute path without symbolic links), every further write to a file
// there fails with ENOSPC, the first one after writing what still fitted, as a disk that fills up
// does. Writes elsewhere pass.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace kilvar::test {

// The environment of a program started with the library in front of the C library.
inline std::map<std::string, std::string> fullDisk(const std::filesystem::path& folder, std::size_t after = 0)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {
        {"LD_PRELOAD", KILVAR_BUILD_DIR "/tests/libkilvar-fulldisk.so"},
        {"KILVAR_FULL_DISK_FOLDER", folder.string()},
        {"KILVAR_FULL_DISK_AFTER", std::to_string(after)},
        {"ASAN_OPTIONS", "verify_asan_link_order=0:" + std::string(asan ? asan : "")},
    };
}

}  // namespace kilvar::test
