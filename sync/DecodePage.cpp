// Kept apart from the record code so that programs which only decode sectors (the fuzz target,
// the benchmark, the image generator) do not need the USB library.
#include "sync/GpsData.h"

namespace kilvar {

int decodePage(DeviceConnection& connection, std::uint16_t block, std::uint8_t page, std::uint8_t sector,
               std::vector<GpsData>& records, Sector& buffer)
{
    if (!connection.isOpen()) {
        return result::notConnected;
    }
    // A read that reports success without a data phase leaves the buffer as it was: erased bytes
    // decode to no records.
    buffer.fill(0xFF);
    const int status = connection.readPage(block, page, sector, buffer, readRetries);
    if (status != result::success) {
        return status;
    }
    decodeSector(buffer, records);
    return result::success;
}

int decodePage(DeviceConnection& connection, std::uint16_t block, std::uint8_t page, std::uint8_t sector,
               std::vector<GpsData>& records)
{
    Sector buffer;
    return decodePage(connection, block, page, sector, records, buffer);
}

}  // namespace kilvar
