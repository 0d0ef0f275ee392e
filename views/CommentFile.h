#pragma once

#include "sync/DownloadManager.h"
#include "sync/Trip.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar {

// The comment file of a data set: one line per trip in store order, the trip's number, one ",",
// its comment and CR LF; a trip without comment ends its line right after the ",". No header, no
// quoting. UTF-8; a file from a Windows system is read as Windows-1252. Blank lines and a
// byte-order mark are passed over. A line that cannot be read (no "," or no number before it) and
// a line whose number is not its trip's give no comment, and stay in the file as they stand until
// their trip is given a comment; so do the lines after the last trip.

inline constexpr std::string_view commentBackupFailedMessage =
    "Error: Unable to make a backup of comment file.";

// <folder>/<serialText>.cmf; empty when serialText or the folder is empty.
std::filesystem::path commentFilePath(const std::filesystem::path& folder, std::string_view serialText);
// <serialText>_bak.cmf beside the comment file: the generation before the last save.
std::filesystem::path commentBackupPath(const std::filesystem::path& commentFile);

// "12,site visit\r\n". A line break inside the comment would split the line and shift every
// following comment onto the wrong trip when read back, so each CR and LF is written as a blank.
void appendCommentLine(std::string& out, const Trip& trip);

// The moments of a save, in order: after each piece of the backup copy, after the backup has
// replaced the one before, after each piece of the new comment file, after it has replaced the old.
enum class CommentSaveStage { backupWriting, backupReplaced, commentsWriting, commentsReplaced };
// Files are written in pieces of this size.
inline constexpr std::size_t commentWriteBlock = 16 * 1024;
// Told of each moment of a save with the bytes of the current file written so far.
using CommentSaveObserver = std::function<void(CommentSaveStage stage, std::size_t bytesWritten)>;

struct CommentSaveResult {
    enum class Outcome { saved, nothingToSave, backupFailed, writeFailed };

    Outcome outcome = Outcome::saved;
    std::string message;  // for the two failures

    bool ok() const { return outcome == Outcome::saved || outcome == Outcome::nothingToSave; }
};

// Writes the trips' comments when one of them differs from what the file gives its trip; a file
// that holds every comment already is left as it stands, and so is its backup (nothingToSave).
// The previous comment file first becomes the backup (a copy written under a temporary name and
// renamed over the old backup), so that the backup is the file as it was before the last change;
// then the new file is written under a temporary name and renamed over the comment file. Whenever
// the program stops, the comment file holds either the previous generation or the new one, whole.
// When the backup cannot be made nothing is written (backupFailed, commentBackupFailedMessage).
// Nothing happens for an empty path or no trips.
CommentSaveResult saveComments(const std::filesystem::path& commentFile, std::span<const Trip> trips,
                               const CommentSaveObserver& observer = {});
CommentSaveResult saveComments(const std::filesystem::path& commentFile, const DownloadManager& store);

struct CommentsLoaded {
    std::size_t given = 0;                     // trips given a comment
    std::vector<std::size_t> unreadableLines;  // the file's line numbers, from 1
};

// Reads the comment file into the trips by position: the i-th line that is not blank is for trip
// i, and its comment is given when the number before its first "," equals the trip's id and the
// comment is not empty. Reading ends at the end of the file or after the last trip. A missing or
// unreadable file sets nothing.
CommentsLoaded loadComments(const std::filesystem::path& commentFile, std::span<Trip> trips);
CommentsLoaded loadComments(const std::filesystem::path& commentFile, DownloadManager& store);

// "Line 4 of the comment file <path> could not be read, so its comment is not shown. ..."
std::string unreadableCommentLinesText(const std::filesystem::path& commentFile,
                                       std::span<const std::size_t> lines);

}  // namespace kilvar
