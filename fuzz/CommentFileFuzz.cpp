// Fuzzes: kilvar_views
// Any bytes as the comment file of eight trips, loaded as the window loads it after a download.
// Each comment given is valid UTF-8, at most one a trip, and the lines called unreadable are lines
// of the file, in order. Saved again with one trip's comment changed (a line break in it), the
// file loads back to the same comments, the changed one on a single line.
#include "common/TextEncoding.h"
#include "fuzz/FuzzSupport.h"
#include "views/CommentFile.h"
#include "views/TripComment.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kilvar;
using namespace kilvar::fuzz;

// Trips numbered 1 to 8, but for one renumbered by an older version.
std::vector<Trip> tripsWithoutComments()
{
    std::vector<Trip> trips(8);
    for (std::size_t i = 0; i < trips.size(); ++i)
        trips[i].id = static_cast<std::int32_t>(i + 1);
    trips[5].id = 60;
    return trips;
}

std::size_t lineCount(std::string_view text)
{
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    return text.empty() || text.back() == '\n' ? lines : lines + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Folder folder;
    const std::filesystem::path path = folder / "12345.cmf";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::filesystem::remove(commentBackupPath(path));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(input.data(), static_cast<std::streamsize>(size));

    std::vector<Trip> trips = tripsWithoutComments();
    const CommentsLoaded loaded = loadComments(path, trips);
    std::size_t given = 0;
    for (const Trip& trip : trips) {
        check(isValidUtf8(trip.comment));
        given += trip.comment.empty() ? 0 : 1;
    }
    check(loaded.given == given);
    std::size_t previous = 0;
    for (const std::size_t line : loaded.unreadableLines) {
        check(line > previous && line <= lineCount(input));
        previous = line;
    }

    trips[2].comment = "changed,\r\nby the user";
    check(saveComments(path, trips).ok());
    std::vector<Trip> again = tripsWithoutComments();
    loadComments(path, again);
    for (std::size_t i = 0; i < trips.size(); ++i)
        check(again[i].comment == oneLineComment(trips[i].comment));
    return 0;
}
