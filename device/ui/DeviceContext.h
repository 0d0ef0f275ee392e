#pragma once

#include "common/Waiter.h"

#include <functional>

namespace kilvar {

class ActivityList;
class ConfigurationEditors;
class ProgressWindow;
class Prompter;
class StatusBar;
struct MainState;

// What the main window's device flows work with: its state, its messages, its activity list, its
// status bar and the progress window.
struct DeviceContext {
    MainState& state;
    Prompter& prompter;
    ActivityList& activity;
    StatusBar& status;
    ProgressWindow& progress;
    Waiter& waiter = realWaiter();
    // The year exception days are placed in.
    std::function<int()> currentYear;
    // The car and mile-tracking editors, once the window has them: the read flow saves their unsaved
    // values to a logger it finds erased.
    ConfigurationEditors* editors = nullptr;
};

// The current year of the local calendar.
int localCurrentYear();

}  // namespace kilvar
