#pragma once

#include "common/IniFile.h"
#include "device/Configuration.h"

#include <optional>
#include <string>
#include <vector>

namespace kilvar {

// A logger's configuration as an INI file that a person can read and edit (kilvar-tool config):
//
//   [Logger]           TimeZone=-8 (hours from UTC), DontLogPersonalMiles=0 or 1
//   [WorkSchedule]     Monday=on 09:00-17:00 ... Sunday=off 08:00-17:00 (local time, 24 hours)
//   [Car1], [Car2] ... Id, Make, Model, VIN, Mileage, Unit=Miles or Km; the logger's order, the
//                      current car first
//   [ExceptionDay1] .. Start, End (local, "12/24/2013 8:00:00 AM"), Description
IniFile configurationToIni(const Configuration& configuration);

// The configuration of a file, or every fault found in it: a missing, unknown or malformed key and
// what the car editor would not let a user type (an empty make, model or mileage, a make with "_",
// a field too long, a mileage that is not a number of up to seven digits, a description of more
// than 24 characters). The save's own checks (checkConfiguration) are not run here.
struct ConfigurationFromIni {
    std::optional<Configuration> configuration;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;  // descriptions the logger will not keep
};
ConfigurationFromIni configurationFromIni(const IniFile& ini);

}  // namespace kilvar
