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

// The configuration of a file, or every fault found in it: a missing, unknown, repeated or
// malformed section or key, and what the car editor would not let a user type (an empty make, model
// or mileage, a make with "_", a field too long, a mileage that is not a number of up to seven
// digits, a car number that is not one from 1 to 255 in decimal or that another car has, a
// description of more than 24 characters) or the logger could not store (a character outside
// Windows-1252, a control character). Makes and models are taken in capitals, as the car editor
// takes them. The save's own checks (checkConfiguration) are not run here.
struct ConfigurationFromIni {
    std::optional<Configuration> configuration;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;  // what the logger will keep other than written
    // Set instead of errors for a file that is no configuration at all, saying why without showing
    // its content: "it is not text", ...
    std::string notConfiguration;
};
ConfigurationFromIni configurationFromIni(const IniFile& ini);

// A file's bytes as above: text without control characters (UTF-8, or else Windows-1252), each
// section and key written once, and at least one section of a configuration.
ConfigurationFromIni configurationFromFileText(std::string_view bytes);

}  // namespace kilvar
