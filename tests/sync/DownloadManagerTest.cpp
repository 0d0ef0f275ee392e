/*
 * Checks DownloadManager, a trip store that is used both through the process-wide instance() and
 * as separately constructed objects. The tests cover sharing across threads, append order, refusal
 * of out-of-range indexes, and concurrent appends with a reader that must never see the count drop
 * or a partial trip.
 */
#include "sync/DownloadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kilvar {
namespace {

Trip tripNumbered(std::int32_t id)
{
    Trip trip;
    trip.id = id;
    // The concurrent test treats any trip without exactly these two coordinates as torn.
    trip.coordinates = {{45.0, -122.0}, {45.1, -122.1}};
    return trip;
}

// The worker's thread and the user interface share the one store: what one appends, the other sees.
TEST(DownloadManagerTest, OneStorePerProcess)
{
    DownloadManager& store = DownloadManager::instance();
    // The shared instance outlives the test, so it is cleared before and after use.
    store.clear();
    std::thread([] { DownloadManager::instance().append(tripNumbered(41)); }).join();
    ASSERT_EQ(store.count(), 1u);
    EXPECT_EQ(store.fetch(0)->id, 41);
    store.clear();
}

TEST(DownloadManagerTest, KeepsAppendOrderAndRefusesMissingIndexes)
{
    DownloadManager store;
    store.append(tripNumbered(1));
    store.append(tripNumbered(2));
    store.append(tripNumbered(3));

    // With three trips, index 3 is one past the end, so fetch, replace and remove must all refuse
    // it.
    EXPECT_FALSE(store.fetch(3));
    EXPECT_FALSE(store.replace(3, tripNumbered(9)));
    EXPECT_FALSE(store.remove(3));

    // Removing index 0 shifts trips 2 and 3 down to indexes 0 and 1, so replace(1) overwrites trip
    // 3 with 7.
    EXPECT_TRUE(store.remove(0));
    EXPECT_TRUE(store.replace(1, tripNumbered(7)));
    const auto trips = store.snapshot();
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].id, 2);
    EXPECT_EQ(trips[1].id, 7);
    EXPECT_EQ(store.fetch(0)->coordinates.size(), 2u);

    store.clear();
    EXPECT_EQ(store.count(), 0u);
}

// The worker appends while the user interface counts and reads: every trip arrives whole, each
// writer's trips in its own order.
TEST(DownloadManagerTest, TwoWritersAndAReader)
{
    constexpr int perWriter = 2000;
    DownloadManager store;
    // The flag is atomic because the reader polls it while the main thread clears it.
    std::atomic<bool> writing{true};
    auto writer = [&store](int base) {
        for (int i = 0; i < perWriter; ++i) {
            store.append(tripNumbered(base + i));
        }
    };
    // These are written only by the reader thread and read only after reader.join().
    std::size_t lastCount = 0;
    bool countWentBack = false;
    bool tornTrip = false;
    std::thread reader([&] {
        while (writing) {
            const std::size_t now = store.count();
            countWentBack = countWentBack || now < lastCount;
            lastCount = now;
            if (now > 0) {
                // Because the count only grows, index now - 1 must still exist when it is fetched.
                const auto trip = store.fetch(now - 1);
                tornTrip = tornTrip || !trip || trip->coordinates.size() != 2;
            }
        }
    });
    std::thread first(writer, 0);
    // The two id ranges do not overlap, so each id shows which writer appended it.
    std::thread second(writer, 100'000);
    first.join();
    second.join();
    writing = false;
    reader.join();

    EXPECT_FALSE(countWentBack);
    EXPECT_FALSE(tornTrip);
    const auto trips = store.snapshot();
    ASSERT_EQ(trips.size(), 2u * perWriter);
    int nextFirst = 0;
    int nextSecond = 100'000;
    // The two writers may interleave, but each writer's ids must appear consecutively in order.
    for (const Trip& trip : trips) {
        if (trip.id < 100'000) {
            ASSERT_EQ(trip.id, nextFirst++);
        } else {
            ASSERT_EQ(trip.id, nextSecond++);
        }
    }
}

}  // namespace
}  // namespace kilvar
