/*
 * Tests the caption and description built from a trip row's cells, and which text and keep flag
 * the comment dialog opens with. Also tests that a comment reaches the store's trip only when the
 * trip at that position carries the given number.
 */
#include "views/TripComment.h"

#include <gtest/gtest.h>

namespace kilvar {
namespace {

TEST(TripComment, CaptionAndDescription)
{
    // The first four cells are trip ID, car ID, start and end time, as the description shows.
    const CommentRowCells cells{"7", "2", "3/15/2013 8:05:00 AM", "3/15/2013 8:41:10 AM", ""};
    EXPECT_EQ(commentCaption(cells), "Comment/Note for Trip ID 7");
    EXPECT_EQ(commentDescription(cells),
              "Trip ID: 7  ---  Car ID: 2  ---  Start Date-Time: 3/15/2013 8:05:00 AM"
              "  ---  End Date-Time: 3/15/2013 8:41:10 AM");
    // Empty cells still keep their labels and separators.
    EXPECT_EQ(commentDescription({"7", "", "", "", ""}),
              "Trip ID: 7  ---  Car ID:   ---  Start Date-Time:   ---  End Date-Time: ");
}

TEST(TripComment, TextTheDialogOpensWith)
{
    struct Case {
        const char* name;
        const char* cell;
        CommentMemory memory;
        CommentOpening opening;
    };
    // A comment already in the cell wins and leaves the box unticked. An empty cell takes the
    // remembered text only when keepComment is set.
    const Case cases[] = {
        {"own comment, box unticked", "own", {"kept", true}, {"own", false}},
        {"kept comment prefilled, box ticked", "", {"kept", true}, {"kept", true}},
        {"last comment not kept: empty", "", {"last", false}, {"", false}},
        {"nothing remembered: empty", "", {}, {"", false}},
    };
    for (const Case& c : cases) {
        const CommentOpening opening = openingComment(c.cell, c.memory);
        EXPECT_EQ(opening.text, c.opening.text) << c.name;
        EXPECT_EQ(opening.keepComment, c.opening.keepComment) << c.name;
    }
    // clear resets both the text and the flag.
    CommentMemory memory{"text", true};
    memory.clear();
    EXPECT_EQ(memory.lastComment, "");
    EXPECT_FALSE(memory.keepComment);
}

TEST(TripComment, CommentGoesToTheTripWithThatNumber)
{
    // Trips with IDs 1, 2 and 4 sit at positions 0, 1 and 2.
    DownloadManager store;
    for (std::int32_t id : {1, 2, 4}) {
        Trip trip;
        trip.id = id;
        store.append(trip);
    }
    // Trip number 2 is found at position 1, and its line break is stored as a space.
    EXPECT_TRUE(giveTripComment(store, 2, "client\nvisit"));
    EXPECT_EQ(store.fetch(1)->comment, "client visit");
    // Position 2 holds trip 4: the numbers do not line up, so nothing changes.
    EXPECT_FALSE(giveTripComment(store, 3, "lost"));
    // Number 4 points past the last position, and 0 points before the first.
    EXPECT_FALSE(giveTripComment(store, 4, "beyond"));
    EXPECT_FALSE(giveTripComment(store, 0, "none"));
    // The trip at position 2 kept its empty comment through the failed calls.
    EXPECT_EQ(store.fetch(2)->comment, "");
}

}  // namespace
}  // namespace kilvar
