#pragma once

// The commands that need Qt (the printed report, the GPX and KML files) live in the module
// kilvar-tool-qt.so (tools/qt), which kilvar-tool loads only when one of them runs: every other
// command starts without Qt's libraries and the fifty more they bring (X11, fontconfig, ICU...).

#include "tools/Command.h"

namespace kilvar::tool {

// The module's commands, named by the entries of the command table (Command::inQtModule).
struct QtCommands {
    QtCommandRun report = nullptr;
    QtCommandRun exportMap = nullptr;  // export
};

// The module's file, and the one function it exports, which gives its commands.
inline constexpr const char* qtModuleFile = "kilvar-tool-qt.so";
inline constexpr const char* qtCommandsEntry = "kilvar_tool_qt_commands";
extern "C" [[gnu::visibility("default")]] const QtCommands* kilvar_tool_qt_commands();

// Loads the module and runs the command's entry in it. A module that is missing or cannot
// be loaded is reported on standard error with the command, the module's path and the loader's
// reason, and gives exitNoModule.
int runInQtModule(const Command& command, Arguments arguments);

}  // namespace kilvar::tool
