#pragma once

#include "common/Status.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace kilvar::sim {

struct SectorAddress {
    std::uint16_t block = 0;
    std::uint8_t page = 0;
    std::uint8_t sector = 0;

    bool operator==(const SectorAddress&) const = default;
};

inline constexpr std::size_t flashSectorSize = 512;
inline constexpr std::uint16_t flashBlocks = 2048;
inline constexpr std::uint8_t flashPagesPerBlock = 64;
inline constexpr std::uint8_t flashSectorsPerPage = 4;
inline constexpr std::uint8_t erasedByte = 0xFF;

bool isInFlash(SectorAddress address);

// Byte offset of a sector in an image file: ((block * 64 + page) * 4 + sector) * 512.
std::uint64_t imageOffset(SectorAddress address);

// The logger's flash memory kept in an image file. The file may be shorter than the 256 MiB of
// the flash; everything past its end is erased. The file is held open and mapped for reading.
class FlashImage {
public:
    FlashImage() = default;
    ~FlashImage();
    FlashImage(const FlashImage&) = delete;
    FlashImage& operator=(const FlashImage&) = delete;
    FlashImage(FlashImage&& other) noexcept;
    FlashImage& operator=(FlashImage&& other) noexcept;

    // Opens an image, or creates an empty (fully erased) one.
    static Status open(const std::filesystem::path& path, FlashImage& image);

    bool isOpen() const { return fd_ >= 0; }
    bool read(SectorAddress address, std::span<std::uint8_t, flashSectorSize> data) const;
    bool write(SectorAddress address, std::span<const std::uint8_t, flashSectorSize> data);
    bool erase(std::uint16_t block);

private:
    bool extendErasedTo(std::uint64_t offset);
    bool mapWhole() const;
    void unmap() const;
    void populateAhead(std::uint64_t offset) const;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    mutable const std::uint8_t* map_ = nullptr;
    mutable std::uint64_t mapped_ = 0;
    mutable std::uint64_t populatedTo_ = 0;  // where the page tables set up ahead of a walk end
    mutable std::uint64_t nextInOrder_ = 0;  // the offset a read in order asks for next
};

}  // namespace kilvar::sim
