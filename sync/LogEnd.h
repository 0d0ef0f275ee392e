#pragma once

#include "device/DeviceConnection.h"

#include <cstdint>
#include <optional>

namespace kilvar {

// The logger writes its log sector after sector from the start of the log area, so the written
// part ends at the first erased sector; it is found by halving the range, in about 20 reads
// instead of a walk. Empty when a read fails. An erased stretch inside the log (a bad block that
// reads erased) may be taken for the end: the result serves as an estimate only.
std::optional<FlashAddress> findLogEnd(DeviceConnection& connection, FlashAddress from);

// The sectors a walk from `from` reads: to the end of the written log and through the erased
// stretch that tells it has ended, or to the end of the memory for a full walk. 0 when the end
// cannot be found.
std::uint32_t sectorsToRead(DeviceConnection& connection, FlashAddress from, bool fullWalk);

}  // namespace kilvar
