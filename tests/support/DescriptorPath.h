#pragma once

// The path of the file an open descriptor leads to, for the test libraries loaded in front of the
// C library (RewritePause, FullDisk): they decide by it whether a write is one they play with.

#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace kilvar::test {

// False when the descriptor leads to no file.
inline bool descriptorPath(int fd, char* path, std::size_t size)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, size - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    return true;
}

}  // namespace kilvar::test
