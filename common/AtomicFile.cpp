#include "common/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kilvar {

namespace {

std::string describe(std::string_view what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// A new file beside the target whose name no other writer uses; created with the usual permissions
// (0666 less the umask), or the target's own when it exists.
int createTemporary(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat target {};
            if (::stat(path.c_str(), &target) == 0)
                ::fchmod(fd, target.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The rename itself lives in the folder's entries; without this a power loss may bring back the
// old name.
void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path) : path_(std::move(path))
{
    fd_ = createTemporary(path_, temporary_);
    if (fd_ < 0)
        status_ = Status::failure(describe("Unable to create", temporary_, errno));
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temporary_.c_str());
    }
}

Status AtomicFileWriter::write(std::string_view bytes)
{
    while (status_ && !bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            status_ = Status::failure(describe("Unable to write", temporary_, written < 0 ? errno : ENOSPC));
        else
            bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return status_;
}

Status AtomicFileWriter::commit()
{
    return flushAndRename(false);
}

Status AtomicFileWriter::commitLocked(int& lockedFile)
{
    lockedFile = -1;
    if (status_ && ::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        status_ = Status::failure(describe("Unable to lock", temporary_, errno));
    const int fd = fd_;
    if (Status status = flushAndRename(true); !status)
        return status;
    lockedFile = fd;
    return status_;
}

// On success with keepOpen the descriptor stays open for the caller; otherwise it is closed.
Status AtomicFileWriter::flushAndRename(bool keepOpen)
{
    if (status_ && ::fsync(fd_) != 0)
        status_ = Status::failure(describe("Unable to write", temporary_, errno));
    if (!status_) {
        discard();
        return status_;
    }
    const int fd = std::exchange(fd_, -1);
    if (!keepOpen && ::close(fd) != 0) {
        status_ = Status::failure(describe("Unable to write", temporary_, errno));
    } else if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        status_ = Status::failure(describe("Unable to replace", path_, errno));
        if (keepOpen)
            ::close(fd);
    } else {
        syncFolder(path_.parent_path());
        return status_;
    }
    ::unlink(temporary_.c_str());
    return status_;
}

Status writeFileAtomically(const std::filesystem::path& path, std::string_view content)
{
    AtomicFileWriter writer(path);
    if (Status status = writer.write(content); !status)
        return status;
    return writer.commit();
}

}  // namespace kilvar
