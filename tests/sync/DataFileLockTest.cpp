/*
 * Tests DataFileLock. A second acquirer is refused as busy after a fixed run of waits, and a lock
 * is free again once its holder ends, even when the holder is killed. Missing::create and
 * Missing::fail decide what happens to a file that does not exist. The lock passes to a file
 * renamed over the locked one. A CountingWaiter records each requested wait instead of sleeping,
 * so the retry schedule is checked without delay.
 */
#include "sync/DataFileLock.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace kilvar {
namespace {

using namespace std::chrono_literals;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// Stands in for real pauses: each wait only appends its duration, so a test can see how many
// retries acquire made and how long each would have lasted.
class CountingWaiter final : public Waiter {
public:
    void wait(std::chrono::milliseconds duration) override { waits.push_back(duration); }
    std::vector<std::chrono::milliseconds> waits;
};

TEST(DataFileLock, ASecondHolderWaitsAMomentAndIsToldTheFileIsInUse)
{
    TempFolder folder;
    const auto path = folder / "12345.dat";
    CountingWaiter waiter;
    const DataFileLock first = DataFileLock::acquire(path, DataFileLock::Missing::create, waiter);
    ASSERT_TRUE(first.held()) << first.status().message();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(waiter.waits.empty());

    const DataFileLock second = DataFileLock::acquire(path, DataFileLock::Missing::create, waiter);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.busy());
    EXPECT_EQ(second.status().message(),
              "The data file " + path.string() +
                  " is in use by another Kilvar program. Nothing was changed; try again when that program "
                  "has finished.");
    // The refused attempt asked for twenty waits of 100 ms each, about two seconds in all, before
    // it gave up.
    EXPECT_EQ(waiter.waits, std::vector<std::chrono::milliseconds>(20, 100ms));
}

TEST(DataFileLock, IsFreeAgainOnceItsHolderEndsEvenByAKill)
{
    TempFolder folder;
    const auto path = folder / "12345.dat";
    CountingWaiter waiter;
    {
        const DataFileLock first = DataFileLock::acquire(path, DataFileLock::Missing::create, waiter);
        ASSERT_TRUE(first.held());
    }
    // The first lock ended with its scope, so the file is free; Missing::fail works here because
    // the first acquire created the file.
    EXPECT_TRUE(DataFileLock::acquire(path, DataFileLock::Missing::fail, waiter).held());

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // A child process takes the lock and is then killed, to show the lock does not outlive its
    // holder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const DataFileLock held = DataFileLock::acquire(path, DataFileLock::Missing::fail, waiter);
        const char holds = held.held() ? 'h' : 'n';
        // Reports over the pipe whether it holds the lock, then pauses, so the lock stays held
        // until the parent kills it.
        [[maybe_unused]] const auto sent = ::write(fds[1], &holds, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    // The child says when it holds the lock.
    char holds = 0;
    // Blocks until the child reports; a read that returns no byte means the child ended without
    // writing.
    const bool told = ::read(fds[0], &holds, 1) == 1;
    ::close(fds[0]);
    if (!told || holds != 'h') {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "the child could not take the lock";
    }
    // While the child lives, this process is refused.
    EXPECT_TRUE(DataFileLock::acquire(path, DataFileLock::Missing::fail, waiter).busy());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child was killed and reaped without running any release, yet the lock can be taken
    // again.
    EXPECT_TRUE(DataFileLock::acquire(path, DataFileLock::Missing::fail, waiter).held());
}

TEST(DataFileLock, AMissingFileIsCreatedOrReported)
{
    TempFolder folder;
    CountingWaiter waiter;
    const DataFileLock missing =
        DataFileLock::acquire(folder / "none.dat", DataFileLock::Missing::fail, waiter);
    EXPECT_FALSE(missing.held());
    EXPECT_FALSE(missing.busy());
    EXPECT_NE(missing.status().message().find("none.dat"), std::string::npos);
    // With Missing::fail nothing is created.
    EXPECT_FALSE(std::filesystem::exists(folder / "none.dat"));

    const DataFileLock noFolder =
        DataFileLock::acquire(folder / "gone" / "1.dat", DataFileLock::Missing::create, waiter);
    EXPECT_FALSE(noFolder.held());
    EXPECT_FALSE(noFolder.busy());
}

// A rewrite renames a new file over the old one: the lock goes with it, and a program that
// waited on the old file takes the lock of the new one only when the rewriter lets go.
TEST(DataFileLock, PassesToTheFileThatReplacesTheLockedOne)
{
    TempFolder folder;
    const auto path = folder / "12345.dat";
    writeBytes(path, "old\r\n");
    CountingWaiter waiter;
    DataFileLock lock = DataFileLock::acquire(path, DataFileLock::Missing::fail, waiter);
    ASSERT_TRUE(lock.held());

    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.write("new\r\n"));
    // replace puts the writer's new file in place under the path; the lock is still held, now on
    // the new file, so another acquirer is still refused.
    ASSERT_TRUE(lock.replace(writer));
    EXPECT_EQ(readBytes(path), "new\r\n");
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(DataFileLock::acquire(path, DataFileLock::Missing::fail, waiter).busy());

    // Assigning an empty lock lets go of the held one.
    lock = DataFileLock();
    EXPECT_TRUE(DataFileLock::acquire(path, DataFileLock::Missing::fail, waiter).held());
    // Only the data file is left; the writer leaves nothing beside it.
    EXPECT_EQ(test::fileCount(folder.path()), 1);
}

}  // namespace
}  // namespace kilvar
