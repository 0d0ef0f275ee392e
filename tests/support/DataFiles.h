#pragma once

#include "common/Status.h"
#include "sync/DataFile.h"
#include "sync/Trip.h"

#include <filesystem>
#include <span>

namespace kilvar::test {

// A data file that holds the lines of the trips, in order, written as a synchronization writes
// them; a file of that name is replaced.
inline Status writeDataFile(const std::filesystem::path& path, std::span<const Trip> trips)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    DataFileAppender file = openDataFileForAppend(path);
    for (const Trip& trip : trips)
        if (Status status = appendTripLine(file, trip); !status)
            return status;
    return file.openStatus();
}

}  // namespace kilvar::test
