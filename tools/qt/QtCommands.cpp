// The entry of the module kilvar-tool-qt.so: the commands that need Qt.

#include "tools/Commands.h"
#include "tools/QtModule.h"

namespace kilvar::tool {

extern "C" const QtCommands* kilvar_tool_qt_commands()
{
    static constexpr QtCommands commands{.report = reportCommand, .exportMap = exportCommand};
    return &commands;
}

}  // namespace kilvar::tool
