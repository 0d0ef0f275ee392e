#pragma once

#include "views/CommentFile.h"
#include "views/TripComment.h"

#include <QObject>

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

namespace kilvar {

class CommentDialog;
class DetailTripsPage;
class DownloadManager;
class Prompter;

// A note for each trip: "Add/Edit Comment" and the double click on the trips grid open the
// "Comment / Note" dialog for a trip; a confirmed comment goes into the grid, the trip and the
// comment file at once. The comment file is the one the trips' comments were loaded from, so that
// the comments of one data set are never written over another's.
class TripComments : public QObject {
    Q_OBJECT

public:
    TripComments(DetailTripsPage& page, DownloadManager& store, Prompter& prompter, CommentDialog& dialog,
                 QObject* parent = nullptr);

    // "Add/Edit Comment": the trip of the focused row.
    void editFocusedTrip();
    // The trip of this grid record.
    void editRecord(std::size_t record);

    // lastComment and keepComment.
    CommentMemory& memory() { return memory_; }

    // After a download or data file open: the file's comments into the trips of the store. The
    // saves after it write to this file. Lines that could not be read are told, once.
    void loadComments(const std::filesystem::path& commentFile);
    // Writes the comments of the trips in the store when one has changed; nothing while no
    // comments were loaded for them. Failures are told.
    void saveComments();
    // The same, for a caller that tells the failure itself.
    CommentSaveResult writeCommentFile();
    // The store is about to be emptied: its trips no longer belong to the comment file.
    void forgetCommentFile() { commentFile_.clear(); }
    const std::filesystem::path& commentFile() const { return commentFile_; }

private:
    DetailTripsPage& page_;
    DownloadManager& store_;
    Prompter& prompter_;
    CommentDialog& dialog_;
    CommentMemory memory_;
    std::filesystem::path commentFile_;
    std::set<std::string> toldUnreadable_;
};

}  // namespace kilvar
