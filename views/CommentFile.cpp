#include "views/CommentFile.h"

#include "common/AtomicFile.h"
#include "common/NumberText.h"
#include "common/TextEncoding.h"
#include "views/TripComment.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace kilvar {

namespace {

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
    AtomicFileWriter writer(path, mode);
    std::size_t written = 0;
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

// The old comment file becomes the backup. The comment file itself is never moved away, so there
// is no moment without one.
bool makeBackup(const std::filesystem::path& commentFile, const CommentSaveObserver& observer)
{
    std::error_code error;
    if (!std::filesystem::exists(commentFile, error))
        return !error;
    const std::optional<std::string> previous = readWholeFile(commentFile);
    if (!previous)
        return false;
    return writeInPieces(commentBackupPath(commentFile), NewFileMode::copyOf(commentFile), *previous,
                         CommentSaveStage::backupWriting, CommentSaveStage::backupReplaced, observer)
        .ok();
}

// The line without its CR; true while there are lines.
bool nextLine(std::string_view& text, std::string_view& line)
{
    if (text.empty())
        return false;
    const std::size_t end = text.find('\n');
    line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return true;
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
    if (!makeBackup(commentFile, observer))
        return {CommentSaveResult::Outcome::backupFailed, std::string(commentBackupFailedMessage)};
    std::string content;
    content.reserve(trips.size() * 8);
    for (const Trip& trip : trips)
        appendCommentLine(content, trip);
    if (Status written =
            writeInPieces(commentFile, NewFileMode::ownerOnly(), content, CommentSaveStage::commentsWriting,
                          CommentSaveStage::commentsReplaced, observer);
        !written)
        return {CommentSaveResult::Outcome::writeFailed,
                "Error: Unable to save the comments to " + commentFile.string() + ". " + written.message()};
    return {};
}

CommentSaveResult saveComments(const std::filesystem::path& commentFile, const DownloadManager& store)
{
    return saveComments(commentFile, store.snapshot());
}

std::size_t loadComments(const std::filesystem::path& commentFile, std::span<Trip> trips)
{
    if (commentFile.empty())
        return 0;
    const std::optional<std::string> bytes = readWholeFile(commentFile);
    if (!bytes)
        return 0;
    std::string_view text = *bytes;
    std::string_view line;
    std::size_t given = 0;
    for (std::size_t i = 0; i < trips.size() && nextLine(text, line) && !line.empty(); ++i) {
        const std::size_t comma = line.find(',');
        const std::optional<std::int64_t> number = parseWholeNumber(line.substr(0, comma));
        if (comma == std::string_view::npos || comma + 1 == line.size() || number != trips[i].id)
            continue;
        trips[i].comment = decodeUtf8OrCp1252(line.substr(comma + 1));
        ++given;
    }
    return given;
}

std::size_t loadComments(const std::filesystem::path& commentFile, DownloadManager& store)
{
    std::vector<Trip> trips = store.snapshot();
    std::vector<std::string> before;
    before.reserve(trips.size());
    for (const Trip& trip : trips)
        before.push_back(trip.comment);
    const std::size_t given = loadComments(commentFile, trips);
    for (std::size_t i = 0; i < trips.size(); ++i)
        if (trips[i].comment != before[i])
            store.replace(i, std::move(trips[i]));
    return given;
}

}  // namespace kilvar
