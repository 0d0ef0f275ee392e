#pragma once

#include <string>
#include <string_view>

namespace kilvar {

// The version text of the window title: major number, build date as yymmdd, build number
// ("1.0.0.7" built "Feb 15 2014" gives "1.140215.7"). The build number, the fourth part of the file
// version, is also returned in buildNumber. Missing parts are empty.
std::string buildVersionText(std::string_view fileVersion, std::string_view buildDate,
                             std::string& buildNumber);

// The date the program was built, as the compiler stamps it ("Feb 15 2014").
std::string_view programBuildDate();

}  // namespace kilvar
