/*
 * Estimates where the logger's written log ends by a binary search over sector indexes, and from
 * that how many sectors a download walk will read. Addresses are turned into one running sector
 * index and back, and each probe is one sector read through decodePage.
 */
#include "sync/LogEnd.h"

#include "sync/DownloadWorker.h"
#include "sync/GpsData.h"

#include <algorithm>
#include <vector>

namespace kilvar {

namespace {

constexpr std::uint32_t sectorsPerBlock = pagesPerBlock * sectorsPerPage;
constexpr std::uint32_t memorySectors = blockCount * sectorsPerBlock;

std::uint32_t indexOf(const FlashAddress& address)
{
    return address.block * sectorsPerBlock + address.page * sectorsPerPage + address.sector;
}

FlashAddress addressOf(std::uint32_t index)
{
    // This undoes indexOf. addressOf(memorySectors) gives block blockCount, page 0, sector 0,
    // which is one past the memory and stands for its end.
    return {index / sectorsPerBlock, static_cast<std::uint8_t>(index / sectorsPerPage % pagesPerBlock),
            static_cast<std::uint8_t>(index % sectorsPerPage)};
}

// Written, erased, or not known when the read fails. A flagged sector or one whose data is not
// good yet was written all the same.
std::optional<bool> isWritten(DeviceConnection& connection, std::uint32_t index)
{
    const FlashAddress address = addressOf(index);
    std::vector<GpsData> records;
    Sector buffer{};
    const int result = decodePage(connection, static_cast<std::uint16_t>(address.block), address.page,
                                  address.sector, records, buffer);
    if (result == result::success)
        return !isErasedSector(buffer);
    if (result == result::sectorFlagged || result == result::dataNotGood)
        return true;
    return std::nullopt;
}

}  // namespace

std::optional<FlashAddress> findLogEnd(DeviceConnection& connection, FlashAddress from)
{
    std::uint32_t written = indexOf(from);
    if (written >= memorySectors)
        return addressOf(memorySectors);
    const std::optional<bool> first = isWritten(connection, written);
    if (!first)
        return std::nullopt;
    if (!*first)
        return from;
    // Invariant: written is a sector known to be written, and erased is one known to be erased or
    // lies past the memory. The loop halves the gap until the two are neighbours, so erased ends
    // as the first erased sector found.
    std::uint32_t erased = memorySectors;
    while (erased - written > 1) {
        const std::uint32_t middle = written + (erased - written) / 2;
        const std::optional<bool> middleWritten = isWritten(connection, middle);
        if (!middleWritten)
            return std::nullopt;
        (*middleWritten ? written : erased) = middle;
    }
    return addressOf(erased);
}

std::uint32_t sectorsToRead(DeviceConnection& connection, FlashAddress from, bool fullWalk)
{
    const std::uint32_t start = indexOf(from);
    if (start >= memorySectors)
        return 0;
    if (fullWalk)
        return memorySectors - start;
    const std::optional<FlashAddress> end = findLogEnd(connection, from);
    if (!end)
        return 0;
    // The erased sectors that the end-of-log probes read past the end are added, capped at the end
    // of the memory. An end 1000 sectors on gives 1000 + 512 = 1512 when that many sectors remain.
    return std::min(indexOf(*end) - start + erasedSectorsAtEndOfLog, memorySectors - start);
}

}  // namespace kilvar
