#pragma once

#include "shell/ui/MainWindow.h"
#include "sync/DownloadManager.h"
#include "tests/ui/GeneratedLogger.h"
#include "tests/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace kilvar::test {

// A main window over a generated logger (serial 13579, a week of drives) in a data folder of its
// own, with no geocoding service: the address refresh after a download stops at its first lookup.
class GeneratedLoggerWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        window.reset();
        simLogger().detach();
        unsetenv("XDG_DATA_HOME");
    }

    // Plugs in the generated logger; returns how many trips its drives are meant to give.
    int plugInGeneratedLogger()
    {
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        simLogger().clearFaults();
        const int trips = generateLogger(folder / "logger.img", folder / "listing.txt", 13579, 7);
        EXPECT_TRUE(simLogger().attach(folder / "logger.img").ok());
        return trips;
    }

    // Options with the fixture's prompter, waiter and store.
    MainWindow::Options windowOptions(
        std::unique_ptr<HotPlugMonitor> monitor = std::make_unique<HotPlugMonitor>())
    {
        return MainWindow::Options{&prompter, std::move(monitor), &waiter, &store};
    }

    void showWindow(MainWindow::Options options)
    {
        window = std::make_unique<MainWindow>(std::move(options));
        window->tripsView().setAddressLookup([](const GpsCoordinate&) { return std::string("ERROR"); });
        window->show();
    }

    template <typename Widget> Widget& widget(const char* name) { return widgetNamed<Widget>(*window, name); }

    TempFolder folder;
    NoWaiter waiter;
    ScriptedPrompter prompter;
    DownloadManager store;
    std::unique_ptr<MainWindow> window;
};

}  // namespace kilvar::test
