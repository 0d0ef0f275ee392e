/*
 * Loads a data file's trips for the tool commands: they are read, numbered, matched with the
 * comment file and given their marks. lockDataFileArgument checks and locks the path first, and
 * loadLockedDataFileTrips keeps that lock only while the load runs. The remaining helpers stop an
 * output path from overwriting an input, find the comment file, load the device profile and parse
 * a time zone entry.
 */
#include "tools/DataFileTrips.h"

#include "common/AppDataFolder.h"
#include "common/NumberText.h"
#include "common/OutputFile.h"
#include "sync/DataFile.h"
#include "sync/DownloadWorker.h"
#include "tools/Command.h"
#include "views/CommentFile.h"
#include "views/TripCorrections.h"

#include <cstdio>

namespace kilvar::tool {

DataFileTrips loadDataFileTrips(const std::filesystem::path& dataFile,
                                const std::filesystem::path& commentFile)
{
    LoadedTrips loaded = readDataFile(dataFile);
    DataFileTrips listed;
    // A read error is passed to the caller, and the trips read before it are still numbered and
    // listed.
    listed.error = std::move(loaded.error);
    StoredTripNumbering numbering;
    // Trips that the numbering rejects are dropped here, so the comments are matched only against
    // trips that got a number.
    for (Trip& trip : loaded.trips)
        if (numbering.number(trip))
            listed.trips.push_back(std::move(trip));
    const CommentsLoaded comments = loadComments(commentFile, listed.trips);
    // commentProblem stays empty when every comment line could be read.
    if (!comments.unreadableLines.empty())
        listed.commentProblem = unreadableCommentLinesText(commentFile, comments.unreadableLines);
    applyTripMarks(TripMarks::load(tripMarksPath(dataFile)), listed.trips);
    return listed;
}

int lockDataFileArgument(std::string_view prefix, const std::filesystem::path& dataFile, DataFileLock& lock)
{
    if (!isDataFileArgument(prefix, dataFile))
        return exitDamagedFile;
    // The lock is assigned into the caller's object, so on success the file stays held for as long
    // as the caller keeps it.
    lock = DataFileLock::acquire(dataFile, DataFileLock::Missing::fail);
    if (lock.held())
        return exitSuccess;
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(prefix.size()), prefix.data(),
                 lock.status().message().c_str());
    return lock.busy() ? exitFileInUse : exitDamagedFile;
}

int loadLockedDataFileTrips(std::string_view prefix, const std::filesystem::path& dataFile,
                            const std::filesystem::path& commentFile, DataFileTrips& listed)
{
    // The lock is local, so the file is released as soon as this returns.
    DataFileLock lock;
    if (const int code = lockDataFileArgument(prefix, dataFile, lock); code != exitSuccess)
        return code;
    listed = loadDataFileTrips(dataFile, commentFile);
    return exitSuccess;
}

bool refuseOutputOverInputs(std::string_view prefix, const std::filesystem::path& out,
                            const std::filesystem::path& dataFile, const std::filesystem::path& commentFile)
{
    // An empty text means the output path matches none of the inputs; otherwise the text names the
    // conflict and is printed.
    const std::string refused =
        outputOverInput(out, dataFileInputs(dataFile, commentFile, GetAppDataFolder()));
    if (refused.empty())
        return false;
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(prefix.size()), prefix.data(), refused.c_str());
    return true;
}

std::filesystem::path commentFileBeside(const std::filesystem::path& dataFile)
{
    std::filesystem::path comments = dataFile;
    // For example, "data/12345.dat" becomes "data/12345.cmf".
    comments.replace_extension(".cmf");
    return comments;
}

std::optional<DeviceProfile> dataFileProfile(const std::filesystem::path& dataFile)
{
    const std::filesystem::path folder = GetAppDataFolder();
    // Without an app data folder no profile path can be built; a profile that fails to load is
    // still returned, with its defaults, after the message.
    if (folder.empty())
        return std::nullopt;
    DeviceProfile profile;
    // Read as without a logger, so that the odometer rows come too. What could not be read keeps
    // its default, as in the window.
    if (const Status loaded =
            loadDeviceProfile(deviceProfilePath(folder, dataFile.stem().string()), false, profile);
        !loaded)
        std::fprintf(stderr, "kilvar-tool: %s\n", loaded.message().c_str());
    return profile;
}

std::optional<int> parseTimeZoneEntry(std::string_view text)
{
    const std::optional<std::int64_t> entry = parseDecimalDigits(text, 2);
    // Values above 24 are refused: "12" gives 12 and "25" gives nullopt.
    if (!entry || *entry > 24)
        return std::nullopt;
    return static_cast<int>(*entry);
}

}  // namespace kilvar::tool
