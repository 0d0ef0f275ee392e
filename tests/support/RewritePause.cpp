// libkilvar-rewritepause.so: stops a program in the middle of an atomic file replacement, so that
// a test can kill it at a moment it chose (see RewritePause.h). Loaded with LD_PRELOAD, or linked
// into a test program whose forked child sets the variables; it takes over write and rename and
// passes every other call straight on.

#include "tests/support/DescriptorPath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);
using RenameFunction = int (*)(const char*, const char*);

WriteFunction realWrite()
{
    static const auto function = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
    return function;
}

RenameFunction realRename()
{
    static const auto function = reinterpret_cast<RenameFunction>(::dlsym(RTLD_NEXT, "rename"));
    return function;
}

const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The temporary file that will take the target's name lies beside it: "<target>.tmp...".
bool isTemporaryOf(int fd, const char* target)
{
    char path[4096];
    if (!kilvar::test::descriptorPath(fd, path, sizeof path))
        return false;
    const std::size_t targetLength = std::strlen(target);
    return std::strncmp(path, target, targetLength) == 0 && std::strncmp(path + targetLength, ".tmp", 4) == 0;
}

[[noreturn]] void stop(const std::string& what)
{
    const std::string line = "rewrite paused: " + what + "\n";
    [[maybe_unused]] const ssize_t written = realWrite()(STDERR_FILENO, line.data(), line.size());
    for (;;)
        ::pause();
}

std::uint64_t temporaryBytes = 0;  // written to the temporary file so far

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    const char* target = variable("KILVAR_REWRITE_PAUSE_FILE");
    const char* at = variable("KILVAR_REWRITE_PAUSE_AT");
    if (target == nullptr || at == nullptr || std::strcmp(at, "renamed") == 0 || fd <= STDERR_FILENO ||
        !isTemporaryOf(fd, target))
        return realWrite()(fd, data, size);
    const std::uint64_t limit = std::strtoull(at, nullptr, 10);
    if (temporaryBytes + size < limit) {
        const ssize_t written = realWrite()(fd, data, size);
        if (written > 0)
            temporaryBytes += static_cast<std::uint64_t>(written);
        return written;
    }
    // Only the bytes up to the limit, then the stop.
    const char* bytes = static_cast<const char*>(data);
    while (temporaryBytes < limit) {
        const ssize_t written = realWrite()(fd, bytes, limit - temporaryBytes);
        if (written <= 0)
            break;
        bytes += written;
        temporaryBytes += static_cast<std::uint64_t>(written);
    }
    stop(std::to_string(temporaryBytes) + " bytes");
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    const int result = realRename()(from, to);
    const char* target = variable("KILVAR_REWRITE_PAUSE_FILE");
    const char* at = variable("KILVAR_REWRITE_PAUSE_AT");
    if (result == 0 && target != nullptr && at != nullptr && std::strcmp(at, "renamed") == 0 &&
        std::strcmp(to, target) == 0)
        stop("renamed");
    return result;
}
