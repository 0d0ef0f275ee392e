/*
 * Dispatches kilvar-tool's command line. The first argument names an entry in the static command
 * table, and the rest become that command's arguments. The entry's run function handles them, or,
 * when run is null, runInQtModule does with the entry itself. A missing or unknown command name
 * prints the help listing and exits with exitUsage.
 */
#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/QtModule.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace kilvar::tool {

std::span<const Command> commands()
{
    // The table is built on the first call, and the span points into a static array. So the
    // pointers that findCommand hands out stay valid until the program ends. Alphabetical order
    // only shapes the help listing; the lookup does not depend on it.
    static const std::array table{
        // One line per command; keep them in alphabetical order. Those with a QtCommands entry
        // run in the Qt module.
        Command{"addresses", "FILE [--geocode-host [https://]HOST[:PORT]]", addressesCommand},
        Command{"config", "export FILE | import FILE", configCommand},
        Command{"csv",
                "DATAFILE [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--work|--personal] [--comments FILE] "
                "[--time-zone INDEX] --out FILE",
                csvCommand},
        Command{"decode", "BLOCK PAGE SECTOR", decodeCommand},
        Command{"export",
                "DATAFILE --format gpx|kml [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--work|--personal] "
                "[--comments FILE] [--time-zone INDEX] --out FILE",
                nullptr, &QtCommands::exportMap},
        Command{"help", "", helpCommand},
        Command{"info", "", infoCommand},
        Command{"mark",
                "DATAFILE TRIP... [--work | --personal] [--car N]\n"
                "         (TRIP: a trip's number as the program shows it; --car 0 to 255)",
                markCommand},
        Command{"read-sector", "BLOCK PAGE SECTOR", readSectorCommand},
        Command{"report",
                "DATAFILE [--summary] [--detail] [--work] [--personal] [--ascending] [--km] [--estimate]\n"
                "         [--business-start DATE] [--from DATE] [--to DATE] [--time-zone INDEX]\n"
                "         [--odometer CAR=END ...] (--pdf FILE | --text)\n"
                "         (dates as YYYY-MM-DD; the time zone entry 0 is -12 hours, 24 is +12,\n"
                "         4 the default -8; END a whole reading of at most 9 digits)",
                nullptr, &QtCommands::report},
        Command{"sync", "[--data-file PATH] [--full]", syncCommand},
        Command{"trips", "FILE  (times as stored: logger time, UTC)", tripsCommand},
    };
    return table;
}

const Command* findCommand(std::string_view name)
{
    // A linear scan comparing whole names, so a prefix such as "rep" matches nothing and gives
    // null.
    for (const Command& command : commands())
        if (name == command.name)
            return &command;
    return nullptr;
}

int helpCommand(Arguments)
{
    // Help goes to stderr and returns exitUsage even when asked for by name, because the "help"
    // entry runs this same function.
    std::fprintf(stderr, "usage: kilvar-tool COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const Command& command : commands())
        std::fprintf(stderr, "  %s %s\n", command.name, command.usage);
    return exitUsage;
}

}  // namespace kilvar::tool

int main(int argc, char** argv)
{
    using namespace kilvar::tool;
    if (argc < 2)
        return helpCommand({});
    // Skips the program name and the command name, so with argc 2 the command gets an empty list.
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    const Command* command = findCommand(argv[1]);
    if (!command)
        return helpCommand({});
    // Entries with a null run, such as export and report, carry a QtCommands member instead and
    // are handed to the Qt module.
    return command->run ? command->run(arguments) : runInQtModule(*command, arguments);
}
