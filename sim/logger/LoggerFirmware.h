#pragma once

#include "sim/logger/FaultScript.h"
#include "sim/logger/FlashImage.h"

#include <array>
#include <cstdint>
#include <span>

namespace kilvar::sim {

inline constexpr std::size_t commandBlockSize = 64;

namespace opcode {
inline constexpr std::uint8_t readSector = 0x30;
inline constexpr std::uint8_t writeSector = 0x35;
inline constexpr std::uint8_t eraseBlock = 0x27;
inline constexpr std::uint8_t reset = 0xF0;
inline constexpr std::uint8_t query = 0x80;
}  // namespace opcode

// The logger's side of the command set: takes command blocks and data phases from the host and
// prepares the reply block and the data phase it answers with. A new command block always starts
// over, so a host that gave up on an exchange half-way is back in step with the next command.
class LoggerFirmware {
public:
    LoggerFirmware(FlashImage& flash, FaultList& faults) : flash_(flash), faults_(faults) {}

    enum class Outgoing { nothing, reply, sectorData };

    // A logger plugged in again starts with nothing pending.
    void powerUp();

    bool expectsWriteData() const { return writeAddress_.has_value(); }
    Outgoing outgoing() const;

    void receiveCommand(std::span<const std::uint8_t, commandBlockSize> command);
    // The data phase of a sector write; a partial one is dropped with its command.
    void receiveWriteData(std::span<const std::uint8_t> data);

    // The next block the logger sends (reply, then sector data), consumed by the call.
    std::span<const std::uint8_t> takeOutgoing();

private:
    using Block = std::array<std::uint8_t, commandBlockSize>;

    void startReply(std::uint8_t command);
    void readSector(SectorAddress address);
    void writeSector(SectorAddress address, std::span<const std::uint8_t, flashSectorSize> data);
    void eraseBlock(std::uint16_t block);
    void answerQuery();
    void fail(std::uint8_t code);

    FlashImage& flash_;
    FaultList& faults_;
    Block reply_{};
    std::array<std::uint8_t, flashSectorSize> data_{};
    bool replyPending_ = false;
    bool dataPending_ = false;
    std::optional<SectorAddress> writeAddress_;
};

}  // namespace kilvar::sim
