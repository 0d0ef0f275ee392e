#pragma once

#include <atomic>
#include <chrono>

namespace kilvar {

// Cancel for the lookups of an address refresh: a lookup waits on its socket and on this at once,
// so that Cancel ends a lookup at a slow or trickling service at once instead of after its time
// limits. cancel() may be called from any thread and from a signal handler (Ctrl-C).
class LookupCancel {
public:
    LookupCancel();
    LookupCancel(const LookupCancel&) = delete;
    LookupCancel& operator=(const LookupCancel&) = delete;
    ~LookupCancel();

    void cancel();
    bool cancelled() const { return cancelled_.load(); }
    // For the next refresh.
    void reset();

    // A descriptor that becomes readable once cancel() was called.
    int descriptor() const { return pipe_[0]; }

private:
    int pipe_[2] = {-1, -1};
    std::atomic<bool> cancelled_{false};
};

// What waiting on a socket came to.
enum class SocketWait { ready, timedOut, cancelled };

// Waits until the socket is ready for the events (POLLIN, POLLOUT), the deadline passes or the
// cancel (when given) fires.
SocketWait waitForSocket(int fd, short events, std::chrono::steady_clock::time_point deadline,
                         const LookupCancel* cancel);

}  // namespace kilvar
