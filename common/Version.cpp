/*
 * Returns the KILVAR_FILE_VERSION macro, which the build must define as a string.
 */
#include "common/Version.h"

namespace kilvar {

std::string fileVersionText()
{
    return KILVAR_FILE_VERSION;
}

}  // namespace kilvar
