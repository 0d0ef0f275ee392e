/*
 * Drives the logger over libusb's bulk endpoints, one 64-byte command block at a time. Reads and
 * writes may add a 512-byte sector phase, and each exchange is answered by a 64-byte reply. open
 * scans the bus, claims the interface and pauses before use. Each operation returns a result code
 * and checks isOpen first, so calls made after close fail with notConnected. writeRecords packs
 * fixed-length records into sectors and writes them one after another through writeSectorAt,
 * moving the FlashAddress forward each time. Pauses go through the injected Waiter.
 */
#include "device/DeviceConnection.h"

#include "common/Bytes.h"

#include <usb.h>

#include <algorithm>

namespace kilvar {

namespace {

constexpr int endpointOut = 0x01;
constexpr int endpointIn = 0x82;
constexpr int transferTimeoutMs = 2000;
constexpr int blockSize = 64;
constexpr int configuration = 1;
constexpr int interfaceNumber = 0;

constexpr std::uint8_t opcodeRead = 0x30;
constexpr std::uint8_t opcodeWrite = 0x35;
constexpr std::uint8_t opcodeErase = 0x27;
constexpr std::uint8_t opcodeReset = 0xF0;
constexpr std::uint8_t opcodeQuery = 0x80;

constexpr std::uint8_t statusDone = 0x20;
constexpr std::uint8_t statusFlagged = 0x40;
constexpr std::uint8_t replyBusy = 0xFE;
constexpr std::uint8_t dataGood = 0xFF;

// The first pause follows every successful open before any command is sent. The second separates
// retries of a read that answered busy.
constexpr auto pauseAfterOpen = std::chrono::milliseconds(1000);
constexpr auto pauseWhileBusy = std::chrono::milliseconds(100);

using Block = std::array<std::uint8_t, blockSize>;

// Command layout: opcode at byte 0, block as little-endian 16 bits at bytes 1–2, page at 3 and
// sector at 4. The remaining bytes are zero unless the caller sets them.
Block commandBlock(std::uint8_t opcode, std::uint16_t block = 0, std::uint8_t page = 0,
                   std::uint8_t sector = 0)
{
    Block command{};
    command[0] = opcode;
    putLittleEndian16(command, 1, block);
    command[3] = page;
    command[4] = sector;
    return command;
}

// A transfer counts only when libusb reports every byte moved within the timeout. A short transfer
// and an error are treated alike.
bool sendAll(usb_dev_handle* handle, std::span<const std::uint8_t> bytes)
{
    const int size = static_cast<int>(bytes.size());
    return usb_bulk_write(handle, endpointOut, reinterpret_cast<const char*>(bytes.data()), size,
                          transferTimeoutMs) == size;
}

bool receiveAll(usb_dev_handle* handle, std::span<std::uint8_t> bytes)
{
    const int size = static_cast<int>(bytes.size());
    return usb_bulk_read(handle, endpointIn, reinterpret_cast<char*>(bytes.data()), size,
                         transferTimeoutMs) == size;
}

// A write or an erase: 0 when the logger answers done; otherwise its error byte, where 0 counts
// as success too.
int completionCode(const Block& reply)
{
    return reply[1] == statusDone ? result::success : reply[2];
}

struct usb_device* findDevice(int vendorId, int productId)
{
    // The descriptor fields are 16-bit, so the identifiers are narrowed before comparing. The
    // first matching device on any bus is the one returned.
    const auto vendor = static_cast<std::uint16_t>(vendorId);
    const auto product = static_cast<std::uint16_t>(productId);
    for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
        for (struct usb_device* device = bus->devices; device != nullptr; device = device->next)
            if (device->descriptor.idVendor == vendor && device->descriptor.idProduct == product)
                return device;
    return nullptr;
}

}  // namespace

DeviceConnection::DeviceConnection(int vendorId, int productId, Waiter& waiter)
    : vendorId_(vendorId), productId_(productId), waiter_(waiter)
{}

DeviceConnection::~DeviceConnection()
{
    close();
}

bool DeviceConnection::open()
{
    if (isOpen())
        return true;
    // The busses and devices are scanned again on each open, so a logger plugged in after an
    // earlier open can be found.
    usb_init();
    usb_find_busses();
    usb_find_devices();

    struct usb_device* match = findDevice(vendorId_, productId_);
    handle_ = match != nullptr ? usb_open(match) : nullptr;
    if (handle_ == nullptr) {
        state_ = stateClosed;
        return false;
    }
    device_ = usb_device(handle_);
    // If any claim step fails, the handle is closed and the fields are reset, so a failed open
    // leaves the object in its closed state.
    if (device_ == nullptr || usb_set_configuration(handle_, configuration) < 0 ||
        usb_claim_interface(handle_, interfaceNumber) < 0) {
        usb_close(handle_);
        device_ = nullptr;
        handle_ = nullptr;
        state_ = stateClosed;
        return false;
    }
    state_ = stateOpen;
    // openCount_ counts only successful openings, including each one made by reconnect.
    ++openCount_;
    waiter_.wait(pauseAfterOpen);
    return true;
}

void DeviceConnection::close()
{
    // The interface is released only if it was claimed. The fields are cleared either way, so
    // close can be called again on a closed connection.
    if (isOpen()) {
        usb_release_interface(handle_, interfaceNumber);
        usb_close(handle_);
    }
    device_ = nullptr;
    handle_ = nullptr;
    state_ = stateClosed;
}

bool DeviceConnection::reconnect()
{
    // Reopening scans the bus again, so this may reach a different logger with the same
    // identifiers.
    close();
    return open();
}

bool DeviceConnection::isOpen() const
{
    return state_ == stateOpen && handle_ != nullptr;
}

int DeviceConnection::readPageOnce(std::uint16_t block, std::uint8_t page, std::uint8_t sector,
                                   Sector& buffer)
{
    if (!isOpen())
        return result::notConnected;
    Block command = commandBlock(opcodeRead, block, page, sector);
    command[5] = 0x00;
    command[6] = 0x02;
    if (!sendAll(handle_, command))
        return result::commandNotSent;
    Block reply{};
    if (!receiveAll(handle_, reply))
        return result::replyNotReceived;
    // A data phase is read when the reply announces a full sector or flags it. A flagged sector's
    // data is still drained before sectorFlagged is returned, so the next reply is not confused
    // with leftover data.
    if (getLittleEndian16(reply, 4) == sectorSize || reply[1] == statusFlagged) {
        if (!receiveAll(handle_, buffer))
            return result::dataNotReceived;
        if (reply[1] == statusFlagged)
            return result::sectorFlagged;
        if (reply[6] != dataGood)
            return result::dataNotGood;
    }
    // Busy is judged only from byte 2 of the reply, after any data phase.
    return reply[2] == replyBusy ? result::busy : result::success;
}

int DeviceConnection::readPage(std::uint16_t block, std::uint8_t page, std::uint8_t sector, Sector& buffer,
                               int retries)
{
    int code = readPageOnce(block, page, sector, buffer);
    // Only busy is retried. Example: with retries = 10 there are at most 11 attempts and 10 pauses
    // of 100 ms. Any other code, or busy on the last attempt, is returned unchanged.
    for (int repeats = 0; code == result::busy && repeats < retries; ++repeats) {
        waiter_.wait(pauseWhileBusy);
        code = readPageOnce(block, page, sector, buffer);
    }
    return code;
}

int DeviceConnection::writePage(std::uint16_t block, std::uint8_t page, std::uint8_t sector,
                                std::span<const std::uint8_t> data)
{
    if (!isOpen())
        return result::notConnected;
    if (data.size() > sectorSize)
        return result::dataTooLong;
    // Shorter data is padded with zeros to a full sector, because the data phase always sends
    // sectorSize bytes.
    Sector payload{};
    std::copy(data.begin(), data.end(), payload.begin());
    if (!sendAll(handle_, commandBlock(opcodeWrite, block, page, sector)))
        return result::commandNotSent;
    if (!sendAll(handle_, payload))
        return result::replyNotReceived;
    Block reply{};
    if (!receiveAll(handle_, reply))
        return result::dataNotReceived;
    return completionCode(reply);
}

int DeviceConnection::eraseBlock(std::uint16_t block)
{
    if (!isOpen())
        return result::notConnected;
    if (!sendAll(handle_, commandBlock(opcodeErase, block)))
        return result::commandNotSent;
    Block reply{};
    if (!receiveAll(handle_, reply))
        return result::replyNotReceived;
    return completionCode(reply);
}

int DeviceConnection::eraseSettingsBlock()
{
    if (!isOpen())
        return result::notConnected;
    return eraseBlock(0);
}

int DeviceConnection::resetDevice()
{
    if (!isOpen())
        return result::notConnected;
    // The reset reply's content is not examined: any full 64-byte reply counts as success.
    if (!sendAll(handle_, commandBlock(opcodeReset)))
        return result::commandNotSent;
    Block reply{};
    if (!receiveAll(handle_, reply))
        return result::replyNotReceived;
    return result::success;
}

int DeviceConnection::queryDevice(std::array<std::uint8_t, 64>& reply)
{
    // Checked like every other command: a closed connection has no handle to give libusb.
    if (!isOpen())
        return result::notConnected;
    if (!sendAll(handle_, commandBlock(opcodeQuery)))
        return result::commandNotSent;
    if (!receiveAll(handle_, reply))
        return result::replyNotReceived;
    return result::success;
}

int DeviceConnection::writeSectorAt(const FlashAddress& address, const Sector& data)
{
    return writePage(static_cast<std::uint16_t>(address.block), address.page, address.sector, data);
}

int DeviceConnection::writeRecords(const std::vector<std::span<const std::uint8_t>>& records,
                                   std::uint16_t recordLength, std::uint16_t startBlock,
                                   std::uint8_t startPage, std::uint8_t startSector)
{
    if (!isOpen())
        return result::notConnected;
    // Empty input, a start outside the memory or a zero record length all give commandNotSent
    // before anything is written.
    if (records.empty() || startPage >= pagesPerBlock || startBlock >= blockCount || recordLength == 0)
        return result::commandNotSent;

    // Records are packed side by side. Example: recordLength 100 gives 5 per sector, using 500
    // bytes and leaving 12 zero bytes. Seven records then fill one sector plus two slots of the
    // next. A record longer than a sector gets one sector of its own.
    const std::size_t perSector = std::max<std::size_t>(1, sectorSize / recordLength);
    FlashAddress address{startBlock, startPage, startSector};
    Sector buffer{};
    std::size_t slot = 0;

    for (const std::span<const std::uint8_t> record : records) {
        const std::size_t offset = slot * recordLength;
        // A record shorter than recordLength leaves the rest of its slot zero. A longer one is cut
        // to its slot.
        const std::size_t length = std::min<std::size_t>({recordLength, record.size(), sectorSize - offset});
        std::copy_n(record.begin(), length, buffer.begin() + static_cast<std::ptrdiff_t>(offset));
        if (++slot < perSector)
            continue;
        // Any sector failure is reported as dataNotReceived, whatever writePage returned. The
        // sectors already written stay written.
        if (writeSectorAt(address, buffer) != result::success)
            return result::dataNotReceived;
        buffer.fill(0);
        slot = 0;
        address.advance();
    }
    // Flushes a partly filled last sector, whose unused slots are still zero from the fill.
    if (slot > 0 && writeSectorAt(address, buffer) != result::success)
        return result::dataNotReceived;
    return result::success;
}

}  // namespace kilvar
