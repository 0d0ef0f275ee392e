#include "common/AtomicFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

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

TEST(AtomicFile, UnwritableFolderLeavesTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    TempFolder folder;
    const auto path = folder / "data.dat";
    writeBytes(path, "old content");
    ::chmod(folder.path().c_str(), 0555);
    EXPECT_FALSE(writeFileAtomically(path, "new content"));
    ::chmod(folder.path().c_str(), 0755);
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

}  // namespace
}  // namespace kilvar
