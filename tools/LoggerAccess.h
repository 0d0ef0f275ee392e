#pragma once

#include "device/DeviceConnection.h"
#include "device/DeviceResult.h"
#include "tools/Command.h"

#include <cstdint>
#include <optional>

namespace kilvar {
struct BasicSettings;
}

namespace kilvar::tool {

struct SectorArgument {
    std::uint16_t block = 0;
    std::uint8_t page = 0;
    std::uint8_t sector = 0;
};

// "BLOCK PAGE SECTOR", each in its range; empty otherwise.
std::optional<SectorArgument> parseSectorArgument(Arguments arguments);

// Opens the logger; "Device not connected." on standard error when there is none.
bool openLogger(DeviceConnection& connection);

// Opens the logger and reads its settings record: exitSuccess, or the exit code of what failed,
// already reported on standard error.
int openLoggerAndReadSettings(DeviceConnection& connection, BasicSettings& settings);

// Tells on standard error what a failed logger operation did and gives the exit code for it.
int deviceError(DeviceResult result);

// Tells on standard error of every save of a configuration that did not finish and how to finish
// it: those of the serial number, or all of them when the logger's own is not known (no settings).
// False when there is none.
bool tellPendingSaves(std::optional<std::uint32_t> serialNumber);

}  // namespace kilvar::tool
