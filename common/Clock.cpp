/*
 * Supplies the real clock behind the Clock interface. systemClock hands out one function-local
 * SystemClock, whose now() breaks the system time into local calendar fields and encodes them,
 * with the milliseconds past the whole second, as a DateTime.
 */
#include "common/Clock.h"

#include <chrono>
#include <ctime>

namespace kilvar {

namespace {

class SystemClock final : public Clock {
public:
    std::optional<DateTime> now() const override
    {
        const auto stamp = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(stamp);
        std::tm local{};
        if (localtime_r(&seconds, &local) == nullptr)
            return std::nullopt;
        // This is the part of the moment past the whole second; it is negative if to_time_t
        // rounded up, and the check below then writes 0 milliseconds.
        const auto sinceSecond = stamp - std::chrono::system_clock::from_time_t(seconds);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count();
        // A leap second reads as the last second of its minute.
        return encodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                              static_cast<int>(ms < 0 || ms > 999 ? 0 : ms));
    }
};

}  // namespace

const Clock& systemClock()
{
    static const SystemClock clock;
    return clock;
}

}  // namespace kilvar
