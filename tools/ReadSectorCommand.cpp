// kilvar-tool read-sector BLOCK PAGE SECTOR
// Reads one sector of the logger's flash (with the usual busy retries) and prints the result code
// and a hex dump of the 512 bytes.

#include "common/NumberText.h"
#include "common/Waiter.h"
#include "device/DeviceConnection.h"
#include "tools/Command.h"
#include "tools/Commands.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace kilvar::tool {

namespace {

constexpr int bytesPerLine = 16;

std::optional<int> numberInRange(const std::string& text, int limit)
{
    const std::optional<std::int64_t> value = parseWholeNumber(text);
    if (!value || *value < 0 || *value >= limit)
        return std::nullopt;
    return static_cast<int>(*value);
}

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
    const Command& command = *findCommand("read-sector");
    if (arguments.size() != 3)
        return printUsage(command);
    const std::optional<int> block = numberInRange(arguments[0], blockCount);
    const std::optional<int> page = numberInRange(arguments[1], pagesPerBlock);
    const std::optional<int> sector = numberInRange(arguments[2], sectorsPerPage);
    if (!block || !page || !sector)
        return printUsage(command);

    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger,
                                realWaiter());
    if (!connection.open()) {
        std::fprintf(stderr, "Device not connected.\n");
        return exitNoLogger;
    }
    Sector data{};
    const int code = connection.readPage(static_cast<std::uint16_t>(*block), static_cast<std::uint8_t>(*page),
                                         static_cast<std::uint8_t>(*sector), data, readRetries);
    std::printf("Result: %d\n", code);
    printDump(data);
    if (code < 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "Device error %d\n", code);
        return exitDeviceError;
    }
    return exitSuccess;
}

}  // namespace kilvar::tool
