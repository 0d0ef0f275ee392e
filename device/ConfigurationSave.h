#pragma once

#include "common/Status.h"
#include "device/Configuration.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kilvar {

class DeviceConnection;

// What the logger holds after a save, as read back from it.
struct LoggerReadBack {
    enum class Settings {
        unreadable,  // the read failed: what the logger holds is not known
        erased,      // no valid settings record, and so no cars and no exception days
        asBefore,    // the record the logger held before the save: nothing was written
        asSaved,
        other,
    };
    Settings settings = Settings::unreadable;
    // Read only when the settings are as saved.
    bool carsAsSaved = false;
    bool exceptionsAsSaved = false;
};

struct SaveReport {
    // The pending save that is written before block 0 is erased; when it failed, nothing was sent to
    // the logger.
    Status journal = Status::success();
    // Where the pending save is kept; empty when there is none to finish: the save completed, or it
    // stopped before it changed the logger.
    std::filesystem::path pendingFile;
    SaveResults writes;
    LoggerReadBack readBack;

    bool complete() const
    {
        return journal.ok() && writes.allWritten() && readBack.settings == LoggerReadBack::Settings::asSaved;
    }
};

// "Save Configuration to Device" and `kilvar-tool config import` alike: keeps what the save writes
// in the pending save of its serial number in `dataFolder`, erases block 0, writes the settings,
// the cars and the exception days, and reads the settings back. The pending save is removed when
// the record reads back as written, and also when the erase failed and the logger still holds the
// record it held before (`before`); otherwise it stays for the save to be finished. After a failure
// the read-back covers the cars and the exception days too, so that the message can say what the
// logger holds.
SaveReport saveConfiguration(DeviceConnection& connection, const DeviceConfiguration& configuration,
                             const BasicSettings& before, const std::filesystem::path& dataFolder);

// What the logger holds, compared with what the save wrote and with the record it held before.
LoggerReadBack readBackLogger(DeviceConnection& connection, const DeviceConfiguration& saved,
                              const BasicSettings& before);

// The message of a save that did not complete: what failed, what the logger holds now and, when the
// pending save was kept, where, followed by `remedy` (what to do with it: the window and the tool
// say it differently). Empty for a complete save.
std::string saveFailureText(const SaveReport& report, std::string_view remedy);

}  // namespace kilvar
