// libkilvar-fulldisk.so: a full disk for one folder (see FullDisk.h). Loaded with LD_PRELOAD; it
// takes over write and passes every other call straight on.

#include "tests/support/DescriptorPath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

WriteFunction realWrite()
{
    static const auto function = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
    return function;
}

// Whether the descriptor is a file in the full folder.
bool inFullFolder(int fd)
{
    const char* folder = std::getenv("KILVAR_FULL_DISK_FOLDER");
    if (folder == nullptr || *folder == '\0' || fd <= STDERR_FILENO)
        return false;
    char path[4096];
    if (!kilvar::test::descriptorPath(fd, path, sizeof path))
        return false;
    const std::size_t folderLength = std::strlen(folder);
    return std::strncmp(path, folder, folderLength) == 0 && path[folderLength] == '/';
}

std::uint64_t room()
{
    static const std::uint64_t after = [] {
        const char* text = std::getenv("KILVAR_FULL_DISK_AFTER");
        return text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
    }();
    return after;
}

std::uint64_t used = 0;  // written to the folder so far

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    if (size == 0 || !inFullFolder(fd))
        return realWrite()(fd, data, size);
    if (used >= room()) {
        errno = ENOSPC;
        return -1;
    }
    const std::uint64_t fits = room() - used;
    const ssize_t written = realWrite()(fd, data, size < fits ? size : static_cast<size_t>(fits));
    if (written > 0)
        used += static_cast<std::uint64_t>(written);
    return written;
}
