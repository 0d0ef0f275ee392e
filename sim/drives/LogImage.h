#pragma once

#include "common/Status.h"
#include "sync/GpsData.h"
#include "sync/Trip.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

namespace kilvar::sim {

// The logger fills its log from sector 1 of page 0 of its settings' start data block on (block 1
// unless manufacturing chose another), 19 records to a sector; the download never reads block 1,
// page 0, sector 0.
inline constexpr std::uint32_t defaultStartDataBlock = 1;
inline constexpr std::size_t firstLogSector(std::uint32_t startBlock = defaultStartDataBlock)
{
    return std::size_t{startBlock} * pagesPerBlock * sectorsPerPage + 1;
}
inline constexpr std::size_t logSectorCount(std::uint32_t startBlock = defaultStartDataBlock)
{
    return std::size_t{blockCount} * pagesPerBlock * sectorsPerPage - firstLogSector(startBlock);
}

// The address of the n-th log sector (0 is page 0, sector 1 of the start block), with record tag 0.
LogPosition logSectorPosition(std::size_t n, std::uint32_t startBlock = defaultStartDataBlock);
// Where the logger puts the index-th record of its log.
LogPosition recordPosition(std::size_t index, std::uint32_t recordTag,
                           std::uint32_t startBlock = defaultStartDataBlock);

// The records packed into sectors as the logger writes them; the free slots of the last sector
// are erased (0xFF).
std::vector<Sector> packSectors(std::span<const GpsData> records);

// Writes the records into the log area of an image file from the start block on and erases every
// other block but block 0, which keeps what it held. The file is created when missing.
Status writeImage(const std::filesystem::path& image, std::span<const GpsData> records,
                  std::uint32_t startBlock = defaultStartDataBlock);

// One trip a line: id, car, type, start and end (logger time), miles to 1e-6 and the start and
// end positions (block/page/sector/tag).
Status writeListing(const std::filesystem::path& listing, std::span<const Trip> trips);

// The records as one GPX track in time order, for comparing with other GPS tools.
Status writeGpx(const std::filesystem::path& gpx, std::span<const GpsData> records);

}  // namespace kilvar::sim
