#pragma once

#include <chrono>

namespace kilvar::sim {

// Sleeps the whole duration whatever KILVAR_SIM_PAUSE_SCALE says: the simulated logger's own
// transfer latency is not one of the program's pauses.
void sleepUnscaled(std::chrono::microseconds duration);

}  // namespace kilvar::sim
