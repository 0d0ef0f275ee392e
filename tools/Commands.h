#pragma once

#include "tools/Command.h"

namespace kilvar::tool {

// Each command lives in a file of its own, named after it.
int addressesCommand(Arguments arguments);
int configCommand(Arguments arguments);
int csvCommand(Arguments arguments);
int decodeCommand(Arguments arguments);
int exportCommand(Arguments arguments);
int helpCommand(Arguments arguments);
int infoCommand(Arguments arguments);
int readSectorCommand(Arguments arguments);
int reportCommand(Arguments arguments);
int syncCommand(Arguments arguments);
int tripsCommand(Arguments arguments);

}  // namespace kilvar::tool
