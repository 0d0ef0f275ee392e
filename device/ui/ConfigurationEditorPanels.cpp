/*
 * Forwards each request of the save flow to the panel that owns it: Add and the editing question
 * go to the car panel, and pending edits and the schedule and exception-day checks go to the
 * mile-tracking panel.
 */
#include "device/ui/ConfigurationEditorPanels.h"

#include "device/ui/CarSettingsPanel.h"
#include "device/ui/MileTrackingPanel.h"

namespace kilvar {

void ConfigurationEditorPanels::postPendingEdits()
{
    mileTracking_.postPendingEdits();
}

void ConfigurationEditorPanels::addCar()
{
    cars_.addCar();
}

bool ConfigurationEditorPanels::carEditing() const
{
    return cars_.isEditing();
}

bool ConfigurationEditorPanels::checkSchedule()
{
    return mileTracking_.checkSchedule();
}

bool ConfigurationEditorPanels::checkExceptionDays(int& errorRow, bool focusFirst)
{
    return mileTracking_.checkExceptionDays(errorRow, focusFirst);
}

void ConfigurationEditorPanels::focusExceptionRow(int row)
{
    mileTracking_.focusExceptionRow(row);
}

}  // namespace kilvar
