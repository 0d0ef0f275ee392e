/*
 * Tests reading a trip comment file into trips and saving trips' comments back into it.
 * loadComments hands each non-blank line to the trip at the same position, but only when the
 * number before the first comma matches that trip's id, and it reports the file line numbers it
 * could not read. saveComments writes one "id,comment" line per trip, ending in CRLF. Lines it
 * could not read, or whose number did not match, stay in their places. Before a file that already
 * exists is replaced, its content is copied to the backup path, and a save that changes nothing
 * leaves both files as they are.
 */
#include "views/CommentFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kilvar {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// Ids run 1..count in vector order, so trip k sits at position k and a line numbered k matches it;
// every comment starts empty.
std::vector<Trip> numberedTrips(std::int32_t count)
{
    std::vector<Trip> trips(static_cast<std::size_t>(count));
    for (std::int32_t id = 1; id <= count; ++id)
        trips[static_cast<std::size_t>(id - 1)].id = id;
    return trips;
}

std::vector<std::string> commentsOf(const std::vector<Trip>& trips)
{
    std::vector<std::string> comments;
    for (const Trip& trip : trips)
        comments.push_back(trip.comment);
    return comments;
}

// The comments a fresh list of `count` trips gets from the file.
std::vector<std::string> loaded(const std::filesystem::path& file, std::int32_t count)
{
    // The load result is dropped here; only the comments that reached the trips are compared.
    std::vector<Trip> trips = numberedTrips(count);
    loadComments(file, trips);
    return commentsOf(trips);
}

using Comments = std::vector<std::string>;
// In the files below, "\xEF\xBB\xBF\x31" is a byte-order mark and the digit 1.

class CommentFile : public ::testing::Test {
protected:
    TempFolder folder;
    // folder is declared above file, so it is built first; file's initializer calls folder.path()
    // and needs it.
    std::filesystem::path file = commentFilePath(folder.path(), "12345");
};

TEST_F(CommentFile, NamesOfTheFileAndItsBackup)
{
    EXPECT_EQ(file, folder / "12345.cmf");
    EXPECT_EQ(commentBackupPath(file), folder / "12345_bak.cmf");
    // An empty name or folder gives an empty path, which saveComments later treats as nothing to
    // save.
    EXPECT_EQ(commentFilePath(folder.path(), ""), std::filesystem::path());
    EXPECT_EQ(commentFilePath("", "12345"), std::filesystem::path());
}

TEST_F(CommentFile, CommentsWithCommasRoundTrip)
{
    std::vector<Trip> trips = numberedTrips(3);
    trips[1].comment = "a,b";
    trips[2].comment = "x";
    ASSERT_TRUE(saveComments(file, trips).ok());
    // A trip with no comment still gets a line ("1,"), so every trip keeps its position in the
    // file.
    EXPECT_EQ(readBytes(file), "1,\r\n2,a,b\r\n3,x\r\n");
    EXPECT_EQ(loaded(file, 3), (Comments{"", "a,b", "x"}));
}

TEST_F(CommentFile, LinesGoToTripsByPositionWhenTheirNumberAgrees)
{
    struct Case {
        const char* name;
        const char* content;
        Comments comments;
    };
    // Blank lines take no position. In the first case "5,moved" holds position 1 but does not
    // match trip 1, and "2,second" matches trip 2 at position 2.
    const Case cases[] = {
        {"a first line numbered 5 gives trip 1 nothing", "5,moved\r\n2,second\r\n", {"", "second", ""}},
        {"blank lines are passed over", "1,one\r\n\r\n \r\n2,two\r\n", {"one", "two", ""}},
        {"a byte-order mark is passed over", "\xEF\xBB\xBF\x31,one\r\n", {"one", "", ""}},
        {"lines after the last trip are not used", "1,a\r\n2,b\r\n3,c\r\n4,d\r\n", {"a", "b", "c"}},
        {"a line without a comma gives nothing", "1\r\n2,b\r\n", {"", "b", ""}},
        {"everything after the first comma is the comment", "1,x,y,,z\r\n", {"x,y,,z", "", ""}},
        {"a last line without its line end counts", "1,a\r\n2,b", {"a", "b", ""}},
        {"lines ending in LF alone", "1,a\n2,b\n", {"a", "b", ""}},
        {"a comment file from Windows", "1,Caf\xE9\r\n", {"Caf\xC3\xA9", "", ""}},
    };
    for (const Case& c : cases) {
        writeBytes(file, c.content);
        EXPECT_EQ(loaded(file, 3), c.comments) << c.name;
    }
}

// Damaged files: whatever could be read survives a save with a new comment and the next load, and
// the lines that could not be read stay as they stood.
TEST_F(CommentFile, DamagedFilesLoseNoCommentAndKeepTheLinesThatCouldNotBeRead)
{
    struct Case {
        const char* name;
        const char* content;
        Comments comments;
        std::vector<std::size_t> unreadableLines;
        const char* saved;  // after trip 4 was given "added"
    };
    const Case cases[] = {
        {"a blank line",
         "1,one\r\n\r\n2,two\r\n3,three\r\n",
         {"one", "two", "three", ""},
         {},
         "1,one\r\n2,two\r\n3,three\r\n4,added\r\n"},
        {"a byte-order mark",
         "\xEF\xBB\xBF\x31,one\r\n2,two\r\n",
         {"one", "two", "", ""},
         {},
         "1,one\r\n2,two\r\n3,\r\n4,added\r\n"},
        {"a line that starts with a byte-order mark but not the file",
         "\r\n\xEF\xBB\xBF\x31,one\r\n2,two\r\n",
         {"", "two", "", ""},
         {2},
         "\xEF\xBB\xBF\xEF\xBB\xBF\x31,one\r\n2,two\r\n3,\r\n4,added\r\n"},
        {"lines that cannot be read",
         "1,one\r\ngarbage\r\nx,y\r\n\r\n4,four\r\n",
         {"one", "", "", "four"},
         {2, 3},
         "1,one\r\ngarbage\r\nx,y\r\n4,added\r\n"},
        {"another logger's numbers",
         "101,x\r\n102,y\r\n3,three\r\n",
         {"", "", "three", ""},
         {},
         "101,x\r\n102,y\r\n3,three\r\n4,added\r\n"},
        {"lines after the last trip",
         "1,one\r\n2,\r\n3,\r\n4,\r\n5,five\r\n",
         {"one", "", "", ""},
         {},
         "1,one\r\n2,\r\n3,\r\n4,added\r\n5,five\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file, c.content);
        std::vector<Trip> trips = numberedTrips(4);
        // Only lines that cannot be parsed are reported. In the "another logger's numbers" case,
        // lines numbered 101 and 102 parse, so they are kept without being listed.
        EXPECT_EQ(loadComments(file, trips).unreadableLines, c.unreadableLines);
        EXPECT_EQ(commentsOf(trips), c.comments);

        trips[3].comment = "added";
        ASSERT_TRUE(saveComments(file, trips).ok());
        EXPECT_EQ(readBytes(file), c.saved);
        // The backup holds the bytes from before the load, blank lines and stray marks included,
        // not a rewritten copy.
        EXPECT_EQ(readBytes(commentBackupPath(file)), c.content) << "the file before the change";

        Comments expected = c.comments;
        expected[3] = "added";
        std::vector<Trip> reloaded = numberedTrips(4);
        loadComments(file, reloaded);
        EXPECT_EQ(commentsOf(reloaded), expected);
        // The reloaded comments equal the saved ones, so this save writes nothing. The next two
        // checks show that the backup still holds the content from before the change.
        EXPECT_EQ(saveComments(file, reloaded).outcome, CommentSaveResult::Outcome::nothingToSave);
        EXPECT_EQ(readBytes(file), c.saved);
        EXPECT_EQ(readBytes(commentBackupPath(file)), c.content);
    }
}

TEST_F(CommentFile, AFileWhoseCommentsDidNotChangeIsLeftAsItStandsAndSoIsItsBackup)
{
    // Mixed line ends, a line that cannot be read and the bytes after the byte-order mark must all
    // come through unchanged, because an unchanged save writes no byte.
    const std::string content = "\xEF\xBB\xBF\x31,Caf\xE9\n\r\n2,\r\njunk\r\n";
    writeBytes(file, content);
    writeBytes(commentBackupPath(file), "1,older\r\n");
    std::vector<Trip> trips = numberedTrips(4);
    loadComments(file, trips);
    EXPECT_EQ(saveComments(file, trips).outcome, CommentSaveResult::Outcome::nothingToSave);
    EXPECT_EQ(readBytes(file), content);
    EXPECT_EQ(readBytes(commentBackupPath(file)), "1,older\r\n");

    // Trips without comments need no comment file.
    std::filesystem::remove(file);
    // With no file and only empty comments there is nothing to save, and no file is created.
    EXPECT_EQ(saveComments(file, numberedTrips(2)).outcome, CommentSaveResult::Outcome::nothingToSave);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(CommentFile, ABackupMadeAtAChangeSurvivesTheSavesAfterIt)
{
    std::vector<Trip> trips = numberedTrips(2);
    trips[0].comment = "right";
    ASSERT_TRUE(saveComments(file, trips).ok());
    trips[0].comment = "mistaken";
    ASSERT_TRUE(saveComments(file, trips).ok());
    // Further saves with unchanged comments do not rotate the backup, so the "right" generation is
    // still the one to go back to.
    for (int close = 0; close < 2; ++close)
        EXPECT_EQ(saveComments(file, trips).outcome, CommentSaveResult::Outcome::nothingToSave);
    // Expected backup: the first save's content, from before "mistaken" replaced it.
    EXPECT_EQ(readBytes(commentBackupPath(file)), "1,right\r\n2,\r\n");
}

TEST(CommentFileText, NamesTheLinesThatCouldNotBeRead)
{
    const std::filesystem::path file = "/data/12345.cmf";
    const std::vector<std::size_t> one{4};
    const std::vector<std::size_t> three{2, 5, 9};
    std::vector<std::size_t> many;
    for (std::size_t line = 1; line <= 12; ++line)
        many.push_back(line);
    EXPECT_EQ(unreadableCommentLinesText(file, one),
              "Line 4 of the comment file /data/12345.cmf could not be read, so its comment is not shown. "
              "The line is kept in the file as it stands.");
    EXPECT_EQ(unreadableCommentLinesText(file, three),
              "Lines 2, 5 and 9 of the comment file /data/12345.cmf could not be read, so their comments are "
              "not shown. The lines are kept in the file as they stand.");
    // Twelve lines: only the first ten numbers are named, and the two remaining are given as a
    // count after "and".
    EXPECT_EQ(unreadableCommentLinesText(file, many).substr(0, 42),
              "Lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 ");
}

TEST_F(CommentFile, MissingFileSetsNothing)
{
    std::vector<Trip> trips = numberedTrips(2);
    trips[0].comment = "kept";
    // A missing file sets nothing and clears nothing: the comment already on trip 1 stays.
    EXPECT_EQ(loadComments(file, trips).given, 0U);
    EXPECT_EQ(commentsOf(trips), (Comments{"kept", ""}));
}

TEST_F(CommentFile, LineBreaksInACommentBecomeBlanks)
{
    std::vector<Trip> trips = numberedTrips(3);
    trips[0].comment = "first\r\nsecond\nthird";
    trips[1].comment = "two";
    ASSERT_TRUE(saveComments(file, trips).ok());
    // Each CR and each LF becomes a blank, so "\r\n" gives two blanks and a lone "\n" gives one.
    // The result keeps the file one line per trip.
    EXPECT_EQ(readBytes(file), "1,first  second third\r\n2,two\r\n3,\r\n");
    EXPECT_EQ(loaded(file, 3), (Comments{"first  second third", "two", ""}));
}

TEST_F(CommentFile, EachSaveKeepsThePreviousGenerationAsBackup)
{
    std::vector<Trip> trips = numberedTrips(1);
    trips[0].comment = "first";
    ASSERT_TRUE(saveComments(file, trips).ok());
    EXPECT_FALSE(std::filesystem::exists(commentBackupPath(file)));
    trips[0].comment = "second";
    ASSERT_TRUE(saveComments(file, trips).ok());
    EXPECT_EQ(readBytes(commentBackupPath(file)), "1,first\r\n");
    trips[0].comment = "third";
    ASSERT_TRUE(saveComments(file, trips).ok());
    EXPECT_EQ(readBytes(commentBackupPath(file)), "1,second\r\n");
    EXPECT_EQ(readBytes(file), "1,third\r\n");
    // Only the comment file and its backup remain in the folder, so each save cleans up anything
    // it creates on the way.
    EXPECT_EQ(test::fileCount(folder.path()), 2);
}

// Comments are as private as the trips: a new comment file is its owner's alone, and the backup of
// one that exists has its mode, not the mode an earlier backup had.
TEST_F(CommentFile, ANewFileIsTheOwnersAloneAndTheBackupKeepsItsMode)
{
    const auto modeOf = [](const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    };
    // With the process mask at 0, the modes checked are the ones the save sets itself. The old
    // mask is put back at the end of the test.
    const mode_t umask = ::umask(0);
    std::vector<Trip> trips = numberedTrips(1);
    trips[0].comment = "first";
    ASSERT_TRUE(saveComments(file, trips).ok());
    // A newly created comment file is readable and writable only by its owner.
    EXPECT_EQ(modeOf(file), 0600u);
    ::chmod(file.c_str(), 0640);
    writeBytes(commentBackupPath(file), "an earlier backup");
    ::chmod(commentBackupPath(file).c_str(), 0666);
    trips[0].comment = "second";
    ASSERT_TRUE(saveComments(file, trips).ok());
    // The backup takes the mode of the file it copies (0640), not the 0666 of the backup it
    // replaces, and the new file keeps 0640.
    EXPECT_EQ(modeOf(commentBackupPath(file)), 0640u);
    EXPECT_EQ(modeOf(file), 0640u);
    ::umask(umask);
}

TEST_F(CommentFile, NothingToSaveWithoutTripsOrName)
{
    EXPECT_EQ(saveComments(file, std::vector<Trip>{}).outcome, CommentSaveResult::Outcome::nothingToSave);
    EXPECT_EQ(saveComments({}, numberedTrips(2)).outcome, CommentSaveResult::Outcome::nothingToSave);
    // Neither the empty trip list nor the empty path leaves a file in the folder.
    EXPECT_EQ(test::fileCount(folder.path()), 0);
}

TEST_F(CommentFile, NoBackupMeansNothingIsWritten)
{
    writeBytes(file, "1,old\r\n");
    // A folder where the backup should go cannot be replaced by it.
    std::filesystem::create_directories(commentBackupPath(file) / "in-the-way");
    std::vector<Trip> trips = numberedTrips(1);
    trips[0].comment = "new";
    const CommentSaveResult result = saveComments(file, trips);
    // The backup is made before the file is replaced, so when the backup fails the old file is not
    // touched.
    EXPECT_EQ(result.outcome, CommentSaveResult::Outcome::backupFailed);
    EXPECT_EQ(result.message, commentBackupFailedMessage);
    EXPECT_EQ(readBytes(file), "1,old\r\n");
}

TEST_F(CommentFile, WriteFailureIsReported)
{
    // An ordinary file named "not-a-folder" means no path below it can be created.
    writeBytes(folder / "not-a-folder", "");
    const auto unreachable = folder / "not-a-folder" / "12345.cmf";
    std::vector<Trip> trips = numberedTrips(1);
    trips[0].comment = "note";
    const CommentSaveResult result = saveComments(unreachable, trips);
    EXPECT_EQ(result.outcome, CommentSaveResult::Outcome::writeFailed);
    // The failure message names the path that could not be written.
    EXPECT_NE(result.message.find(unreachable.string()), std::string::npos) << result.message;
}

TEST_F(CommentFile, StoreRoundTrip)
{
    DownloadManager store;
    for (Trip& trip : numberedTrips(3))
        store.append(std::move(trip));
    writeBytes(file, "1,one\r\n2,\r\n3,three\r\n");
    EXPECT_EQ(loadComments(file, store).given, 2U);
    EXPECT_EQ(store.fetch(0)->comment, "one");
    EXPECT_EQ(store.fetch(1)->comment, "");
    EXPECT_EQ(store.fetch(2)->comment, "three");
    ASSERT_TRUE(saveComments(file, store).ok());
    // Saving from the store writes the same bytes the load read.
    EXPECT_EQ(readBytes(file), "1,one\r\n2,\r\n3,three\r\n");
}

}  // namespace
}  // namespace kilvar
