#pragma once

#include "common/Status.h"
#include "device/Configuration.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar {

// A save of the configuration erases block 0 of the logger before it writes the settings, the cars
// and the exception days. Everything it writes is kept first in "<serial>.pending-save" in the
// application data folder (flushed and renamed into place), and the file is removed only once the
// writes succeeded and the settings record reads back as written. A save that was interrupted (the
// logger unplugged, a write refused, the program stopped) is finished from the file, in the window
// or with `kilvar-tool config import FILE`, so that the logger gets back its configuration and its
// serial number, which names the data file its trips are downloaded into.
//
// The file is an INI file (ASCII, CR LF) holding the records exactly as the logger stores them, in
// hexadecimal:
//
//   [PendingSave]
//   SerialNumber=20140          the serial number inside the settings record, for people
//   Settings=A5AC4E0000...      the settings record, 141 bytes
//   Cars=3                      the car records that follow, in the logger's order
//   Car1=03534141420000...      a car record, 64 bytes
//   ExceptionDays=2
//   ExceptionDay1=0C180D000C1C1700 486F6C6964617973
//                               the 8-byte entry, then the description in Windows-1252 (none
//                               after the 64th, which the logger keeps no description for)
inline constexpr std::string_view pendingSaveExtension = ".pending-save";

std::filesystem::path pendingSavePath(const std::filesystem::path& folder, std::uint32_t serialNumber);

std::string pendingSaveText(const DeviceConfiguration& configuration);

// The configuration the file's save writes, or what is wrong with the file.
struct PendingSaveRead {
    std::optional<DeviceConfiguration> configuration;
    std::string error;
};
PendingSaveRead parsePendingSave(std::string_view text);

// Whether the text is a pending save (it has the [PendingSave] section) rather than a configuration
// a person wrote.
bool isPendingSaveText(std::string_view text);

Status writePendingSave(const std::filesystem::path& path, const DeviceConfiguration& configuration);
PendingSaveRead readPendingSave(const std::filesystem::path& path);

// The pending saves in the folder, the newest first.
struct PendingSaveFile {
    std::uint32_t serialNumber = 0;
    std::filesystem::path path;
};
std::vector<PendingSaveFile> pendingSaves(const std::filesystem::path& folder);

// "the settings of Serial No: 20140 with 3 cars and 2 exception days"
std::string pendingSaveContentText(const DeviceConfiguration& configuration);

}  // namespace kilvar
