#pragma once

#include <string>

namespace kilvar {

// What a logger operation was doing: the same result code means different things for a sector
// read, a sector write and the record operations built on them.
enum class DeviceOperation {
    readSector,    // readPageOnce, readPage, decodePage
    readRecords,   // readSettings, readCars, readExceptions
    writeSector,   // writePage
    writeRecords,  // writeRecords, writeSettings, writeCars, writeExceptions
    command,       // eraseBlock, eraseSettingsBlock, resetDevice, queryDevice
};

// The result code of one logger operation (see result:: in DeviceConnection.h), kept with the
// operation that gave it so that it can be told in words.
struct DeviceResult {
    int code = 0;
    DeviceOperation operation = DeviceOperation::command;

    bool ok() const { return code == 0; }
    // The logger sent its own error byte (1 to 255) after a sector write or block erase.
    bool isLoggerErrorByte() const { return code > 0 && code <= 255; }
    // The logger did not take or answer a command: most often it was unplugged.
    bool loggerStoppedAnswering() const;
};

// What happened, in the user's words, and what to do next; the logger's error byte where it sent
// one. One sentence or two, without a final line break.
std::string deviceResultText(DeviceResult result);

}  // namespace kilvar
