#pragma once

#include "device/Configuration.h"

namespace kilvar {

class ConfigurationEditors;
struct DeviceContext;
struct MainState;

enum class SaveOutcome {
    Refused,         // a check failed or the user declined; the logger was not touched
    SettingsFailed,  // the settings record is not on the logger as saved
    PartlySaved,     // the settings are on the logger, the cars or the exception days are not
    Saved,
};

// "Save Configuration to Device": checks the editors' values, keeps what the save writes in its
// pending save, erases block 0 of the logger and writes the settings, the cars (the current one
// first) and the exception days.
SaveOutcome saveConfigurationToDevice(DeviceContext& context, ConfigurationEditors& editors);

// The writes of a save, with its messages: "Settings were saved to device." or what failed and
// what the logger holds now. `before` is the settings record the logger held.
SaveOutcome writeConfigurationToLogger(DeviceContext& context, const DeviceConfiguration& configuration,
                                       const BasicSettings& before);

// What the editors hold, as the save writes it.
Configuration configurationOf(const MainState& state);

}  // namespace kilvar
