#pragma once

#include <string>

namespace kilvar {

// The program's four-part file version, from the project version ("1.0.0.1").
std::string fileVersionText();

}  // namespace kilvar
