#pragma once

#include <chrono>

namespace kilvar {

// The pauses the program makes on purpose (after opening the logger, while it answers busy,
// before a download starts, after an empty address lookup). Tests pass a waiter that does not sleep.
class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void wait(std::chrono::milliseconds duration) = 0;
};

// Sleeps the calling thread.
Waiter& realWaiter();

}  // namespace kilvar
