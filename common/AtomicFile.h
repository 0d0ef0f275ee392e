#pragma once

#include "common/Status.h"

#include <filesystem>
#include <string_view>
#include <utility>

#include <sys/types.h>

namespace kilvar {

// The owner and mode of the file a replacement puts in place, which its temporary file has from
// the moment it is created: those of a model file when it exists (the replaced file itself, or for
// a copy the original), else `mode` less the umask. The data file and the comments are a record of
// where a person was: made anew they are readable by their owner alone, and every copy of them is
// as private as they are.
struct NewFileMode {
    mode_t mode = 0666;
    std::filesystem::path like;  // empty: the replaced file

    static NewFileMode shared() { return {}; }
    static NewFileMode ownerOnly() { return {0600, {}}; }
    // A copy of `original`: its mode, whatever an earlier copy of that name had.
    static NewFileMode copyOf(std::filesystem::path original) { return {0600, std::move(original)}; }
};

// Replaces the file's whole content so that a crash, a power loss or a full disk leaves either the
// old file or the new one, never a mix: the content goes to a temporary file in the same folder,
// is flushed to disk, and is then renamed over the target. On failure the target is untouched and
// the temporary file removed. A target that is a symbolic link stays one: the file it points to is
// replaced, in that file's folder, and the new file keeps the replaced file's owner and mode.
Status writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                           const NewFileMode& mode = NewFileMode::shared());

// The same replacement for content written piece by piece, so that a large file need not be held
// in memory whole. Nothing changes at the target until commit() succeeds; a writer destroyed
// without a successful commit removes its temporary file. A new writer first removes the stale
// temporary files of the target (removeStaleTemporaries).
// The file that a replacement of path replaces: path itself, or the file its symbolic links lead to.
std::filesystem::path replacedFile(const std::filesystem::path& path);

// Whether a temporary file can be created where a replacement of path would create it: a long
// task that ends in a replacement asks before it starts, so that it does not fail only at its end.
// The failure names the folder and the reason.
Status checkReplaceable(const std::filesystem::path& path);

// Removes the temporary files of replacements of path that were left behind by programs that were
// stopped midway ("<file>.tmp<process id>_<n>" of a process that no longer runs). Those of running
// programs are left alone.
void removeStaleTemporaries(const std::filesystem::path& path);

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path path, const NewFileMode& mode = NewFileMode::shared());
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    // Appends to the temporary file. After a failure further writes do nothing and return it.
    Status write(std::string_view bytes);
    // Flushes the temporary file to disk and renames it over the target.
    Status commit();
    // The same, for a target whose file lock (flock) the caller holds: the new file is locked
    // before it takes the target's name, and its open descriptor is handed over in lockedFile, so
    // that the lock passes from the old file to the new one with no moment in between in which
    // another program could take it. lockedFile is -1 after a failure.
    Status commitLocked(int& lockedFile);

private:
    void discard();
    Status flushAndRename(bool keepOpen);

    std::filesystem::path path_;
    std::filesystem::path target_;  // path_, or the file its symbolic links lead to
    std::filesystem::path temporary_;
    int fd_ = -1;
    Status status_ = Status::success();
};

}  // namespace kilvar
