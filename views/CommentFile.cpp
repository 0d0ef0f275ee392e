/*
 * Keeps one comment line per trip in a per-data-set file, matching the file's non-blank lines to
 * trips by position and checking each line's number against the trip's id. Saving reads the whole
 * previous file, splits it with commentLines and writes only when commentsChanged finds a
 * difference. It then writes the previous bytes as the backup and the merged content from
 * commentFileContent as the new file, both through writeInPieces. Loading runs the same line split
 * and readLine, gives each matching trip its comment and collects the numbers of unreadable lines
 * for unreadableCommentLinesText.
 */
#include "views/CommentFile.h"

#include "common/AtomicFile.h"
#include "common/NumberText.h"
#include "common/TextEncoding.h"
#include "views/TripComment.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace kilvar {

namespace {

// Gives none for a missing path, a directory, a file that will not open or a failed read; an empty
// file gives an empty string, which later yields no lines. The error_code overload keeps a file
// system error from throwing.
std::optional<std::string> readWholeFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Writes the content in pieces, telling the observer after each, then puts the file in place.
Status writeInPieces(const std::filesystem::path& path, const NewFileMode& mode, std::string_view content,
                     CommentSaveStage writing, CommentSaveStage replaced, const CommentSaveObserver& observer)
{
    // Every return before commit leaves the target as it was; only a successful commit replaces it
    // and reports the replaced stage.
    AtomicFileWriter writer(path, mode);
    std::size_t written = 0;
    // A do-while, so empty content still makes one empty write and one observer call with 0. For
    // 40,000 bytes the pieces are 16,384, 16,384 and 7,232, and the observer sees 16,384, 32,768
    // and 40,000.
    do {
        const std::string_view piece = content.substr(written, commentWriteBlock);
        if (Status status = writer.write(piece); !status)
            return status;
        written += piece.size();
        if (observer)
            observer(writing, written);
    } while (written < content.size());
    if (Status status = writer.commit(); !status)
        return status;
    if (observer)
        observer(replaced, written);
    return Status::success();
}

// The line without its CR; true while there are lines.
bool nextLine(std::string_view& text, std::string_view& line)
{
    // A last line without "\n" is still returned, and "a\n" gives only "a": a final line end never
    // adds an empty line.
    if (text.empty())
        return false;
    const std::size_t end = text.find('\n');
    line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return true;
}

// One line of the file that is not blank, without its line end, and its number in the file.
struct CommentLine {
    std::string_view text;
    std::size_t lineNumber = 0;
};

bool isBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// A byte-order mark and blank lines are no trip's lines.
std::vector<CommentLine> commentLines(std::string_view text)
{
    // Only a mark at the very start of the file is removed; a mark elsewhere stays part of its
    // line.
    if (text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());
    std::vector<CommentLine> lines;
    std::string_view line;
    // The number counts blank lines too, so lineNumber is the line's number in the file even
    // though blank lines are dropped.
    for (std::size_t number = 1; nextLine(text, line); ++number)
        if (!isBlank(line))
            lines.push_back({line, number});
    return lines;
}

struct ReadLine {
    std::int64_t number = 0;
    std::string_view comment;
};

// None for a line that cannot be read: no "," or no number before it.
std::optional<ReadLine> readLine(std::string_view line)
{
    // Only the first comma separates, so the comment itself may hold commas.
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::int64_t> number = parseWholeNumber(line.substr(0, comma));
    if (!number)
        return std::nullopt;
    return ReadLine{*number, line.substr(comma + 1)};
}

// The comment the line gives its trip; none when the line is not that trip's.
std::optional<std::string> commentFor(const Trip& trip, std::string_view line)
{
    const std::optional<ReadLine> read = readLine(line);
    // A line with a readable number of another trip counts as not this trip's, the same as an
    // unreadable line.
    if (!read || read->number != trip.id)
        return std::nullopt;
    return decodeUtf8OrCp1252(read->comment);
}

// A trip past the last line, or whose line is not its own, counts as stored with an empty comment:
// only a trip that has a comment then makes a change. Lines after the last trip are not compared.
bool commentsChanged(std::span<const Trip> trips, const std::vector<CommentLine>& lines)
{
    for (std::size_t i = 0; i < trips.size(); ++i) {
        std::optional<std::string> stored;
        if (i < lines.size())
            stored = commentFor(trips[i], lines[i].text);
        if (oneLineComment(trips[i].comment) != stored.value_or(std::string()))
            return true;
    }
    return false;
}

// Each trip's line, but where the trip has no comment a line of the file that is not the trip's
// stays as it stands; the lines after the last trip stay too.
std::string commentFileContent(std::span<const Trip> trips, const std::vector<CommentLine>& lines)
{
    std::string content;
    content.reserve(trips.size() * 8);
    // Runs over the longer of the two lists: trips without a line are appended, and lines without
    // a trip are kept.
    for (std::size_t i = 0; i < std::max(trips.size(), lines.size()); ++i) {
        // A line is rewritten whenever the trip has a comment, or whenever the line is the trip's
        // own; so a trip whose comment was removed gets "id," and loses its old text. Kept lines
        // always end in CR LF, whatever they ended in before.
        const bool keepLine =
            i < lines.size() &&
            (i >= trips.size() || (trips[i].comment.empty() && !commentFor(trips[i], lines[i].text)));
        if (keepLine) {
            content += lines[i].text;
            content += "\r\n";
        } else {
            appendCommentLine(content, trips[i]);
        }
    }
    // A kept line that starts with a byte-order mark, now first, would lose it to the next load and
    // read as a trip's line: a mark of its own in front keeps it as it reads today.
    if (content.starts_with(byteOrderMark))
        content.insert(0, byteOrderMark);
    return content;
}

}  // namespace

std::filesystem::path commentFilePath(const std::filesystem::path& folder, std::string_view serialText)
{
    if (serialText.empty() || folder.empty())
        return {};
    return folder / (std::string(serialText) + ".cmf");
}

std::filesystem::path commentBackupPath(const std::filesystem::path& commentFile)
{
    // stem drops only the last extension: "A12.cmf" gives "A12_bak.cmf" in the same folder.
    return commentFile.parent_path() / (commentFile.stem().string() + "_bak.cmf");
}

void appendCommentLine(std::string& out, const Trip& trip)
{
    out += std::to_string(trip.id);
    out += ',';
    out += oneLineComment(trip.comment);
    out += "\r\n";
}

CommentSaveResult saveComments(const std::filesystem::path& commentFile, std::span<const Trip> trips,
                               const CommentSaveObserver& observer)
{
    if (commentFile.empty() || trips.empty())
        return {CommentSaveResult::Outcome::nothingToSave, {}};
    std::error_code error;
    // A failed existence check is reported as a failed backup, since the previous file cannot be
    // secured.
    const bool exists = std::filesystem::exists(commentFile, error);
    if (error)
        return {CommentSaveResult::Outcome::backupFailed, std::string(commentBackupFailedMessage)};
    std::optional<std::string> previous;
    if (exists) {
        // An existing file that cannot be read stops the save before anything is written.
        previous = readWholeFile(commentFile);
        if (!previous)
            return {CommentSaveResult::Outcome::backupFailed, std::string(commentBackupFailedMessage)};
    }
    // Without a previous file there are no lines, so any trip with a comment is a change and no
    // backup is written.
    const std::vector<CommentLine> lines = previous ? commentLines(*previous) : std::vector<CommentLine>{};
    if (!commentsChanged(trips, lines))
        return {CommentSaveResult::Outcome::nothingToSave, {}};
    // The comment file itself is never moved away, so there is no moment without one.
    if (previous &&
        !writeInPieces(commentBackupPath(commentFile), NewFileMode::copyOf(commentFile), *previous,
                       CommentSaveStage::backupWriting, CommentSaveStage::backupReplaced, observer)
             .ok())
        return {CommentSaveResult::Outcome::backupFailed, std::string(commentBackupFailedMessage)};
    // Reached only when no backup was needed or the backup was replaced; a failure here leaves the
    // backup already renewed.
    if (Status written =
            writeInPieces(commentFile, NewFileMode::ownerOnly(), commentFileContent(trips, lines),
                          CommentSaveStage::commentsWriting, CommentSaveStage::commentsReplaced, observer);
        !written)
        return {CommentSaveResult::Outcome::writeFailed,
                "Error: Unable to save the comments to " + commentFile.string() + ". " + written.message()};
    // The default result is saved with an empty message.
    return {};
}

CommentSaveResult saveComments(const std::filesystem::path& commentFile, const DownloadManager& store)
{
    return saveComments(commentFile, store.snapshot());
}

CommentsLoaded loadComments(const std::filesystem::path& commentFile, std::span<Trip> trips)
{
    CommentsLoaded loaded;
    if (commentFile.empty())
        return loaded;
    const std::optional<std::string> bytes = readWholeFile(commentFile);
    if (!bytes)
        return loaded;
    const std::vector<CommentLine> lines = commentLines(*bytes);
    // Stops at the shorter list, so unreadable lines after the last trip are neither read nor
    // reported.
    for (std::size_t i = 0; i < trips.size() && i < lines.size(); ++i) {
        // Only lines without a comma or number are reported; a readable line for another trip is
        // passed over silently.
        if (!readLine(lines[i].text)) {
            loaded.unreadableLines.push_back(lines[i].lineNumber);
            continue;
        }
        std::optional<std::string> comment = commentFor(trips[i], lines[i].text);
        // An empty or foreign line leaves the trip's current comment as it is: loading never
        // clears a comment.
        if (!comment || comment->empty())
            continue;
        trips[i].comment = std::move(*comment);
        ++loaded.given;
    }
    return loaded;
}

CommentsLoaded loadComments(const std::filesystem::path& commentFile, DownloadManager& store)
{
    // Works on a copy and replaces in the store only the trips whose comment the load changed, so
    // untouched trips are not replaced.
    std::vector<Trip> trips = store.snapshot();
    std::vector<std::string> before;
    before.reserve(trips.size());
    for (const Trip& trip : trips)
        before.push_back(trip.comment);
    CommentsLoaded loaded = loadComments(commentFile, trips);
    for (std::size_t i = 0; i < trips.size(); ++i)
        if (trips[i].comment != before[i])
            store.replace(i, std::move(trips[i]));
    return loaded;
}

std::string unreadableCommentLinesText(const std::filesystem::path& commentFile,
                                       std::span<const std::size_t> lines)
{
    constexpr std::size_t named = 10;
    std::string numbers;
    for (std::size_t i = 0; i < lines.size() && i < named; ++i) {
        if (i > 0)
            numbers += i + 1 == lines.size() ? " and " : ", ";
        numbers += std::to_string(lines[i]);
    }
    if (lines.size() > named)
        numbers += " and " + std::to_string(lines.size() - named) + " more";
    const bool one = lines.size() == 1;
    return std::string(one ? "Line " : "Lines ") + numbers + " of the comment file " + commentFile.string() +
           (one ? " could not be read, so its comment is not shown. The line is kept in the file as it "
                  "stands."
                : " could not be read, so their comments are not shown. The lines are kept in the file as "
                  "they stand.");
}

}  // namespace kilvar
