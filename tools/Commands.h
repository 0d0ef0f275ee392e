#pragma once

#include "tools/Command.h"

namespace kilvar::tool {

// Each command lives in a file of its own, named after it.
int addressesCommand(Arguments arguments);
int configCommand(Arguments arguments);
int csvCommand(Arguments arguments);
int decodeCommand(Arguments arguments);
int helpCommand(Arguments arguments);
int infoCommand(Arguments arguments);
int markCommand(Arguments arguments);
int readSectorCommand(Arguments arguments);
int syncCommand(Arguments arguments);
int tripsCommand(Arguments arguments);

// The commands of the Qt module (tools/qt, tools/QtModule.h), given their entry of the table.
int exportCommand(const Command& command, Arguments arguments);
int reportCommand(const Command& command, Arguments arguments);

}  // namespace kilvar::tool
