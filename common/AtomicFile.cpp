#include "common/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kilvar {

namespace {

std::string describe(std::string_view what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

constexpr std::string_view temporaryMark = ".tmp";

std::filesystem::path temporaryName(const std::filesystem::path& target, unsigned number)
{
    std::filesystem::path temporary = target;
    temporary += std::string(temporaryMark) + std::to_string(::getpid()) + "_" + std::to_string(number);
    return temporary;
}

// A new file beside the target whose name no other writer uses, with the owner and mode that
// `mode` gives it from its creation on: a rewrite run by root must not take a user's file away from
// them (only root may give a file away; anyone else keeps their own), and a private file must not
// be readable by others for a moment either. Created no wider than the model's mode, then set to it.
int createTemporary(const std::filesystem::path& target, const NewFileMode& mode,
                    std::filesystem::path& temporary)
{
    // The counter is shared by every writer in this process, and the pid in the name keeps names
    // apart between processes; O_EXCL turns a clash into EEXIST, which is retried up to 100 times.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path& modelFile = mode.like.empty() ? target : mode.like;
    struct stat model {};
    const bool haveModel = ::stat(modelFile.c_str(), &model) == 0;
    // With a model file, the temporary is created with the model's permission bits, so it is never
    // wider than the model; without one, mode.mode is used. The later fchmod with 07777 also
    // carries over the setuid, setgid and sticky bits.
    const mode_t createMode = haveModel ? (model.st_mode & 0777) : mode.mode;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(target, counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd >= 0) {
            if (haveModel) {
                // The result is ignored: for a caller that is not root, giving the file away
                // fails, and the file stays with that caller.
                [[maybe_unused]] const int given = ::fchown(fd, model.st_uid, model.st_gid);
                ::fchmod(fd, model.st_mode & 07777);
            }
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// The process id of "<file>.tmp<pid>_<n>", or none for any other name.
std::optional<pid_t> temporaryOwner(std::string_view name, std::string_view file)
{
    // For example, name "a.dat.tmp123_4" with file "a.dat" leaves "123_4" and yields pid 123,
    // while "a.dat.tmp_4" has empty pid text and yields none.
    if (!name.starts_with(file) || !name.substr(file.size()).starts_with(temporaryMark))
        return std::nullopt;
    name.remove_prefix(file.size() + temporaryMark.size());
    const std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos)
        return std::nullopt;
    const auto allDigits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string_view pidText = name.substr(0, underscore);
    if (!allDigits(pidText) || !allDigits(name.substr(underscore + 1)))
        return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    // from_chars reports overflow as an error, and a pid of 0 or below is rejected because kill
    // with such a pid addresses a process group, not one process.
    if (error != std::errc() || end != pidText.data() + pidText.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

bool processIsGone(pid_t pid)
{
    // Signal 0 only checks that the process exists; EPERM means it exists under another user, so
    // such a process counts as alive.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::filesystem::path replacedFile(const std::filesystem::path& path)
{
    std::filesystem::path file = path;
    // As many links as the system itself follows before it gives up.
    for (int link = 0; link < 40; ++link) {
        std::error_code error;
        if (!std::filesystem::is_symlink(file, error))
            return file;
        const std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error)
            return file;
        // A relative link target is resolved against the link's own folder. A chain still
        // unresolved after 40 steps returns the last name reached.
        file = target.is_absolute() ? target : folderOf(file) / target;
    }
    return file;
}

Status checkReplaceable(const std::filesystem::path& path)
{
    const std::filesystem::path target = replacedFile(path);
    std::filesystem::path temporary;
    // The probe uses the owner-only mode, so even this brief file is not readable by others.
    const int fd = createTemporary(target, NewFileMode::ownerOnly(), temporary);
    if (fd < 0)
        return Status::failure("Unable to create a file in the folder " + folderOf(target).string() + ": " +
                               std::strerror(errno));
    ::close(fd);
    ::unlink(temporary.c_str());
    return Status::success();
}

void removeStaleTemporaries(const std::filesystem::path& path)
{
    const std::filesystem::path target = replacedFile(path);
    const std::string file = target.filename().string();
    std::error_code error;
    std::filesystem::directory_iterator entries(folderOf(target), error);
    // Any error while listing simply ends the scan: the cleanup is best effort and reports
    // nothing.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::optional<pid_t> owner = temporaryOwner(entries->path().filename().string(), file);
        std::error_code ignored;
        // is_regular_file follows symlinks, so the separate symlink check keeps a link named like
        // a temporary from being removed.
        if (owner && processIsGone(*owner) && entries->is_regular_file(ignored) &&
            !entries->is_symlink(ignored))
            std::filesystem::remove(entries->path(), ignored);
    }
}

namespace {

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

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, const NewFileMode& mode)
    : path_(std::move(path)), target_(replacedFile(path_))
{
    // Leftovers of writers that died are cleared before this writer makes its own temporary.
    removeStaleTemporaries(target_);
    fd_ = createTemporary(target_, mode, temporary_);
    // status_ is sticky: write, commit and commitLocked all check it first and do nothing more
    // once it holds a failure.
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
        // A write of zero bytes for a non-empty buffer is reported as ENOSPC rather than retried,
        // so the loop cannot spin forever.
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
    // lockedFile stays -1 on every failure path; the caller owns the descriptor only on success.
    lockedFile = -1;
    // LOCK_NB makes a lock that is already taken fail at once instead of waiting. The lock is
    // taken on the temporary before the rename, so after the rename it sits on the file that now
    // has the target's name.
    if (status_ && ::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        status_ = Status::failure(describe("Unable to lock", temporary_, errno));
    // The descriptor is saved here because flushAndRename clears fd_.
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
    // fd_ is cleared before closing or renaming, so a later discard (from the destructor) can
    // neither close the descriptor twice nor unlink the renamed file.
    const int fd = std::exchange(fd_, -1);
    if (!keepOpen && ::close(fd) != 0) {
        status_ = Status::failure(describe("Unable to write", temporary_, errno));
    } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        status_ = Status::failure(describe("Unable to replace", path_, errno));
        if (keepOpen)
            ::close(fd);
    } else {
        // The parent path is empty for a bare file name, and syncFolder then opens "." instead.
        syncFolder(target_.parent_path());
        return status_;
    }
    ::unlink(temporary_.c_str());
    return status_;
}

Status writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                           const NewFileMode& mode)
{
    // If write fails, the early return lets the destructor discard the temporary, and the target
    // is left unchanged.
    AtomicFileWriter writer(path, mode);
    if (Status status = writer.write(content); !status)
        return status;
    return writer.commit();
}

}  // namespace kilvar
