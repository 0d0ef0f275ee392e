/*
 * Opens the comment dialog for a trip of the grid and stores a confirmed comment. It writes the
 * comment into the store, shows it in the grid and saves the comment file. editRecord reads the
 * row's cells to build the dialog's caption and opening text. memory_ carries the last comment and
 * its keep choice between edits. loadComments sets the file that later saves write to.
 * toldUnreadable_ makes sure each unreadable-lines message is shown only once.
 */
#include "views/ui/TripComments.h"

#include "common/ui/Prompter.h"
#include "sync/DownloadManager.h"
#include "views/ui/CommentDialog.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"

#include <QTableView>

namespace kilvar {

namespace {

QString qText(std::string_view text)
{
    // The size is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TripComments::TripComments(DetailTripsPage& page, DownloadManager& store, Prompter& prompter,
                           CommentDialog& dialog, QObject* parent)
    : QObject(parent), page_(page), store_(store), prompter_(prompter), dialog_(dialog)
{}

void TripComments::editFocusedTrip()
{
    const std::optional<std::size_t> focused = page_.focusedRecord();
    if (!focused) {
        prompter_.information(qText(selectTripFirstMessage));
        return;
    }
    editRecord(*focused);
}

void TripComments::editRecord(std::size_t record)
{
    DetailTripsModel& model = page_.model();
    // An out-of-range record is ignored silently.
    if (record >= model.recordCount())
        return;
    const auto cell = [&](int column) { return model.cellText(record, column).toStdString(); };
    const CommentRowCells cells{cell(DetailTripsModel::NumberColumn), cell(DetailTripsModel::CarIdColumn),
                                cell(DetailTripsModel::StartTimeColumn),
                                cell(DetailTripsModel::EndTimeColumn), cell(DetailTripsModel::CommentColumn)};
    // A row without a trip number gets no dialog.
    if (cells.number.empty())
        return;
    // openingComment chooses the starting text from the row's comment and the remembered one.
    const CommentOpening opening = openingComment(cells.comment, memory_);
    if (!dialog_.editComment(qText(commentCaption(cells)), qText(commentDescription(cells)),
                             qText(opening.text), opening.keepComment))
        return;
    // The comment is flattened to one line before it is stored or saved.
    const std::string comment = oneLineComment(dialog_.comment().toStdString());
    memory_ = {comment, dialog_.keepComment()};
    // The comment goes to the store by trip id, not by row, and then only this row is redrawn.
    giveTripComment(store_, model.grid().rows[record].id, comment);
    model.showComment(record);
    // Every confirmed comment is saved at once.
    saveComments();
}

void TripComments::loadComments(const std::filesystem::path& commentFile)
{
    commentFile_ = commentFile;
    const CommentsLoaded loaded = kilvar::loadComments(commentFile_, store_);
    if (loaded.unreadableLines.empty())
        return;
    const std::string text = unreadableCommentLinesText(commentFile_, loaded.unreadableLines);
    // The message is shown only when its text is new to this object; a repeat of the same text is
    // not shown again.
    if (toldUnreadable_.insert(text).second)
        prompter_.warning(qText(text), Prompter::Question::Ok);
}

CommentSaveResult TripComments::writeCommentFile()
{
    return kilvar::saveComments(commentFile_, store_);
}

void TripComments::saveComments()
{
    const CommentSaveResult result = writeCommentFile();
    // A failed backup is shown as information and a failed write as an error; other outcomes pass
    // silently.
    if (result.outcome == CommentSaveResult::Outcome::backupFailed)
        prompter_.information(qText(result.message));
    else if (result.outcome == CommentSaveResult::Outcome::writeFailed)
        prompter_.error(qText(result.message));
}

}  // namespace kilvar
