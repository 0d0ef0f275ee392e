#pragma once

#include "common/AtomicFile.h"
#include "common/Status.h"
#include "common/Waiter.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace kilvar {

// What a second Kilvar program that finds a data file taken is told; the window and kilvar-tool
// show these words alike.
std::string dataFileInUseText(const std::filesystem::path& path);

// The advisory lock (flock) on a data file. Whoever loads, appends to or rewrites the file holds it
// for the whole of that work: a synchronization from its load to its last append, a rewrite from
// reading the file to renaming the new one over it. Two programs on one file would otherwise
// append every trip twice, or a rewrite would drop the trips appended after it read the file.
// A second program waits a moment for the lock, then gives up and changes nothing.
class [[nodiscard]] DataFileLock {
public:
    static constexpr std::chrono::milliseconds patience{2000};
    static constexpr std::chrono::milliseconds retryInterval{100};

    enum class Missing { create, fail };

    DataFileLock() = default;
    DataFileLock(DataFileLock&& other) noexcept;
    DataFileLock& operator=(DataFileLock&& other) noexcept;
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;
    ~DataFileLock();

    // Takes the lock of the file at path, waiting up to `patience` while another program holds it.
    // A missing file is created empty, or is a failure; anything but a file (a folder, a pipe) is
    // a failure.
    static DataFileLock acquire(const std::filesystem::path& path, Missing missing,
                                Waiter& waiter = realWaiter());

    bool held() const { return fd_ >= 0; }
    // Another program held the lock for longer than `patience`.
    bool busy() const { return busy_; }
    // Why the lock is not held; success while it is.
    const Status& status() const { return status_; }
    const std::filesystem::path& path() const { return path_; }

    // Renames the writer's new content over the locked file (the writer must be for path()). The
    // lock passes to the new file without a moment in which another program could take it.
    Status replace(AtomicFileWriter& writer);

private:
    int fd_ = -1;
    bool busy_ = false;
    std::filesystem::path path_;
    Status status_ = Status::failure("The data file is not locked.");
};

}  // namespace kilvar
