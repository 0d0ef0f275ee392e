#pragma once

#include "common/Waiter.h"
#include "common/ui/ProgressWindow.h"
#include "device/ui/ActivityList.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"
#include "device/ui/StatusBar.h"
#include "sim/logger/SimLogger.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Widgets.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kilvar::test {

class NoWaiter final : public Waiter {
public:
    void wait(std::chrono::milliseconds) override {}
};

// Waits, serving events, until the condition holds or a generous limit has passed.
template <typename Condition> bool waitUntil(Condition condition, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline sim::SimLogger& simLogger()
{
    return sim::SimLogger::instance();
}

// The settings, two cars and an exception day of a logger with the given serial number.
inline void writeSampleConfiguration(DeviceConnection& connection, std::uint32_t serial)
{
    BasicSettings settings = BasicSettings::manufacturingDefaults();
    settings.validityFlag = BasicSettings::validFlag;
    settings.serialNumber = serial;
    settings.gmtOffset = -5;
    settings.noPersonalLogging = 1;
    settings.localSchedule[0] = {1, 8, 30, 17, 0};
    settings.localSchedule[1] = {1, 30, 0, 17, 0};
    ASSERT_EQ(connection.writeSettings(settings), 0);
    Car first{1, "FORD", "Focus", "1FAFP34N55W000001", 48210, 0};
    Car second{2, "VOLVO", "V70", "YV1SW61R021000002", 1200, 1};
    ASSERT_EQ(connection.writeCars({first, second}), 0);
    ASSERT_EQ(connection.writeExceptions({ExceptionInterval{12, 24, 13, 0, 12, 26, 23, 0, "Holidays"}}), 0);
}

// A logger with a fresh image on the simulated bus, the data folder in a temporary folder, and
// the main window's flow context with scripted messages.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        std::filesystem::create_directories(folder / "Kilvar");
        simLogger().clearFaults();
        ASSERT_TRUE(simLogger().attach(folder / "logger.img").ok());
    }

    void TearDown() override
    {
        state.connection.close();
        simLogger().detach();
        simLogger().clearFaults();
        unsetenv("XDG_DATA_HOME");
    }

    void openWithConfiguration(std::uint32_t serial)
    {
        ASSERT_TRUE(state.connection.open());
        writeSampleConfiguration(state.connection, serial);
    }

    TempFolder folder;
    NoWaiter waiter;
    ScriptedPrompter prompter;
    MainState state{waiter};
    ActivityList activity;
    StatusBar status;
    ProgressWindow progress;
    DeviceContext context{state, prompter, activity, status, progress, waiter, [] { return 2013; }};
};

}  // namespace kilvar::test
