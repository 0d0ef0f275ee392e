/*
 * Writes a user-named output file in one of three ways, chosen once in the constructor. Regular or
 * not-yet-existing files go through an AtomicFileWriter, character devices, pipes and standard
 * output go through a raw descriptor, and any other target is refused with a failure status. The
 * first failure is kept in status_, and every later write or commit returns it unchanged. Callers
 * write and then commit. isSameFile and outputOverInput let them refuse an output that names one
 * of the inputs before anything is written.
 */
#include "common/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kilvar {

namespace {

std::string describe(std::string_view what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

std::optional<struct stat> fileStatus(const std::filesystem::path& path)
{
    struct stat info {};
    // The name "-" is checked with fstat on the standard output, so a redirect to a file compares
    // by that file's device and inode.
    const int result =
        path == standardOutputName ? ::fstat(STDOUT_FILENO, &info) : ::stat(path.c_str(), &info);
    if (result != 0)
        return std::nullopt;
    return info;
}

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& path) : path_(path)
{
    if (path == standardOutputName) {
        fd_ = STDOUT_FILENO;
        return;
    }
    const std::optional<struct stat> existing = fileStatus(path);
    // A missing file (stat fails) takes the same atomic path as a regular file, so the writer
    // creates it.
    if (!existing || S_ISREG(existing->st_mode)) {
        replacement_ = std::make_unique<AtomicFileWriter>(path);
        return;
    }
    if (S_ISCHR(existing->st_mode) || S_ISFIFO(existing->st_mode)) {
        // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal.
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        // Only a descriptor this object opened is closed; the standard output is left open.
        closeFd_ = fd_ >= 0;
        if (fd_ < 0)
            status_ = Status::failure(describe("Unable to open", path, errno));
        return;
    }
    status_ =
        Status::failure(path.string() + (S_ISDIR(existing->st_mode) ? " is a folder, not a file"
                                                                    : " is not a file that can be written"));
}

OutputFile::~OutputFile()
{
    if (closeFd_)
        ::close(fd_);
}

Status OutputFile::write(std::string_view bytes)
{
    if (!status_)
        return status_;
    if (replacement_) {
        status_ = replacement_->write(bytes);
        if (status_)
            bytesWritten_ += bytes.size();
        return status_;
    }
    while (status_ && !bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        // An interrupted call wrote nothing and is simply retried.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A standard output that another program left non-blocking: wait until it takes more.
            pollfd entry{fd_, POLLOUT, 0};
            ::poll(&entry, 1, -1);
            continue;
        }
        // A zero-byte write sets no errno, so it is reported as ENOSPC.
        if (written <= 0) {
            status_ = Status::failure(describe("Unable to write", path_, written < 0 ? errno : ENOSPC));
        } else {
            // A partial write drops the bytes taken and loops for the rest: 10 bytes with 4
            // written leaves 6.
            bytes.remove_prefix(static_cast<std::size_t>(written));
            bytesWritten_ += static_cast<std::uint64_t>(written);
        }
    }
    return status_;
}

Status OutputFile::commit()
{
    if (!status_)
        return status_;
    if (replacement_)
        return status_ = replacement_->commit();
    if (closeFd_) {
        // Cleared before close, so the destructor never closes the descriptor a second time,
        // whatever close returns.
        closeFd_ = false;
        if (::close(fd_) != 0)
            status_ = Status::failure(describe("Unable to write", path_, errno));
    }
    return status_;
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const std::optional<struct stat> first = fileStatus(a);
    const std::optional<struct stat> second = fileStatus(b);
    // Both names must exist; equal device and inode means two names of one file, such as a hard
    // link or a symlink and its target.
    return first && second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

std::string outputOverInput(const std::filesystem::path& output,
                            std::span<const std::pair<std::string, std::filesystem::path>> inputs)
{
    // The first input that is the same file as the output decides the message; if none is, the
    // result is an empty string.
    for (const auto& [what, input] : inputs)
        if (isSameFile(output, input))
            return "The output " +
                   (output == standardOutputName ? std::string("(the standard output)") : output.string()) +
                   " is the " + what + " " + input.string() +
                   ": nothing was written. Give another output file.";
    return {};
}

}  // namespace kilvar
