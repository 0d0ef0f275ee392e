#pragma once

#include "sync/Trip.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace kilvar {

// The trip store: the trips of the current data, in the order they were appended. One per process.
// Its lock is the program's only lock and is held for one access at a time; trips go in and come
// out as copies.
class DownloadManager {
public:
    static DownloadManager& instance();

    DownloadManager() = default;
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    std::size_t count() const;
    std::optional<Trip> fetch(std::size_t index) const;
    std::vector<Trip> snapshot() const;
    // Lets `use` read the trip at index (false when there is none), or every trip, under the lock
    // and without a copy: one access, so `use` must not call the store.
    template <typename Use> bool read(std::size_t index, Use&& use) const
    {
        std::lock_guard guard(lock_);
        if (index >= trips_.size())
            return false;
        use(trips_[index]);
        return true;
    }
    template <typename Use> decltype(auto) readAll(Use&& use) const
    {
        std::lock_guard guard(lock_);
        return use(std::span<const Trip>(trips_));
    }
    void append(Trip trip);
    // Makes room for count trips in all, so that appending up to there moves none of them.
    void reserve(std::size_t count);
    // Replaces the trip at index; false when there is none.
    bool replace(std::size_t index, Trip trip);
    bool remove(std::size_t index);
    void clear();

private:
    mutable std::mutex lock_;
    std::vector<Trip> trips_;
};

}  // namespace kilvar
