#include "sim/logger/FlashImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kilvar::sim {

namespace {

constexpr std::uint64_t prefetchDistance = 4096;
constexpr std::uint64_t cacheLineSize = 64;
// A walk in order has the page tables for this much of the image ahead of it set up in one call,
// rather than taking a page fault for every few pages it reaches.
constexpr std::uint64_t populateDistance = 2 * 1024 * 1024;
constexpr std::uint64_t blockBytes =
    std::uint64_t{flashPagesPerBlock} * flashSectorsPerPage * flashSectorSize;

bool writeAll(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

bool fillErased(int fd, std::uint64_t from, std::uint64_t to)
{
    static const auto erased = [] {
        std::array<std::uint8_t, 64 * 1024> bytes{};
        bytes.fill(erasedByte);
        return bytes;
    }();
    while (from < to) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(erased.size(), to - from));
        if (!writeAll(fd, erased.data(), chunk, from))
            return false;
        from += chunk;
    }
    return true;
}

}  // namespace

bool isInFlash(SectorAddress address)
{
    return address.block < flashBlocks && address.page < flashPagesPerBlock &&
           address.sector < flashSectorsPerPage;
}

std::uint64_t imageOffset(SectorAddress address)
{
    return ((std::uint64_t{address.block} * flashPagesPerBlock + address.page) * flashSectorsPerPage +
            address.sector) *
           flashSectorSize;
}

FlashImage::~FlashImage()
{
    unmap();
    if (fd_ >= 0)
        ::close(fd_);
}

FlashImage::FlashImage(FlashImage&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)),
      map_(std::exchange(other.map_, nullptr)), mapped_(std::exchange(other.mapped_, 0)),
      populatedTo_(std::exchange(other.populatedTo_, 0)), nextInOrder_(std::exchange(other.nextInOrder_, 0))
{}

FlashImage& FlashImage::operator=(FlashImage&& other) noexcept
{
    if (this != &other) {
        unmap();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
        map_ = std::exchange(other.map_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        populatedTo_ = std::exchange(other.populatedTo_, 0);
        nextInOrder_ = std::exchange(other.nextInOrder_, 0);
    }
    return *this;
}

void FlashImage::unmap() const
{
    if (map_)
        ::munmap(const_cast<std::uint8_t*>(map_), mapped_);
    map_ = nullptr;
    mapped_ = 0;
    populatedTo_ = 0;
}

// Sector reads come from a read-only shared mapping of the file, which sees every write at once:
// a read costs no system call, so the simulator adds little to what a download costs the host.
bool FlashImage::mapWhole() const
{
    unmap();
    if (size_ == 0)
        return true;
    void* map = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED)
        return false;
    map_ = static_cast<const std::uint8_t*>(map);
    mapped_ = size_;
    return true;
}

Status FlashImage::open(const std::filesystem::path& path, FlashImage& image)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Status::failure("cannot open image " + path.string() + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Status::failure("cannot read image " + path.string() + ": " + std::strerror(error));
    }
    FlashImage opened;
    opened.fd_ = fd;
    opened.size_ = static_cast<std::uint64_t>(info.st_size);
    image = std::move(opened);
    return Status::success();
}

bool FlashImage::read(SectorAddress address, std::span<std::uint8_t, flashSectorSize> data) const
{
    const std::uint64_t offset = imageOffset(address);
    if (mapped_ != size_ && !mapWhole())
        return false;
    const std::size_t got =
        offset < mapped_ ? static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), mapped_ - offset))
                         : 0;
    if (got > 0)
        std::memcpy(data.data(), map_ + offset, got);
    // A walk reads the sectors in order: the whole sector a page ahead is asked for early, so that
    // the copy of each sector does not wait for memory.
    if (offset + prefetchDistance + flashSectorSize <= mapped_)
        for (std::uint64_t line = 0; line < flashSectorSize; line += cacheLineSize)
            __builtin_prefetch(map_ + offset + prefetchDistance + line);
    populateAhead(offset);
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(got), data.end(), erasedByte);
    return true;
}

// Only reads in order ask for it: a synchronization that reads a few sectors here and there sets
// up no more than it touches. A failed call costs nothing but the faults it would have saved.
void FlashImage::populateAhead(std::uint64_t offset) const
{
    const bool inOrder = offset == nextInOrder_;
    nextInOrder_ = offset + flashSectorSize;
    if (!inOrder || offset + populateDistance / 2 < populatedTo_ || offset >= mapped_)
        return;
    const std::uint64_t pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t from = std::max(populatedTo_, offset / pageSize * pageSize);
    const std::uint64_t to = std::min(mapped_, from + populateDistance);
    ::madvise(const_cast<std::uint8_t*>(map_ + from), to - from, MADV_POPULATE_READ);
    populatedTo_ = to;
}

bool FlashImage::write(SectorAddress address, std::span<const std::uint8_t, flashSectorSize> data)
{
    const std::uint64_t offset = imageOffset(address);
    if (!extendErasedTo(offset) || !writeAll(fd_, data.data(), data.size(), offset))
        return false;
    size_ = std::max(size_, offset + data.size());
    return true;
}

bool FlashImage::erase(std::uint16_t block)
{
    const std::uint64_t start = imageOffset({block, 0, 0});
    const std::uint64_t end = start + blockBytes;
    if (start >= size_)
        return true;
    // The last block of a short file: the file simply ends before it.
    if (end >= size_) {
        unmap();
        if (::ftruncate(fd_, static_cast<off_t>(start)) != 0)
            return false;
        size_ = start;
        return true;
    }
    return fillErased(fd_, start, end);
}

// A write past the end of a short file: the gap before it is erased flash, not the zeros of a
// file hole.
bool FlashImage::extendErasedTo(std::uint64_t offset)
{
    if (offset <= size_)
        return true;
    if (!fillErased(fd_, size_, offset))
        return false;
    size_ = offset;
    return true;
}

}  // namespace kilvar::sim
