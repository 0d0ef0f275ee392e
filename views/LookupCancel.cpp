/*
 * Lets another thread end a blocking network wait. cancel sets an atomic flag and writes a byte
 * into a non-blocking pipe, and waitForSocket polls the pipe's read end beside the socket, so poll
 * returns at once instead of at its deadline. reset clears the flag and drains the pipe, so the
 * next lookup does not see an old wake-up byte.
 */
#include "views/LookupCancel.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kilvar {

LookupCancel::LookupCancel()
{
    // Without a pipe a cancel still ends the lookup, only at its time limits.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        pipe_[0] = pipe_[1] = -1;
}

LookupCancel::~LookupCancel()
{
    for (const int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

void LookupCancel::cancel()
{
    cancelled_.store(true);
    const char wake = 1;
    // The result of the write is ignored: if the pipe is full, it already holds a byte that keeps
    // its read end readable.
    if (pipe_[1] >= 0) [[maybe_unused]]
        const ssize_t written = ::write(pipe_[1], &wake, 1);
}

void LookupCancel::reset()
{
    cancelled_.store(false);
    char drained[64];
    while (pipe_[0] >= 0 && ::read(pipe_[0], drained, sizeof drained) > 0) {
    }
}

SocketWait waitForSocket(int fd, short events, std::chrono::steady_clock::time_point deadline,
                         const LookupCancel* cancel)
{
    using namespace std::chrono;
    for (;;) {
        if (cancel && cancel->cancelled())
            return SocketWait::cancelled;
        // When there is no cancel, the second entry has descriptor -1, which poll ignores.
        pollfd entries[2] = {{fd, events, 0}, {cancel ? cancel->descriptor() : -1, POLLIN, 0}};
        // The time left is rounded up to whole milliseconds and never goes below zero, so poll
        // never gets a negative, endless timeout; 0.4 ms left waits 1 ms.
        const auto left = std::max(milliseconds(0), ceil<milliseconds>(deadline - steady_clock::now()));
        const int ready = ::poll(entries, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (ready == 0 && steady_clock::now() >= deadline))
            return SocketWait::timedOut;
        // Cancel is checked before the socket, so when both are ready the wait reports cancelled.
        if (entries[1].revents != 0 || (cancel && cancel->cancelled()))
            return SocketWait::cancelled;
        if (entries[0].revents != 0)
            return SocketWait::ready;
    }
}

}  // namespace kilvar
