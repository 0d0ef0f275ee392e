/*
 * Plays the logger's side of each exchange. receiveCommand turns a 64-byte command block into a
 * reply block and, for a sector read, a 512-byte data phase, which the caller drains reply first
 * through outgoing and takeOutgoing. A sector write takes two steps: the command block records the
 * address, and receiveWriteData brings the data and makes the reply. The flash image and fault
 * list belong to the caller, and every fault check goes through faults_.fire.
 */
#include "sim/logger/LoggerFirmware.h"

#include "common/Bytes.h"

#include <algorithm>
#include <cstring>

namespace kilvar::sim {

namespace {

constexpr std::uint8_t statusDone = 0x20;
constexpr std::uint8_t statusFlagged = 0x40;
constexpr std::uint8_t statusError = 'E';
constexpr std::uint8_t statusUnknown = '?';
constexpr std::uint8_t busyByte = 0xFE;
constexpr std::uint8_t dataGood = 0xFF;
constexpr std::uint8_t dataBad = 0x00;
constexpr std::uint8_t errorAddress = 0x02;
constexpr std::uint8_t errorFlash = 0x03;
constexpr char identity[] = "KILVAR LOGGER SIMULATOR 1.0";

// Bytes 1 and 2 hold the block, low byte first; byte 3 holds the page and byte 4 the sector.
SectorAddress addressOf(std::span<const std::uint8_t, commandBlockSize> command)
{
    return {getLittleEndian16(command, 1), command[3], command[4]};
}

}  // namespace

void LoggerFirmware::powerUp()
{
    replyPending_ = false;
    dataPending_ = false;
    writeAddress_.reset();
}

LoggerFirmware::Outgoing LoggerFirmware::outgoing() const
{
    if (replyPending_)
        return Outgoing::reply;
    return dataPending_ ? Outgoing::sectorData : Outgoing::nothing;
}

std::span<const std::uint8_t> LoggerFirmware::takeOutgoing()
{
    if (replyPending_) {
        replyPending_ = false;
        return reply_;
    }
    if (dataPending_) {
        dataPending_ = false;
        return data_;
    }
    return {};
}

void LoggerFirmware::receiveCommand(std::span<const std::uint8_t, commandBlockSize> command)
{
    // Clearing first drops any reply, data phase or write left from an earlier exchange.
    // startReply then prepares a reply that echoes the opcode with statusDone, which the cases
    // below amend or, for a write, hold back.
    powerUp();
    startReply(command[0]);
    switch (command[0]) {
    case opcode::readSector:
        readSector(addressOf(command));
        break;
    case opcode::writeSector:
        // The reply waits for the data phase.
        replyPending_ = false;
        writeAddress_ = addressOf(command);
        break;
    case opcode::eraseBlock:
        eraseBlock(getLittleEndian16(command, 1));
        break;
    case opcode::query:
        answerQuery();
        break;
    case opcode::reset:
        break;
    default:
        reply_[1] = statusUnknown;
        break;
    }
}

void LoggerFirmware::receiveWriteData(std::span<const std::uint8_t> data)
{
    // The address is taken and cleared before the size check, so a data phase of the wrong size
    // drops the write command too and leaves no reply.
    const std::optional<SectorAddress> address = writeAddress_;
    writeAddress_.reset();
    if (!address || data.size() != flashSectorSize)
        return;
    startReply(opcode::writeSector);
    writeSector(*address, data.first<flashSectorSize>());
}

void LoggerFirmware::startReply(std::uint8_t command)
{
    reply_.fill(0);
    reply_[0] = command;
    reply_[1] = statusDone;
    replyPending_ = true;
}

void LoggerFirmware::fail(std::uint8_t code)
{
    reply_[1] = statusError;
    reply_[2] = code;
}

void LoggerFirmware::readSector(SectorAddress address)
{
    // A busy sector answers with busyByte in byte 2, keeps statusDone and sets up no data phase.
    if (faults_.fire(FaultKind::busy, address)) {
        reply_[2] = busyByte;
        return;
    }
    if (!isInFlash(address) || !flash_.read(address, data_)) {
        // Nothing sensible to send: the logger flags the sector and sends erased bytes.
        data_.fill(erasedByte);
        reply_[1] = statusFlagged;
    } else if (faults_.fire(FaultKind::flagged, address)) {
        reply_[1] = statusFlagged;
    }
    // Bytes 4 and 5 give the data length, 512, and byte 6 says whether the data is good.
    putLittleEndian16(reply_, 4, flashSectorSize);
    reply_[6] = faults_.fire(FaultKind::badData, address) ? dataBad : dataGood;
    dataPending_ = true;
}

void LoggerFirmware::writeSector(SectorAddress address, std::span<const std::uint8_t, flashSectorSize> data)
{
    if (!isInFlash(address))
        return fail(errorAddress);
    if (const auto fault = faults_.fire(FaultKind::writeFails, address))
        return fail(fault->code);
    if (!flash_.write(address, data))
        fail(errorFlash);
}

void LoggerFirmware::eraseBlock(std::uint16_t block)
{
    if (block >= flashBlocks)
        return fail(errorAddress);
    // Erase faults are matched against the first sector of the block.
    if (const auto fault = faults_.fire(FaultKind::eraseFails, SectorAddress{block, 0, 0}))
        return fail(fault->code);
    if (!flash_.erase(block))
        fail(errorFlash);
}

void LoggerFirmware::answerQuery()
{
    // The identity goes at byte 8 without its terminating zero, and the rest of the reply, zeroed
    // by startReply, stays zero.
    std::memcpy(reply_.data() + 8, identity, sizeof identity - 1);
}

}  // namespace kilvar::sim
