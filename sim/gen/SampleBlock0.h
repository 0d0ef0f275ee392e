#pragma once

#include "sim/logger/FlashImage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kilvar::sim {

struct ImageSector {
    SectorAddress address;
    std::array<std::uint8_t, flashSectorSize> bytes{};
};

// Block 0 of a logger fresh from manufacturing with the given serial number and start data block,
// two sample cars and one exception day. Built byte by byte here, apart from the program's own record code,
// so that the two can be checked against each other.
std::vector<ImageSector> sampleBlock0(std::uint32_t serialNumber, std::uint16_t startDataBlock = 1);

}  // namespace kilvar::sim
