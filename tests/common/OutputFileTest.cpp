/*
 * Tests OutputFile, which leaves a regular file's old content in place until commit() replaces it
 * whole, but writes a character device or a FIFO directly. The writeWhole helper runs the
 * write-then-commit sequence that every test relies on. Further checks cover the messages for a
 * folder target and a full device. They also cover outputOverInput, which reports an output path
 * that reaches one of the given input files.
 */
#include "common/OutputFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kilvar {
namespace {

using test::fileCount;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// Stops at the first failing Status: a failed write is returned without calling commit(),
// otherwise commit()'s Status is the result.
Status writeWhole(const std::filesystem::path& path, std::string_view content)
{
    OutputFile file(path);
    if (Status written = file.write(content); !written)
        return written;
    return file.commit();
}

// A regular file is replaced whole, and only at the commit.
TEST(OutputFile, ARegularFileIsReplacedAtTheCommit)
{
    TempFolder folder;
    const auto path = folder / "trips.csv";
    writeBytes(path, "old");
    {
        // The scope ends without commit(), so the check after it shows that destroying the object
        // discards what was written.
        OutputFile file(path);
        ASSERT_TRUE(file.write("new"));
        EXPECT_EQ(readBytes(path), "old");
    }
    EXPECT_EQ(readBytes(path), "old");
    ASSERT_TRUE(writeWhole(path, "new"));
    EXPECT_EQ(readBytes(path), "new");
    // A single entry in the folder shows that neither the abandoned nor the committed write left a
    // side file behind.
    EXPECT_EQ(fileCount(folder.path()), 1);
}

// A device or a pipe is written to, never replaced by a file of that name.
TEST(OutputFile, ADeviceOrAPipeIsWrittenDirectly)
{
    ASSERT_TRUE(writeWhole("/dev/null", "into nothing"));
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    TempFolder folder;
    const auto fifo = folder / "reader";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the read runs on its own
    // thread before the write starts.
    std::future<std::string> read = std::async(std::launch::async, [&fifo] { return readBytes(fifo); });
    ASSERT_TRUE(writeWhole(fifo, "through the pipe"));
    EXPECT_EQ(read.get(), "through the pipe");
    // The FIFO itself is still in place, not swapped for a regular file of the same name.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(fileCount(folder.path()), 1);

    // /dev/full accepts the open but fails the write with ENOSPC; the message carries the path and
    // the system's error text.
    const Status full = writeWhole("/dev/full", "x");
    EXPECT_EQ(full.message(), "Unable to write /dev/full: No space left on device");
}

TEST(OutputFile, FoldersAreRefused)
{
    TempFolder folder;
    const Status refused = writeWhole(folder.path(), "x");
    EXPECT_EQ(refused.message(), folder.path().string() + " is a folder, not a file");
    // Nothing was created inside the folder either.
    EXPECT_EQ(fileCount(folder.path()), 0);
}

// The same file through any link: a symbolic link, a hard link; a copy is another file.
TEST(OutputFile, AnOutputThatIsAnInputIsFoundThroughAnyLink)
{
    TempFolder folder;
    const auto data = folder / "4711.dat";
    writeBytes(data, "trips");
    writeBytes(folder / "copy.dat", "trips");
    std::filesystem::create_symlink(data, folder / "soft.csv");
    std::filesystem::create_hard_link(data, folder / "hard.csv");
    const std::pair<std::string, std::filesystem::path> inputs[] = {{"comment file", folder / "4711.cmf"},
                                                                    {"data file", data}};
    for (const char* name : {"4711.dat", "soft.csv", "hard.csv"})
        EXPECT_EQ(outputOverInput(folder / name, inputs),
                  "The output " + (folder / name).string() + " is the data file " + data.string() +
                      ": nothing was written. Give another output file.")
            << name;
    // 4711.cmf is listed as an input but never created, so a path naming an absent input is not
    // reported; a byte-equal copy is a different file.
    for (const char* name : {"copy.dat", "new.csv", "4711.cmf"})
        EXPECT_EQ(outputOverInput(folder / name, inputs), "") << name;
}

}  // namespace
}  // namespace kilvar
