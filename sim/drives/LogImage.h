#pragma once

#include "common/Status.h"
#include "sync/GpsData.h"
#include "sync/Trip.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

namespace kilvar::sim {

// The logger fills its log from block 1, page 0, sector 1 on, 19 records to a sector; the
// download never reads block 1, page 0, sector 0.
inline constexpr std::size_t firstLogSector = 1 * pagesPerBlock * sectorsPerPage + 1;
inline constexpr std::size_t logSectorCount =
    std::size_t{blockCount} * pagesPerBlock * sectorsPerPage - firstLogSector;  // 524,031

// The address of the n-th log sector (0 is block 1, page 0, sector 1), with record tag 0.
LogPosition logSectorPosition(std::size_t n);
// Where the logger puts the index-th record of its log.
LogPosition recordPosition(std::size_t index, std::uint32_t recordTag);

// The records packed into sectors as the logger writes them; the free slots of the last sector
// are erased (0xFF).
std::vector<Sector> packSectors(std::span<const GpsData> records);

// Writes the records into the log area of an image file from block 1 on and erases whatever log
// followed them; block 0 keeps what it held. The file is created when missing.
Status writeImage(const std::filesystem::path& image, std::span<const GpsData> records);

// One trip a line: id, car, type, start and end (logger time), miles to 1e-6 and the start and
// end positions (block/page/sector/tag).
Status writeListing(const std::filesystem::path& listing, std::span<const Trip> trips);

// The records as one GPX track in time order, for comparing with other GPS tools.
Status writeGpx(const std::filesystem::path& gpx, std::span<const GpsData> records);

}  // namespace kilvar::sim
