/*
 * Shared helpers for rejecting bad command arguments: one prints a command's usage line and
 * returns exitUsage, the other accepts only a path that names a regular file.
 */
#include "tools/Command.h"

#include <cstdio>
#include <system_error>

namespace kilvar::tool {

int printUsage(const Command& command)
{
    std::fprintf(stderr, "usage: kilvar-tool %s %s\n", command.name, command.usage);
    return exitUsage;
}

bool isDataFileArgument(std::string_view prefix, const std::filesystem::path& path)
{
    std::error_code error;
    // With the error_code overload, a missing path comes back as file_type::not_found instead of
    // throwing, and any other failure falls through to "is not a data file".
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (type == std::filesystem::file_type::regular)
        return true;
    const char* why = type == std::filesystem::file_type::directory   ? "is a folder, not a data file"
                      : type == std::filesystem::file_type::not_found ? "no such data file"
                                                                      : "is not a data file";
    std::fprintf(stderr, "%.*s: %s: %s\n", static_cast<int>(prefix.size()), prefix.data(), path.c_str(), why);
    return false;
}

}  // namespace kilvar::tool
