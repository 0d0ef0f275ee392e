#pragma once

#include "device/Configuration.h"

namespace kilvar {

class ConfigurationEditors;
struct DeviceContext;
struct MainState;

enum class SaveOutcome {
    Refused,         // a check failed or the user declined; the logger was not touched
    SettingsFailed,  // block 0 was erased and the settings record could not be written
    PartlySaved,     // the settings are on the logger, the cars or the exception days are not
    Saved,
};

// "Save Configuration to Device": checks the editors' values, erases block 0 of the logger and
// writes the settings, the cars (the current one first) and the exception days.
SaveOutcome saveConfigurationToDevice(DeviceContext& context, ConfigurationEditors& editors);

// What the editors hold, as the save writes it.
Configuration configurationOf(const MainState& state);

}  // namespace kilvar
