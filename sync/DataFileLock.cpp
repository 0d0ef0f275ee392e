/*
 * Takes an exclusive flock on a data file and keeps it as long as the descriptor in fd_ stays
 * open. acquire opens the path without blocking, rejects anything that is not a regular file, and
 * tries the lock at fixed intervals until the patience runs out. Once locked, it makes sure the
 * path still names the locked file, and starts over if not. Closing the descriptor is what
 * releases the lock, so moves hand the descriptor over and the destructor closes it. replace
 * closes the old descriptor only after the writer's commit has handed back a new one.
 */
#include "sync/DataFileLock.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kilvar {

namespace {

// The descriptor still belongs to the file that has the name: a rewrite may have renamed a new
// file over it while this program waited.
bool holdsTheNamedFile(int fd, const std::filesystem::path& path)
{
    // A failed stat, for example because the name was removed, counts as not holding the file;
    // otherwise the files match only when both device and inode are equal.
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool isRegularFile(int fd)
{
    struct stat info {};
    // Checked after opening, which O_NONBLOCK lets return at once, so folders, pipes and devices
    // are refused here.
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string dataFileInUseText(const std::filesystem::path& path)
{
    return "The data file " + path.string() +
           " is in use by another Kilvar program. Nothing was changed; try again when that program has "
           "finished.";
}

// The source is left with fd_ at -1, so its destructor closes nothing and the lock has one owner.
DataFileLock::DataFileLock(DataFileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), busy_(other.busy_), path_(std::move(other.path_)),
      status_(std::move(other.status_))
{}

DataFileLock& DataFileLock::operator=(DataFileLock&& other) noexcept
{
    if (this != &other) {
        // Closing drops any lock this object held before it takes over the other's.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        busy_ = other.busy_;
        path_ = std::move(other.path_);
        status_ = std::move(other.status_);
    }
    return *this;
}

DataFileLock::~DataFileLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

DataFileLock DataFileLock::acquire(const std::filesystem::path& path, Missing missing, Waiter& waiter)
{
    DataFileLock lock;
    lock.path_ = path;
    // Without waiting: a pipe would wait for a writer for ever.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (missing == Missing::create ? O_CREAT : 0);
    // Counts only the sleeps: with patience 2000 ms and retryInterval 100 ms, the 21st failed try
    // gives up after 20 waits.
    std::chrono::milliseconds waited{0};
    for (;;) {
        // A data file made here is its owner's alone: it tells where a person was.
        const int fd = ::open(path.c_str(), flags, 0600);
        if (fd < 0) {
            lock.status_ = Status::failure("Unable to open " + path.string() + ": " + std::strerror(errno));
            return lock;
        }
        if (!isRegularFile(fd)) {
            ::close(fd);
            lock.status_ = Status::failure(path.string() + " is not a data file.");
            return lock;
        }
        // LOCK_NB makes flock fail with EWOULDBLOCK rather than sleep, so this loop decides how
        // long to wait.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (holdsTheNamedFile(fd, path)) {
                lock.fd_ = fd;
                lock.status_ = Status::success();
                return lock;
            }
            ::close(fd);
            // The locked descriptor belongs to a file that was replaced; reopening picks up the
            // new one, and this retry does not add to waited.
            continue;
        }
        const int error = errno;
        ::close(fd);
        // EINTR is treated like a held lock and retried.
        if (error != EWOULDBLOCK && error != EINTR) {
            lock.status_ = Status::failure("Unable to lock " + path.string() + ": " + std::strerror(error));
            return lock;
        }
        if (waited >= patience) {
            lock.busy_ = true;
            lock.status_ = Status::failure(dataFileInUseText(path));
            return lock;
        }
        waiter.wait(retryInterval);
        waited += retryInterval;
    }
}

Status DataFileLock::replace(AtomicFileWriter& writer)
{
    if (!held())
        return status_;
    int replacement = -1;
    // On a failed commit, fd_ and its lock stay as they were.
    if (Status status = writer.commitLocked(replacement); !status)
        return status;
    ::close(std::exchange(fd_, replacement));  // lets go of the old file's lock
    return Status::success();
}

}  // namespace kilvar
