// kilvar-tool read-sector BLOCK PAGE SECTOR
// Reads one sector of the logger's flash (with the usual busy retries) and prints the result code
// and a hex dump of the 512 bytes.

#include "device/DeviceConnection.h"
#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/LoggerAccess.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace kilvar::tool {

namespace {

constexpr int bytesPerLine = 16;

void printDump(const Sector& data)
{
    for (int line = 0; line < sectorSize; line += bytesPerLine) {
        std::string hex;
        std::string text;
        for (int i = line; i < line + bytesPerLine; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02X", data[static_cast<std::size_t>(i)]);
            hex += byte;
            const unsigned char c = data[static_cast<std::size_t>(i)];
            text += c < 0x80 && std::isprint(c) ? static_cast<char>(c) : '.';
        }
        std::printf("%04X %s  %s\n", line, hex.c_str(), text.c_str());
    }
}

}  // namespace

int readSectorCommand(Arguments arguments)
{
    const std::optional<SectorArgument> address = parseSectorArgument(arguments);
    if (!address)
        return printUsage(*findCommand("read-sector"));

    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    if (!openLogger(connection))
        return exitNoLogger;
    Sector data{};
    const int code = connection.readPage(address->block, address->page, address->sector, data, readRetries);
    std::printf("Result: %d\n", code);
    printDump(data);
    return code < 0 ? deviceError({code, DeviceOperation::readSector}) : exitSuccess;
}

}  // namespace kilvar::tool
