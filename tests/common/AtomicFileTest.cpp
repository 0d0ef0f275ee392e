#include "common/AtomicFile.h"

#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kilvar {
namespace {

using test::fileCount;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

TEST(AtomicFile, CreatesAndReplacesTheWholeContent)
{
    TempFolder folder;
    const auto path = folder / "data.dat";
    ASSERT_TRUE(writeFileAtomically(path, "first\r\nsecond\r\n"));
    EXPECT_EQ(readBytes(path), "first\r\nsecond\r\n");
    ASSERT_TRUE(writeFileAtomically(path, "x"));
    EXPECT_EQ(readBytes(path), "x");
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_EQ(readBytes(path), "");
    EXPECT_EQ(fileCount(folder.path()), 1);
}

TEST(AtomicFile, PieceByPieceWriterChangesNothingUntilCommitted)
{
    TempFolder folder;
    const auto path = folder / "data.dat";
    writeBytes(path, "old");
    {
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.write("new "));
        ASSERT_TRUE(writer.write("content"));
        EXPECT_EQ(readBytes(path), "old");
    }  // abandoned
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(fileCount(folder.path()), 1);

    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.write("new "));
    ASSERT_TRUE(writer.write("content"));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readBytes(path), "new content");
    EXPECT_EQ(fileCount(folder.path()), 1);
}

TEST(AtomicFile, KeepsThePermissionsOfTheReplacedFile)
{
    TempFolder folder;
    const auto path = folder / "profile.cfg";
    writeBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(path, "new"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The temporary file beside the target while a writer is at work.
std::filesystem::path onlyTemporary(const std::filesystem::path& folder, std::string_view target)
{
    std::filesystem::path found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(std::string(target) + ".tmp"))
            found = entry.path();
    return found;
}

// The mode a replacement ends with is the one its temporary file has from its creation on: never
// wider for a moment, whatever the umask. A new private file is its owner's alone, a copy is as
// private as its original (not as an earlier copy of that name), anything else keeps its own mode.
TEST(AtomicFile, ModesHoldFromTheTemporaryFilesCreation)
{
    TempFolder folder;
    const auto original = folder / "4711.dat";
    writeBytes(original, "trips");
    ::chmod(original.c_str(), 0640);
    writeBytes(folder / "4711.dat.BAK", "old copy");
    ::chmod((folder / "4711.dat.BAK").c_str(), 0644);
    writeBytes(folder / "shared.cfg", "x");
    ::chmod((folder / "shared.cfg").c_str(), 0604);
    struct Case {
        const char* target;
        NewFileMode mode;
        mode_t expected;
    };
    const Case cases[] = {
        {"4711.dat", NewFileMode::ownerOnly(), 0640},
        {"new.dat", NewFileMode::ownerOnly(), 0600},
        {"4711.dat.BAK", NewFileMode::copyOf(original), 0640},
        {"4711.dat.damaged", NewFileMode::copyOf(original), 0640},
        {"shared.cfg", NewFileMode::shared(), 0604},
    };
    const mode_t umask = ::umask(0);
    for (const Case& c : cases) {
        AtomicFileWriter writer(folder / c.target, c.mode);
        ASSERT_TRUE(writer.write("content"));
        EXPECT_EQ(modeOf(onlyTemporary(folder.path(), c.target)), c.expected) << c.target;
        ASSERT_TRUE(writer.commit());
        EXPECT_EQ(modeOf(folder / c.target), c.expected) << c.target;
    }
    AtomicFileWriter shared(folder / "new.csv");
    EXPECT_EQ(modeOf(onlyTemporary(folder.path(), "new.csv")), 0666u) << "exports follow the umask";
    ::umask(umask);
}

TEST(AtomicFile, MissingFolderFailsAndCreatesNothing)
{
    TempFolder folder;
    const Status status = writeFileAtomically(folder / "missing" / "data.dat", "content");
    EXPECT_FALSE(status);
    EXPECT_NE(status.message().find("missing"), std::string::npos);
    EXPECT_EQ(fileCount(folder.path()), 0);
}

TEST(AtomicFile, FailedRenameLeavesTheTargetAndNoTemporary)
{
    TempFolder folder;
    // A folder cannot be replaced by a file.
    const auto target = folder / "data.dat";
    std::filesystem::create_directory(target);
    writeBytes(target / "inside", "kept");
    EXPECT_FALSE(writeFileAtomically(target, "content"));
    EXPECT_EQ(readBytes(target / "inside"), "kept");
    EXPECT_EQ(fileCount(folder.path()), 1);
}

// The folder is made unwritable for the writing process: for a user by its permissions; for root,
// whom permissions do not bind, by a read-only bind mount of the folder onto itself, or where
// nothing can be mounted, by a child process that drops to an unprivileged user.
TEST(AtomicFile, UnwritableFolderLeavesTheOldFile)
{
    TempFolder folder;
    const auto path = folder / "data.dat";
    writeBytes(path, "old content");
    const char* const folderText = folder.path().c_str();
    bool written = true;
    if (::geteuid() != 0) {
        ::chmod(folderText, 0555);
        written = writeFileAtomically(path, "new content").ok();
        ::chmod(folderText, 0755);
    } else if (::mount(folderText, folderText, nullptr, MS_BIND, nullptr) == 0) {
        const bool readOnly =
            ::mount(nullptr, folderText, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (readOnly)
            written = writeFileAtomically(path, "new content").ok();
        ::umount2(folderText, MNT_DETACH);
        ASSERT_TRUE(readOnly) << "the bind mount cannot be made read-only: " << std::strerror(errno);
    } else {
        ::chmod(folderText, 0555);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t nobody = 65534;
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(2);
            ::_exit(writeFileAtomically(path, "new content") ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::chmod(folderText, 0755);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "the child cannot drop to an unprivileged user";
        written = WEXITSTATUS(status) == 0;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(path), "old content");
    EXPECT_EQ(fileCount(folder.path()), 1);
}

// A full disk, played by a file size limit in a child process: the write comes up short, the old
// file stays and the temporary file goes.
TEST(AtomicFile, ShortWriteIsReportedAndLeavesTheOldFile)
{
    TempFolder folder;
    const auto path = folder / "data.dat";
    writeBytes(path, "old content");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Status status = writeFileAtomically(path, std::string(100'000, 'n'));
        ::_exit(status ? 0 : 1);
    }
    int waitStatus = 0;
    ASSERT_EQ(::waitpid(child, &waitStatus, 0), child);
    ASSERT_TRUE(WIFEXITED(waitStatus));
    EXPECT_EQ(WEXITSTATUS(waitStatus), 1);
    EXPECT_EQ(readBytes(path), "old content");
    EXPECT_EQ(fileCount(folder.path()), 1);
}

// A file written through a symbolic link: the link stays, the file it leads to (in another folder,
// by a relative link) gets the content and keeps its owner and mode.
TEST(AtomicFile, WritesThroughASymbolicLinkAndKeepsTheOwnerAndMode)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "real");
    std::filesystem::create_directories(folder / "links");
    const auto target = folder / "real" / "4711.dat";
    const auto link = folder / "links" / "4711.dat";
    writeBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    // Root gives the file away, as a user's file is when root writes it; others keep their own.
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    std::filesystem::create_symlink("../real/4711.dat", link);

    ASSERT_TRUE(writeFileAtomically(link, "new"));
    ASSERT_TRUE(writeFileAtomically(link, "newer"));

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(target), "newer");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(fileCount(folder / "links"), 1);
    EXPECT_EQ(fileCount(folder / "real"), 1);
    EXPECT_EQ(replacedFile(link), folder / "links" / "../real/4711.dat");
}

// A link to a file not there yet creates the file at the link's end.
TEST(AtomicFile, ALinkToAMissingFileCreatesItsTarget)
{
    TempFolder folder;
    const auto link = folder / "data.dat";
    std::filesystem::create_symlink(folder / "target.dat", link);
    ASSERT_TRUE(writeFileAtomically(link, "content"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(folder / "target.dat"), "content");
}

// Temporary files of programs that were stopped midway go at the next replacement; those of running
// programs, of other files and other names stay.
TEST(AtomicFile, RemovesTheTemporariesOfStoppedProgramsOnly)
{
    TempFolder folder;
    const auto path = folder / "4711.dat";
    const std::string ended = std::to_string(test::endedProcessId());
    const std::string running = std::to_string(::getpid());
    const std::string stale[] = {"4711.dat.tmp" + ended + "_0", "4711.dat.tmp" + ended + "_17"};
    const std::string kept[] = {
        "4711.dat.tmp" + running + "_3",  // a writer of this program, at work
        "4711.dat.tmp1_0",                // the system's first process never ends
        "4712.dat.tmp" + ended + "_0",    // another file's
        "4711.dat.tmp" + ended,           // not a name this program gives
        "4711.dat.tmp" + ended + "_x",
        "4711.dat.tmp_" + ended,
        "4711.dat.BAK",
    };
    for (const std::string& name : stale)
        writeBytes(folder / name, std::string(1000, 'x'));
    for (const std::string& name : kept)
        writeBytes(folder / name, "keep");

    ASSERT_TRUE(writeFileAtomically(path, "content"));

    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(readBytes(folder / name), "keep") << name;
}

// Asked before a long task: whether a replacement could start, and if not, where and why.
TEST(AtomicFile, CheckReplaceableNamesTheFolderAndTheReason)
{
    TempFolder folder;
    const auto path = folder / "4711.dat";
    writeBytes(path, "old");
    EXPECT_TRUE(checkReplaceable(path));
    EXPECT_TRUE(checkReplaceable(folder / "missing.dat"));
    EXPECT_EQ(fileCount(folder.path()), 1);

    const Status underAFile = checkReplaceable(path / "x.dat");
    EXPECT_EQ(underAFile.message(),
              "Unable to create a file in the folder " + path.string() + ": Not a directory");
    const Status missingFolder = checkReplaceable(folder / "missing" / "x.dat");
    EXPECT_EQ(missingFolder.message(), "Unable to create a file in the folder " +
                                           (folder / "missing").string() + ": No such file or directory");
    if (::geteuid() != 0) {
        ::chmod(folder.path().c_str(), 0555);
        const Status readOnly = checkReplaceable(path);
        ::chmod(folder.path().c_str(), 0755);
        EXPECT_EQ(readOnly.message(),
                  "Unable to create a file in the folder " + folder.path().string() + ": Permission denied");
    }
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(fileCount(folder.path()), 1);
}

}  // namespace
}  // namespace kilvar
