/*
 * Turns a logger result code, together with the operation that produced it, into one or two
 * sentences for the user, and decides whether the code means the logger stopped answering. The
 * same transport code is worded per operation: commandNotSent during writeRecords means there was
 * nothing to write or no room for it, not a lost link. deviceResultText tries the logger's own
 * error byte first, then the named codes, and otherwise quotes the raw number.
 */
#include "device/DeviceResult.h"

#include "device/DeviceConnection.h"

#include <cstdio>

namespace kilvar {

namespace {

// Advice appended to each transport failure worded below.
constexpr const char* checkCable = "check the USB cable, plug the logger in again and retry.";

bool reading(DeviceOperation operation)
{
    // Used only to choose the advice for an unknown code: a read is told to read again.
    return operation == DeviceOperation::readSector || operation == DeviceOperation::readRecords;
}

std::string hexByte(int value)
{
    char text[8];
    // Two uppercase hex digits: 7 gives "0x07" and 200 gives "0xC8".
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

std::string commandNotSentText(DeviceOperation operation)
{
    // Only writeRecords gets its own meaning here; every other operation that did not get its
    // command out gets the cable advice.
    switch (operation) {
    case DeviceOperation::readRecords:
        return std::string("A sector of the logger's records could not be read: ") + checkCable;
    case DeviceOperation::writeRecords:
        return "There was nothing to write, or the place to write it lies outside the logger's memory. "
               "Nothing was written.";
    default:
        return std::string("The logger did not take the command: ") + checkCable;
    }
}

std::string replyNotReceivedText(DeviceOperation operation)
{
    // For both write operations this stage is where the data is handed over, so the text speaks of
    // the data not being taken rather than of a missing answer.
    if (operation == DeviceOperation::writeSector || operation == DeviceOperation::writeRecords)
        return std::string("The logger did not take the data to write: ") + checkCable;
    return std::string("The logger's answer did not arrive: ") + checkCable;
}

std::string dataNotReceivedText(DeviceOperation operation)
{
    if (operation == DeviceOperation::writeRecords)
        return std::string("A sector could not be written to the logger: ") + checkCable;
    if (operation == DeviceOperation::writeSector)
        return std::string("The logger's answer to the write did not arrive: ") + checkCable;
    return std::string("The data of the sector did not arrive whole: ") + checkCable;
}

}  // namespace

bool DeviceResult::loggerStoppedAnswering() const
{
    // commandNotSent counts as a dropped logger except during writeRecords, where it stands for
    // empty data or a place outside memory, as commandNotSentText words it.
    switch (code) {
    case result::notConnected:
    case result::replyNotReceived:
    case result::dataNotReceived:
        return true;
    case result::commandNotSent:
        return operation != DeviceOperation::writeRecords;
    default:
        return false;
    }
}

std::string deviceResultText(DeviceResult result)
{
    // Any code from 1 to 255 is taken as the logger's own error byte before the named codes are
    // tried.
    if (result.isLoggerErrorByte())
        return "The logger reported error " + hexByte(result.code) +
               " and did not finish the write or erase: try again; if the error stays, the logger's "
               "memory may be worn and the logger needs service.";
    switch (result.code) {
    case result::success:
        return "The logger did what was asked.";
    case result::commandNotSent:
        return commandNotSentText(result.operation);
    case result::replyNotReceived:
        return replyNotReceivedText(result.operation);
    case result::dataNotReceived:
        return dataNotReceivedText(result.operation);
    case result::sectorFlagged:
        return "The logger marked the sector as bad; its data may be incomplete.";
    case result::dataNotGood:
        return "The logger could not read the sector's data from its memory: try again; if it stays, "
               "the logger needs service.";
    case result::busy:
        return "The logger stayed busy and did not answer: wait a moment and try again.";
    case result::notConnected:
        return "The logger is not connected: plug it in and try again.";
    case result::dataTooLong:
        return "The data is longer than a sector of 512 bytes; nothing was written.";
    default:
        // A code of 300 during a command gives "The logger gave an unknown result (300): try
        // again."
        return "The logger gave an unknown result (" + std::to_string(result.code) + ")" +
               (reading(result.operation) ? ": try reading again." : ": try again.");
    }
}

}  // namespace kilvar
