#include "common/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kilvar {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now so that the caller learns of a failed close.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string describe(std::string_view what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// A new file beside the target whose name no other writer uses; created with the usual permissions
// (0666 less the umask), or the target's own when it exists.
FileDescriptor createTemporary(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid() || errno != EEXIST) {
            struct stat target {};
            if (fd.valid() && ::stat(path.c_str(), &target) == 0)
                ::fchmod(fd.get(), target.st_mode & 07777);
            return fd;
        }
    }
    return FileDescriptor(-1);
}

Status writeAll(int fd, std::string_view content, const std::filesystem::path& temporary)
{
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return Status::failure(describe("Unable to write", temporary, errno));
        if (written == 0)
            return Status::failure(describe("Unable to write", temporary, ENOSPC));
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return Status::success();
}

Status writeAndSync(FileDescriptor& fd, std::string_view content, const std::filesystem::path& temporary)
{
    if (Status status = writeAll(fd.get(), content, temporary); !status)
        return status;
    if (::fsync(fd.get()) != 0)
        return Status::failure(describe("Unable to write", temporary, errno));
    if (!fd.close())
        return Status::failure(describe("Unable to write", temporary, errno));
    return Status::success();
}

// The rename itself lives in the folder's entries; without this a power loss may bring back the
// old name.
void syncFolder(const std::filesystem::path& folder)
{
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

}  // namespace

Status writeFileAtomically(const std::filesystem::path& path, std::string_view content)
{
    std::filesystem::path temporary;
    FileDescriptor fd = createTemporary(path, temporary);
    if (!fd.valid())
        return Status::failure(describe("Unable to create", temporary, errno));
    Status status = writeAndSync(fd, content, temporary);
    if (status && ::rename(temporary.c_str(), path.c_str()) != 0)
        status = Status::failure(describe("Unable to replace", path, errno));
    if (!status) {
        ::unlink(temporary.c_str());
        return status;
    }
    syncFolder(path.parent_path());
    return Status::success();
}

}  // namespace kilvar
