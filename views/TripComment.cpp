/*
 * Builds the texts of a trip's comment dialog from its grid cells and picks the text the dialog
 * opens with. It also stores a confirmed comment, flattened to one line, on the matching trip in
 * the download store.
 */
#include "views/TripComment.h"

#include <optional>

namespace kilvar {

std::string commentCaption(const CommentRowCells& cells)
{
    return "Comment/Note for Trip ID " + cells.number;
}

std::string commentDescription(const CommentRowCells& cells)
{
    return "Trip ID: " + cells.number + "  ---  Car ID: " + cells.carId +
           "  ---  Start Date-Time: " + cells.startDateTime + "  ---  End Date-Time: " + cells.endDateTime;
}

CommentOpening openingComment(std::string_view cellComment, const CommentMemory& memory)
{
    // The trip's own comment wins over any remembered one and never ticks the keep box.
    if (!cellComment.empty())
        return {std::string(cellComment), false};
    if (memory.keepComment)
        return {memory.lastComment, true};
    return {};
}

std::string oneLineComment(std::string_view text)
{
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

bool giveTripComment(DownloadManager& store, std::int32_t tripNumber, std::string_view comment)
{
    if (tripNumber < 1)
        return false;
    // Trip numbers count from 1 and positions from 0, so trip 7 is looked up at position 6. It is
    // written only when the trip there has id 7; otherwise nothing changes.
    const auto position = static_cast<std::size_t>(tripNumber - 1);
    std::optional<Trip> trip = store.fetch(position);
    if (!trip || trip->id != tripNumber)
        return false;
    // Line breaks are flattened before the comment is stored.
    trip->comment = oneLineComment(comment);
    return store.replace(position, std::move(*trip));
}

}  // namespace kilvar
