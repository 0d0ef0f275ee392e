/*
 * Provides the sleeping Waiter; realWaiter hands out the same function-local static instance on
 * every call.
 */
#include "common/Waiter.h"

#include <thread>

namespace kilvar {

namespace {

class SleepingWaiter final : public Waiter {
public:
    void wait(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Waiter& realWaiter()
{
    static SleepingWaiter waiter;
    return waiter;
}

}  // namespace kilvar
