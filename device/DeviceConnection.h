#pragma once

#include "common/Waiter.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct usb_device;
struct usb_dev_handle;

namespace kilvar {

struct BasicSettings;
struct Car;
struct ExceptionInterval;

// Result codes of every logger operation. 1 to 255 are the logger's own error byte after a sector
// write or block erase.
namespace result {
inline constexpr int success = 0;
inline constexpr int commandNotSent = -1;  // command block not accepted whole; writeRecords: nothing to write
inline constexpr int replyNotReceived = -2;  // write sector: data phase not accepted whole
inline constexpr int dataNotReceived = -3;  // write sector: reply not received; writeRecords: a sector failed
inline constexpr int sectorFlagged = -4;    // the logger flagged the sector with "@"
inline constexpr int dataNotGood = -5;      // the sector's data-good byte was not 0xFF
inline constexpr int busy = -6;             // still busy after the retries
inline constexpr int notConnected = -10;
inline constexpr int dataTooLong = -11;
}  // namespace result

inline constexpr int sectorSize = 512;
inline constexpr int sectorsPerPage = 4;
inline constexpr int pagesPerBlock = 64;
inline constexpr int blockCount = 2048;
inline constexpr int readRetries = 10;  // every caller of readPage passes this

using Sector = std::array<std::uint8_t, sectorSize>;

// A sector of the flash. Sectors follow each other within a page, pages within a block; the block
// may run one past the last, which is where a walk over the memory ends.
struct FlashAddress {
    std::uint32_t block = 0;
    std::uint8_t page = 0;
    std::uint8_t sector = 0;

    void advance()
    {
        if (++sector < sectorsPerPage)
            return;
        sector = 0;
        if (++page < pagesPerBlock)
            return;
        page = 0;
        ++block;
    }
    bool insideMemory() const { return block < blockCount; }
    friend bool operator==(const FlashAddress&, const FlashAddress&) = default;
};

// The one link to the logger: finds it on the USB bus by vendor and product identifier, opens and
// claims it, and exchanges 64-byte command and reply blocks on the bulk endpoints. Operations run
// on the calling thread, return a result code and never throw. No lock: callers keep exchanges
// from overlapping.
class DeviceConnection {
public:
    static constexpr int vendorKilvar = 0x10B6;
    static constexpr int productLogger = 0x0600;
    static constexpr int stateClosed = -10;
    static constexpr int stateOpen = -9;

    DeviceConnection(int vendorId, int productId, Waiter& waiter = realWaiter());
    ~DeviceConnection();
    DeviceConnection(const DeviceConnection&) = delete;
    DeviceConnection& operator=(const DeviceConnection&) = delete;

    bool open();
    void close();
    bool reconnect();
    bool isOpen() const;
    int state() const { return state_; }
    // How many times the connection was opened: a logger read on an earlier opening may have been
    // unplugged and another plugged in since.
    std::uint64_t openCount() const { return openCount_; }

    int readPageOnce(std::uint16_t block, std::uint8_t page, std::uint8_t sector, Sector& buffer);
    int readPage(std::uint16_t block, std::uint8_t page, std::uint8_t sector, Sector& buffer, int retries);
    int writePage(std::uint16_t block, std::uint8_t page, std::uint8_t sector,
                  std::span<const std::uint8_t> data);
    int eraseBlock(std::uint16_t block);
    int eraseSettingsBlock();
    int resetDevice();
    int queryDevice(std::array<std::uint8_t, 64>& reply);
    int writeRecords(const std::vector<std::span<const std::uint8_t>>& records, std::uint16_t recordLength,
                     std::uint16_t startBlock, std::uint8_t startPage, std::uint8_t startSector);

    // Records kept in block 0.
    int readSettings(BasicSettings& settings);
    int writeSettings(const BasicSettings& settings);
    int readCars(std::vector<Car>& cars);
    int writeCars(const std::vector<Car>& cars);
    int readExceptions(std::vector<ExceptionInterval>& exceptions);
    int writeExceptions(const std::vector<ExceptionInterval>& exceptions);

private:
    int writeSectorAt(const FlashAddress& address, const Sector& data);

    int state_ = stateClosed;
    std::uint64_t openCount_ = 0;
    int vendorId_;
    int productId_;
    struct usb_device* device_ = nullptr;
    usb_dev_handle* handle_ = nullptr;
    Waiter& waiter_;
};

}  // namespace kilvar
