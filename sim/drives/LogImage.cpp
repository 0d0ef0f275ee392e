/*
 * Lays generated GPS records out as the logger's flash log and writes them to disk in three forms:
 * an image, a trip listing and a GPX track. logSectorPosition maps a sector number counted from
 * the log's start to block, page and sector. recordPosition and packSectors both divide record
 * indexes by recordsPerSector, so the positions named in a listing match where writeImage stores
 * each record. writeImage erases every block above 0 before writing. The two text writers report
 * close errors through closeChecked.
 */
#include "sim/drives/LogImage.h"

#include "sim/logger/FlashImage.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

namespace kilvar::sim {

namespace {

// Lets unique_ptr close the FILE on any early return; the success paths release it through
// closeChecked instead, so that a failing close is reported.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The error flag is read before fclose because the stream cannot be touched after closing; a
// failure either in an earlier stdio call or in the final flush gives the same failure.
Status closeChecked(File file, const std::filesystem::path& path)
{
    const bool failed = std::ferror(file.get()) != 0;
    if (std::fclose(file.release()) != 0 || failed) {
        return Status::failure("cannot write " + path.string());
    }
    return Status::success();
}

// Gives YYYY-MM-DD, the separator, then hh:mm:ss; snprintf truncates rather than overflows if a
// field turns out wider than expected.
std::string timeText(DateTime value, char separator)
{
    const CivilDateTime civil = decodeDateTime(value);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", civil.year, civil.month, civil.day,
                  separator, civil.hour, civil.minute, civil.second);
    return text;
}

// Block/page/sector/tag, the position format named in the listing's header line.
std::string positionText(const LogPosition& position)
{
    return std::to_string(position.block) + "/" + std::to_string(position.page) + "/" +
           std::to_string(position.sector) + "/" + std::to_string(position.recordTag);
}

}  // namespace

// Counts sectors linearly across the whole flash, then splits the count back into block, page and
// sector. With startBlock 1 and n 0, linear is pagesPerBlock*sectorsPerPage + 1, which comes out
// as block 1, page 0, sector 1, the same as firstLogSector.
LogPosition logSectorPosition(std::size_t n, std::uint32_t startBlock)
{
    const std::size_t linear = firstLogSector(startBlock) + n;
    return {static_cast<std::uint32_t>(linear / (pagesPerBlock * sectorsPerPage)),
            static_cast<std::uint8_t>(linear / sectorsPerPage % pagesPerBlock),
            static_cast<std::uint8_t>(linear % sectorsPerPage), 0};
}

// All records of one sector share its address and differ only in the tag; for example, index
// recordsPerSector + 2 lands in log sector 1.
LogPosition recordPosition(std::size_t index, std::uint32_t recordTag, std::uint32_t startBlock)
{
    LogPosition position = logSectorPosition(index / recordsPerSector, startBlock);
    position.recordTag = recordTag;
    return position;
}

std::vector<Sector> packSectors(std::span<const GpsData> records)
{
    // The count rounds up, so a partly filled last sector is still allocated; empty input gives no
    // sectors.
    std::vector<Sector> sectors((records.size() + recordsPerSector - 1) / recordsPerSector);
    for (Sector& sector : sectors) {
        // Filling with 0xFF first leaves the unused slots of the last sector as erased flash.
        sector.fill(0xFF);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Each record's slot starts at its index within the sector times gpsRecordSize; the
        // fixed-size subspan lets storeGpsData write exactly one record.
        const std::span<std::uint8_t, sectorSize> sector(sectors[i / recordsPerSector]);
        storeGpsData(records[i],
                     sector.subspan((i % recordsPerSector) * gpsRecordSize).first<gpsRecordSize>());
    }
    return sectors;
}

Status writeImage(const std::filesystem::path& image, std::span<const GpsData> records,
                  std::uint32_t startBlock)
{
    const std::vector<Sector> sectors = packSectors(records);
    // Start block 0 would put the log over block 0, where the settings live. The check runs before
    // the image is opened, so a log that does not fit leaves the file untouched.
    if (startBlock < 1 || sectors.size() > logSectorCount(startBlock)) {
        return Status::failure("the records do not fit into the log area");
    }
    FlashImage flash;
    if (Status status = FlashImage::open(image, flash); !status.ok()) {
        return status;
    }
    // Counts down and stops after block 1, so block 0 keeps its contents; blocks below the start
    // block are erased as well.
    for (std::uint16_t block = blockCount - 1; block >= 1; --block) {
        if (!flash.erase(block)) {
            return Status::failure("cannot erase block " + std::to_string(block) + " of " + image.string());
        }
    }
    // Sectors go to consecutive log positions, so sector n lands at the address recordPosition
    // reports for its records.
    for (std::size_t n = 0; n < sectors.size(); ++n) {
        const LogPosition at = logSectorPosition(n, startBlock);
        const SectorAddress address{static_cast<std::uint16_t>(at.block), at.page, at.sector};
        if (!flash.write(address, sectors[n])) {
            return Status::failure("cannot write " + image.string());
        }
    }
    return Status::success();
}

Status writeListing(const std::filesystem::path& listing, std::span<const Trip> trips)
{
    // Binary mode keeps each line ending a single newline on every platform.
    File file(std::fopen(listing.c_str(), "wb"));
    if (!file) {
        return Status::failure("cannot create " + listing.string());
    }
    std::fprintf(file.get(), "# id car type start end miles start-position end-position\n");
    for (const Trip& trip : trips) {
        // The trip type is widened to unsigned to match %u; the distance goes out with six
        // decimals.
        std::fprintf(file.get(), "%" PRId32 " %" PRId32 " %u %s %s %.6f %s %s\n", trip.id, trip.carId,
                     unsigned{trip.tripType}, timeText(trip.startTime, 'T').c_str(),
                     timeText(trip.endTime, 'T').c_str(), trip.distance,
                     positionText(trip.startPosition).c_str(), positionText(trip.endPosition).c_str());
    }
    return closeChecked(std::move(file), listing);
}

Status writeGpx(const std::filesystem::path& gpx, std::span<const GpsData> records)
{
    File file(std::fopen(gpx.c_str(), "wb"));
    if (!file) {
        return Status::failure("cannot create " + gpx.string());
    }
    std::fputs(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"kilvar-sim-gen\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<trk><name>Kilvar log</name><trkseg>\n",
        file.get());
    // Track tools refuse points that go back in time, as a stray time stamp does; the points go
    // out in time order, ties in log order.
    std::vector<const GpsData*> ordered;
    // Pointers are sorted rather than copies, so each point is still printed from the original
    // record.
    ordered.reserve(records.size());
    for (const GpsData& record : records) {
        ordered.push_back(&record);
    }
    // stable_sort keeps records with equal time stamps in log order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const GpsData* a, const GpsData* b) { return dateTimeOf(*a) < dateTimeOf(*b); });
    for (const GpsData* point : ordered) {
        const GpsData& record = *point;
        // The record's year is stored as years after 2000; the time is printed with a Z suffix and
        // no offset applied.
        std::fprintf(file.get(),
                     "<trkpt lat=\"%.7f\" lon=\"%.7f\"><time>%04d-%02d-%02dT%02d:%02d:%02dZ</time></trkpt>\n",
                     latitudeOf(record), longitudeOf(record), 2000 + record.year, record.month, record.day,
                     record.hour, record.minute, record.second);
    }
    std::fputs("</trkseg></trk>\n</gpx>\n", file.get());
    return closeChecked(std::move(file), gpx);
}

}  // namespace kilvar::sim
