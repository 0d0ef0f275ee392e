#pragma once

#include "device/ui/ConfigurationEditors.h"

namespace kilvar {

class CarSettingsPanel;
class MileTrackingPanel;

// The car and mile-tracking panels as the editors "Save Configuration to Device" works with.
class ConfigurationEditorPanels final : public ConfigurationEditors {
public:
    ConfigurationEditorPanels(CarSettingsPanel& cars, MileTrackingPanel& mileTracking)
        : cars_(cars), mileTracking_(mileTracking)
    {}

    void postPendingEdits() override;
    void addCar() override;
    bool carEditing() const override;
    bool checkSchedule() override;
    bool checkExceptionDays(int& errorRow, bool focusFirst) override;
    void focusExceptionRow(int row) override;

private:
    CarSettingsPanel& cars_;
    MileTrackingPanel& mileTracking_;
};

}  // namespace kilvar
