// Fuzzes: kilvar_sync
// libFuzzer options: -max_len=16384
// TripFileReader over arbitrary file bytes: no crash, and every trip it returns, written and read
// back, gives the same line again.
#include "sync/DataFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A file that lives in memory only, reachable by a path.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("trips", 0)) {}
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() { ::close(fd_); }

    void write(std::string_view bytes)
    {
        if (::ftruncate(fd_, 0) != 0 ||
            ::pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            __builtin_trap();
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile input;
    static MemoryFile again;
    input.write(std::string_view(reinterpret_cast<const char*>(data), size));
    kilvar::TripFileReader reader(input.path());
    while (const auto trip = reader.readTrip()) {
        const std::string line = kilvar::tripLine(*trip);
        if (line.size() > kilvar::TripFileReader::maxLineLength)
            continue;
        again.write(line);
        kilvar::TripFileReader second(again.path());
        const auto back = second.readTrip();
        if (!back || kilvar::tripLine(*back) != line)
            __builtin_trap();
    }
    return 0;
}
