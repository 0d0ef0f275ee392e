#pragma once

namespace kilvar {

// What "Save Configuration to Device" asks of the car and mile-tracking editors besides the values
// they keep in the main window's state.
class ConfigurationEditors {
public:
    virtual ~ConfigurationEditors() = default;

    // Ends the cell edits in progress in the schedule and exception-day tables, so that their
    // values are in the state.
    virtual void postPendingEdits() = 0;
    // The car editor's "Add".
    virtual void addCar() = 0;
    // A car is being added or edited: the car panel stands at its edit height.
    virtual bool carEditing() const = 0;
    // Each shows its own message and returns false when a row breaks its rule.
    virtual bool checkSchedule() = 0;
    virtual bool checkExceptionDays(int& errorRow, bool focusFirst) = 0;
    virtual void focusExceptionRow(int row) = 0;
};

}  // namespace kilvar
