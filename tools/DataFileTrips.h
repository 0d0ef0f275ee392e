#pragma once

#include "shell/ConfigFiles.h"
#include "sync/DataFileLock.h"
#include "sync/Trip.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar::tool {

// The trips of a data file as a download or file open puts them into the program's store:
// numbered from 1, the ones too short to count left out, with their comments from commentFile and
// what the trip marks beside the data file say of them (places withheld).
// error says why reading stopped early, if it did; the trips before that point are kept.
// commentProblem names the lines of the comment file that could not be read, if any.
struct DataFileTrips {
    std::vector<Trip> trips;
    std::string error;
    std::string commentProblem;
};
DataFileTrips loadDataFileTrips(const std::filesystem::path& dataFile,
                                const std::filesystem::path& commentFile);

// Checks that dataFile is a data file and takes its lock, so that a sync appending meanwhile is not
// read as a torn last line. When it cannot, says why on standard error after prefix and returns
// the tool's exit code; exitSuccess otherwise.
int lockDataFileArgument(std::string_view prefix, const std::filesystem::path& dataFile, DataFileLock& lock);

// loadDataFileTrips under the data file's lock, so that a sync appending meanwhile is not read as
// a torn last line. When the path is no data file or the lock cannot be had, says why on standard
// error after prefix and returns the tool's exit code; exitSuccess otherwise.
int loadLockedDataFileTrips(std::string_view prefix, const std::filesystem::path& dataFile,
                            const std::filesystem::path& commentFile, DataFileTrips& listed);

// Whether `out` is one of the files a command reads (the same file, through any link): the data
// file, its comment file, its backup (<data file>.BAK) or its device profile. Says so on standard
// error after prefix; the command then exits with exitUsage and writes nothing.
bool refuseOutputOverInputs(std::string_view prefix, const std::filesystem::path& out,
                            const std::filesystem::path& dataFile, const std::filesystem::path& commentFile);

// The .cmf file the program keeps beside a data file.
std::filesystem::path commentFileBeside(const std::filesystem::path& dataFile);

// The device profile the program keeps for a data file (named after the logger's serial number);
// empty without an application data folder. A missing profile gives the defaults; what could not
// be read is said on standard error and keeps its default.
std::optional<DeviceProfile> dataFileProfile(const std::filesystem::path& dataFile);

// An entry of the time zone list as typed: the decimal number "0" (-12 hours) to "24" (+12 hours).
std::optional<int> parseTimeZoneEntry(std::string_view text);

}  // namespace kilvar::tool
