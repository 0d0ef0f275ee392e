#include "tools/DataFileTrips.h"

#include "common/NumberText.h"
#include "sync/AppDataFolder.h"
#include "sync/DataFile.h"
#include "sync/DownloadWorker.h"
#include "views/CommentFile.h"

namespace kilvar::tool {

DataFileTrips loadDataFileTrips(const std::filesystem::path& dataFile,
                                const std::filesystem::path& commentFile)
{
    LoadedTrips loaded = readDataFile(dataFile);
    DataFileTrips listed;
    listed.error = std::move(loaded.error);
    std::int32_t counter = 1;
    for (Trip& trip : loaded.trips) {
        if (trip.distance < minimumStoredTripMiles)
            continue;
        trip.id = counter++;
        listed.trips.push_back(std::move(trip));
    }
    loadComments(commentFile, listed.trips);
    return listed;
}

std::filesystem::path commentFileBeside(const std::filesystem::path& dataFile)
{
    std::filesystem::path comments = dataFile;
    comments.replace_extension(".cmf");
    return comments;
}

std::optional<DeviceProfile> dataFileProfile(const std::filesystem::path& dataFile)
{
    const std::filesystem::path folder = GetAppDataFolder();
    if (folder.empty())
        return std::nullopt;
    DeviceProfile profile;
    // Read as without a logger, so that the odometer rows come too.
    if (!loadDeviceProfile(deviceProfilePath(folder, dataFile.stem().string()), false, profile))
        return std::nullopt;
    return profile;
}

std::optional<int> parseTimeZoneEntry(std::string_view text)
{
    const std::optional<std::int64_t> entry = parseWholeNumber(text);
    if (!entry || *entry < 0 || *entry > 24)
        return std::nullopt;
    return static_cast<int>(*entry);
}

}  // namespace kilvar::tool
