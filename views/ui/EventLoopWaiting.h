#pragma once

#include "common/Waiter.h"

#include <QEventLoop>

#include <functional>
#include <string>
#include <thread>

namespace kilvar {

// Runs a blocking call on a thread of its own while the user-interface thread waits in a local
// event loop, so that windows repaint and buttons take clicks meanwhile. Returns the call's result.
std::string callOffThread(const std::function<std::string()>& call);

// The refresh's pauses, spent in a local event loop instead of a sleeping user-interface thread.
class EventLoopWaiter final : public Waiter {
public:
    void wait(std::chrono::milliseconds duration) override;
};

}  // namespace kilvar
