#pragma once

#include "sync/DownloadManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kilvar {

// Entering a trip's comment in the "Comment / Note" dialog: its texts, the text it opens with, and
// where a confirmed comment goes.

inline constexpr std::size_t maxCommentLength = 255;  // characters
inline constexpr std::string_view selectTripFirstMessage = "Please select a trip record from the list first.";

// The grid cells of the row the dialog is opened for, as the grid shows them.
struct CommentRowCells {
    std::string number;  // "No"
    std::string carId;   // "Car ID"
    std::string startDateTime;
    std::string endDateTime;
    std::string comment;
};

// "Comment/Note for Trip ID 7"
std::string commentCaption(const CommentRowCells& cells);
// "Trip ID: 7  ---  Car ID: 2  ---  Start Date-Time: ...  ---  End Date-Time: ..."; an empty cell
// leaves its value out, the labels always appear.
std::string commentDescription(const CommentRowCells& cells);

// The text and the "Keep comment" box of the last comment confirmed with OK. Forgotten when a
// download or data file open starts and again when it has succeeded.
struct CommentMemory {
    std::string lastComment;
    bool keepComment = false;

    void clear() { *this = CommentMemory{}; }
};

struct CommentOpening {
    std::string text;
    bool keepComment = false;
};

// A trip with a comment opens with its own text and the box unticked; a trip without one opens
// with the last comment and the box ticked when that was kept, and empty otherwise.
CommentOpening openingComment(std::string_view cellComment, const CommentMemory& memory);

// The memo's text as a comment: a single line (each CR and LF becomes a blank).
std::string oneLineComment(std::string_view text);

// Gives the comment to the trip numbered tripNumber: the trip at store position tripNumber - 1,
// when its id is that number. False when no trip matches.
bool giveTripComment(DownloadManager& store, std::int32_t tripNumber, std::string_view comment);

}  // namespace kilvar
