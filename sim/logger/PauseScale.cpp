// KILVAR_SIM_PAUSE_SCALE: a program started with the simulated logger makes its pauses (after
// opening the logger, between busy retries, before the download starts, while a data file is in
// use) in this fraction of their time, so that tests of whole programs do not wait them out. The
// program sleeps through nanosleep; the library that stands in for libusb takes that call over and
// passes it on shortened. The program itself knows nothing of it.

#include "sim/logger/PauseScale.h"

#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using Nanosleep = int (*)(const timespec*, timespec*);

Nanosleep realNanosleep()
{
    static const auto real = reinterpret_cast<Nanosleep>(::dlsym(RTLD_NEXT, "nanosleep"));
    return real;
}

// From 0 to 1; 1 when unset or not such a number.
double pauseScale()
{
    static const double scale = [] {
        const char* text = std::getenv("KILVAR_SIM_PAUSE_SCALE");
        if (text == nullptr || *text == '\0')
            return 1.0;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (*end != '\0' || !(value >= 0 && value <= 1)) {
            std::fprintf(stderr, "kilvar-usbsim: KILVAR_SIM_PAUSE_SCALE is not a number from 0 to 1: %s\n",
                         text);
            return 1.0;
        }
        return value;
    }();
    return scale;
}

}  // namespace

extern "C" int nanosleep(const timespec* duration, timespec* remaining)
{
    const double scale = pauseScale();
    if (scale == 1.0 || duration == nullptr)
        return realNanosleep()(duration, remaining);
    const double nanoseconds =
        (static_cast<double>(duration->tv_sec) * 1e9 + static_cast<double>(duration->tv_nsec)) * scale;
    const timespec scaled{static_cast<time_t>(nanoseconds / 1e9),
                          static_cast<long>(std::fmod(nanoseconds, 1e9))};
    if (remaining != nullptr)
        *remaining = timespec{};
    return realNanosleep()(&scaled, nullptr);
}

namespace kilvar::sim {

void sleepUnscaled(std::chrono::microseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    timespec left{static_cast<time_t>(seconds.count()),
                  static_cast<long>(std::chrono::nanoseconds(duration - seconds).count())};
    while (realNanosleep()(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace kilvar::sim
