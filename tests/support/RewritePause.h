#pragma once

// The test library libkilvar-rewritepause.so (tests/support/RewritePause.cpp) stops a program in
// the middle of an atomic file replacement, so that a test kills it at a moment it chose. With
//   KILVAR_REWRITE_PAUSE_FILE  the file being replaced (an absolute path without symbolic links)
//   KILVAR_REWRITE_PAUSE_AT    N: once N bytes have gone to the temporary file beside it
//                              renamed: right after the temporary file took the file's name
// the program says "rewrite paused: N bytes" or "rewrite paused: renamed" on standard error and
// goes no further.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace kilvar::test {

inline constexpr std::string_view rewritePausedText = "rewrite paused: ";

inline constexpr const char* rewritePauseAfterRename = "renamed";

// The environment of a program started with the library in front of the C library; `at` is a
// byte count or rewritePauseAfterRename.
inline std::map<std::string, std::string> rewritePause(const std::filesystem::path& file,
                                                       const std::string& at)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {
        {"LD_PRELOAD", KILVAR_BUILD_DIR "/tests/libkilvar-rewritepause.so"},
        {"KILVAR_REWRITE_PAUSE_FILE", file.string()},
        {"KILVAR_REWRITE_PAUSE_AT", at},
        {"ASAN_OPTIONS", "verify_asan_link_order=0:" + std::string(asan ? asan : "")},
    };
}

}  // namespace kilvar::test
