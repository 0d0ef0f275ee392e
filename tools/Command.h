#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kilvar::tool {

// Exit codes shared by every command.
enum ExitCode : int {
    exitSuccess = 0,
    exitWriteFailed = 1,  // a file that could not be written
    exitNoLogger = 2,     // "Device not connected."
    exitDeviceError = 3,  // a device result code below 0
    exitDamagedFile = 4,  // a data file that cannot be read to its end
    exitNothingToPrint = 5,  // a report without trips: nothing written
    exitUsage = 64,
    exitNoModule = 69,  // the module of the commands that need Qt could not be loaded
    exitFileInUse = 75,  // another Kilvar program holds the data file; nothing was changed
    exitInterrupted = 130,
};

using Arguments = std::span<const std::string>;

struct Command;
struct QtCommands;  // tools/QtModule.h
using QtCommandRun = int (*)(const Command& command, Arguments arguments);

struct Command {
    const char* name;
    const char* usage;  // arguments after the command name
    int (*run)(Arguments arguments);  // null for a command of the Qt module
    QtCommandRun QtCommands::*inQtModule = nullptr;  // the module's entry for it
};

// The command table, one entry per file of this folder and of tools/qt; kept in main.cpp.
std::span<const Command> commands();
const Command* findCommand(std::string_view name);

// The command's usage on standard error; returns exitUsage.
int printUsage(const Command& command);

// Whether the data file argument of a command names a file to read; when not, says why on standard
// error ("is a folder, not a data file", "no such data file") for the command's prefix.
bool isDataFileArgument(std::string_view prefix, const std::filesystem::path& path);

}  // namespace kilvar::tool
