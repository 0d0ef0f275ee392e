// Fuzzes: kilvar_sync
// libFuzzer options: -max_len=32768
// Record decoding over arbitrary sectors (up to 64), the decoded records fed to the trip builder: no crash,
// and every accepted trip keeps the rules (long enough, 2 to 19 points, numbered in order).
#include "sync/GpsData.h"
#include "sync/TripBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kilvar;
    constexpr std::size_t maxSectors = 64;
    constexpr std::size_t bytesPerSector = sectorSize;
    const std::span<const std::uint8_t> input(data, std::min(size, maxSectors * bytesPerSector));

    std::int32_t expectedId = 1;
    TripBuilder builder(1, [&expectedId](const Trip& trip) {
        const bool sound = trip.id == expectedId++ && isAcceptedDistance(trip.distance) &&
                           std::isfinite(trip.distance) && trip.coordinates.size() >= 2 &&
                           trip.coordinates.size() <= 19;
        if (!sound)
            __builtin_trap();
    });
    std::vector<GpsData> records;
    for (std::size_t offset = 0, n = 0; offset < input.size(); offset += bytesPerSector, ++n) {
        // A short last piece reads as erased, like a sector the logger never wrote to the end.
        Sector sector;
        sector.fill(0xFF);
        const auto piece = input.subspan(offset, std::min(bytesPerSector, input.size() - offset));
        std::copy(piece.begin(), piece.end(), sector.begin());

        records.clear();
        decodeSector(sector, records);
        if (records.size() > recordsPerSector)
            __builtin_trap();
        for (const GpsData& record : records) {
            if (!isValid(record))
                __builtin_trap();
            (void)dateTimeOf(record);
            builder.addRecord(record, {1, 0, static_cast<std::uint8_t>(n % 4), record.recordTag});
        }
    }
    builder.finishTrip();
    return 0;
}
