/*
 * Keeps one process-wide vector of trips behind a mutex, and each method holds the mutex for one
 * operation only. Calls that use an index, such as fetch followed by replace, can therefore see a
 * different trip if another thread removes one in between. Trips come in through append and
 * replace and are compacted before the lock is taken.
 */
#include "sync/DownloadManager.h"

#include <utility>

namespace kilvar {

namespace {

// A stored trip holds no spare room, whoever made it: room for 20 points where 11 are kept would
// cost 100,000 trips some 14 MB.
Trip compacted(Trip trip)
{
    trip.coordinates.shrink_to_fit();
    trip.startAddress.shrink_to_fit();
    trip.endAddress.shrink_to_fit();
    trip.comment.shrink_to_fit();
    return trip;
}

}  // namespace

DownloadManager& DownloadManager::instance()
{
    // A function-local static, built once on first call; C++ makes that initialisation
    // thread-safe.
    static DownloadManager store;
    return store;
}

std::size_t DownloadManager::count() const
{
    std::lock_guard guard(lock_);
    return trips_.size();
}

std::optional<Trip> DownloadManager::fetch(std::size_t index) const
{
    std::lock_guard guard(lock_);
    if (index >= trips_.size()) {
        return std::nullopt;
    }
    // Returns a copy, so the caller can use it after the lock is released.
    return trips_[index];
}

std::vector<Trip> DownloadManager::snapshot() const
{
    std::lock_guard guard(lock_);
    return trips_;
}

void DownloadManager::append(Trip trip)
{
    // Compacting before locking keeps the reallocations out of the time the lock is held.
    trip = compacted(std::move(trip));
    std::lock_guard guard(lock_);
    trips_.push_back(std::move(trip));
}

void DownloadManager::reserve(std::size_t count)
{
    std::lock_guard guard(lock_);
    trips_.reserve(count);
}

bool DownloadManager::replace(std::size_t index, Trip trip)
{
    trip = compacted(std::move(trip));
    std::lock_guard guard(lock_);
    if (index >= trips_.size()) {
        return false;
    }
    trips_[index] = std::move(trip);
    return true;
}

bool DownloadManager::remove(std::size_t index)
{
    std::lock_guard guard(lock_);
    if (index >= trips_.size()) {
        return false;
    }
    // erase shifts every later trip down by one, so indexes taken before this call point one past
    // where they did.
    trips_.erase(trips_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void DownloadManager::clear()
{
    std::lock_guard guard(lock_);
    trips_.clear();
}

}  // namespace kilvar
