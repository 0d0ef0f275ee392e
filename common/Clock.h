#pragma once

#include "common/DateTime.h"

#include <optional>

namespace kilvar {

// Today's date and time as the program sees them: one clock, so that what depends on "now" can be
// tested with a fixed one.
class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time; empty when the computer's time cannot be read as a date.
    virtual std::optional<DateTime> now() const = 0;
};

// The computer's clock in its local time zone.
const Clock& systemClock();

}  // namespace kilvar
