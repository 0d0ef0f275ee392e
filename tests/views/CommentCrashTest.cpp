// Killing the program while it saves the comments: a child process saves a new generation of
// comments and is killed at a chosen moment of the save (after each piece written, after each
// file put in place), twenty times over. The comment file must hold one whole generation after
// every kill, never a mix and never less than the last save that completed.

#include "views/CommentFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace kilvar {
namespace {

constexpr std::int32_t tripCount = 8000;
constexpr int kills = 20;

std::vector<Trip> generation(int number)
{
    std::vector<Trip> trips(tripCount);
    for (std::int32_t id = 1; id <= tripCount; ++id) {
        Trip& trip = trips[static_cast<std::size_t>(id - 1)];
        trip.id = id;
        trip.comment = "generation " + std::to_string(number) + ", trip " + std::to_string(id);
    }
    return trips;
}

// The generation the file holds whole; -1 for anything else.
int generationIn(const std::filesystem::path& file)
{
    std::vector<Trip> trips(tripCount);
    for (std::int32_t id = 1; id <= tripCount; ++id)
        trips[static_cast<std::size_t>(id - 1)].id = id;
    if (loadComments(file, trips).given != trips.size())
        return -1;
    const std::string& first = trips.front().comment;
    const int number = std::stoi(first.substr(first.find(' ') + 1));
    const std::vector<Trip> expected = generation(number);
    for (std::size_t i = 0; i < trips.size(); ++i)
        if (trips[i].comment != expected[i].comment)
            return -1;
    return number;
}

// The moments one save of a generation over an earlier one passes through.
int momentsOfASave(const std::filesystem::path& folder)
{
    const auto file = folder / "count.cmf";
    EXPECT_TRUE(saveComments(file, generation(0)).ok());
    int moments = 0;
    EXPECT_TRUE(saveComments(file, generation(1), [&](CommentSaveStage, std::size_t) { ++moments; }).ok());
    std::filesystem::remove(file);
    std::filesystem::remove(commentBackupPath(file));
    return moments;
}

// A child process that saves the generation and stops at its `stopAt`th moment (from 0), telling
// the parent on the pipe: 's' when it has stopped, 'd' when the save ended first.
class SavingChild {
public:
    SavingChild(const std::filesystem::path& file, int number, int stopAt)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::vector<Trip> trips = generation(number);
            int moment = 0;
            const auto stopHere = [&](CommentSaveStage, std::size_t) {
                if (moment++ != stopAt)
                    return;
                const char stopped = 's';
                [[maybe_unused]] const auto sent = ::write(fds[1], &stopped, 1);
                for (;;)
                    ::pause();
            };
            const bool saved = saveComments(file, trips, stopHere).ok();
            const char done = saved ? 'd' : 'f';
            [[maybe_unused]] const auto sent = ::write(fds[1], &done, 1);
            ::_exit(0);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~SavingChild()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;

    char awaitStop() const
    {
        char answer = 0;
        return ::read(fd_, &answer, 1) == 1 ? answer : 0;
    }

    void kill() const
    {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

TEST(CommentFileCrash, KillingASaveNeverLosesASavedComment)
{
    test::TempFolder folder;
    const int moments = momentsOfASave(folder.path());
    ASSERT_GE(moments, kills) << "the save must pass at least as many moments as there are kills";

    const auto file = commentFilePath(folder.path(), "777");
    ASSERT_TRUE(saveComments(file, generation(0)).ok());
    int saved = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const int next = kill + 1;
        const int stopAt = kill * moments / kills;
        SavingChild child(file, next, stopAt);
        ASSERT_EQ(child.awaitStop(), 's') << "kill " << kill;
        child.kill();

        const int now = generationIn(file);
        EXPECT_TRUE(now == saved || now == next)
            << "kill " << kill << " at moment " << stopAt << ": the comment file holds generation " << now
            << ", saved was " << saved;
        const auto backup = commentBackupPath(file);
        if (std::filesystem::exists(backup)) {
            EXPECT_GE(generationIn(backup), 0) << "kill " << kill << " at moment " << stopAt;
        }
        if (now >= 0)
            saved = now;
    }
    // A save that is left to finish puts the newest generation in place, the one before in the backup.
    ASSERT_TRUE(saveComments(file, generation(kills + 1)).ok());
    EXPECT_EQ(generationIn(file), kills + 1);
    EXPECT_EQ(generationIn(commentBackupPath(file)), saved);
}

}  // namespace
}  // namespace kilvar
