#pragma once

#include <string>

namespace kilvar {

// "#,##0.000000" in the invariant form: -122.084 gives "-122.084000".
std::string formatCoordinate(double value);
// The same text appended to out, for the map links and grid cells made by the thousand.
void appendCoordinate(std::string& out, double value);

}  // namespace kilvar
