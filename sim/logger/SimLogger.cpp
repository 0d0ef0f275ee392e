/*
 * Holds the process's one simulated logger and serialises every call to it through one mutex. This
 * covers the open, configure, claim and close calls of the fake USB layer, and bulk transfers,
 * which pass through the latency pause and the fault and plug checks before reaching
 * LoggerFirmware and through it the FlashImage. attach, detach and an unplug-after fault each bump
 * the plug number, so handles from an earlier plug-in get -ENODEV. Counters and the first
 * recordLimit command blocks and write data phases are kept, and tests read copies of them.
 */
#include "sim/logger/SimLogger.h"

#include "sim/logger/PauseScale.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace kilvar::sim {

namespace {

constexpr int endpointOut = 0x01;
constexpr int endpointIn = 0x82;

void warn(const std::string& message)
{
    std::fprintf(stderr, "kilvar-usbsim: %s\n", message.c_str());
}

}  // namespace

SimLogger& SimLogger::instance()
{
    static SimLogger logger;
    return logger;
}

SimLogger::SimLogger()
{
    // Room for every block kept, so that a long walk does not copy them again and again as they
    // grow; pages nothing is written to cost no memory.
    commandBlocks_.reserve(recordLimit);
    writtenData_.reserve(recordLimit);
    configureFromEnvironment();
}

void SimLogger::configureFromEnvironment()
{
    // A failing image only warns and leaves no logger attached, so the program still starts and
    // finds it missing from the bus.
    if (const char* image = std::getenv("KILVAR_SIM_IMAGE"); image != nullptr && *image != '\0')
        if (Status status = attach(image); !status.ok())
            warn(status.message());
    if (const char* latency = std::getenv("KILVAR_SIM_LATENCY_US"); latency != nullptr && *latency != '\0') {
        char* end = nullptr;
        // Base 10 with a check that the whole text was used rejects text such as 5ms, and negative
        // values are refused too.
        const long long microseconds = std::strtoll(latency, &end, 10);
        if (*end != '\0' || microseconds < 0)
            warn("KILVAR_SIM_LATENCY_US is not a number of microseconds: " + std::string(latency));
        else
            setLatency(std::chrono::microseconds(microseconds));
    }
    // Unlike the other two variables, an empty fault script is still parsed.
    if (const char* faults = std::getenv("KILVAR_SIM_FAULTS"); faults != nullptr)
        if (Status status = addFaults(faults); !status.ok())
            warn("KILVAR_SIM_FAULTS ignored: " + status.message());
}

Status SimLogger::attach(const std::filesystem::path& image)
{
    // The image is opened before the lock is taken, and a failure returns with the earlier flash
    // and plug state untouched.
    FlashImage opened;
    if (Status status = FlashImage::open(image, opened); !status.ok())
        return status;
    const std::lock_guard guard(lock_);
    flash_ = std::move(opened);
    firmware_.powerUp();
    present_ = true;
    // A new plug number cuts off handles opened before this attach.
    ++plug_;
    return Status::success();
}

void SimLogger::detach()
{
    const std::lock_guard guard(lock_);
    present_ = false;
    ++plug_;
    // Assigning a default FlashImage closes the old image, and a pending unplug-after count goes
    // with the logger.
    flash_ = FlashImage();
    firmware_.powerUp();
    transfersBeforeUnplug_.reset();
}

bool SimLogger::present() const
{
    const std::lock_guard guard(lock_);
    return present_;
}

void SimLogger::setLatency(std::chrono::microseconds latency)
{
    latencyUs_ = latency.count();
}

Status SimLogger::addFaults(std::string_view script)
{
    std::vector<Fault> parsed;
    if (Status status = parseFaultScript(script, parsed); !status.ok())
        return status;
    const std::lock_guard guard(lock_);
    // An unplug-after fault is kept as a count, not in the fault list, and a later one replaces
    // the earlier count.
    for (const Fault& fault : parsed) {
        if (fault.kind == FaultKind::unplugAfter)
            transfersBeforeUnplug_ = fault.after;
        else
            faults_.add(fault);
    }
    return Status::success();
}

void SimLogger::clearFaults()
{
    const std::lock_guard guard(lock_);
    faults_.clear();
    transfersBeforeUnplug_.reset();
}

SimCounters SimLogger::counters() const
{
    const std::lock_guard guard(lock_);
    return counters_;
}

std::vector<CommandBlock> SimLogger::commandBlocks() const
{
    const std::lock_guard guard(lock_);
    return commandBlocks_;
}

std::vector<SectorData> SimLogger::writtenData() const
{
    const std::lock_guard guard(lock_);
    return writtenData_;
}

void SimLogger::resetRecords()
{
    const std::lock_guard guard(lock_);
    counters_ = SimCounters();
    commandBlocks_.clear();
    writtenData_.clear();
}

std::optional<SectorData> SimLogger::sector(SectorAddress address) const
{
    const std::lock_guard guard(lock_);
    SectorData data{};
    if (!flash_.isOpen() || !isInFlash(address) || !flash_.read(address, data))
        return std::nullopt;
    return data;
}

std::uint64_t SimLogger::plugNumber() const
{
    const std::lock_guard guard(lock_);
    return plug_;
}

void SimLogger::countRescan()
{
    const std::lock_guard guard(lock_);
    ++counters_.rescans;
}

bool SimLogger::openLogger()
{
    const std::lock_guard guard(lock_);
    ++counters_.opens;
    // The open is counted even when the logger is absent or the openFails fault fires.
    return present_ && !faults_.fire(FaultKind::openFails);
}

bool SimLogger::configure()
{
    const std::lock_guard guard(lock_);
    ++counters_.configurations;
    return !faults_.fire(FaultKind::configurationFails);
}

bool SimLogger::claim()
{
    const std::lock_guard guard(lock_);
    ++counters_.claims;
    return !faults_.fire(FaultKind::claimFails);
}

bool SimLogger::usbDeviceAvailable()
{
    const std::lock_guard guard(lock_);
    return !faults_.fire(FaultKind::usbDeviceNull);
}

void SimLogger::countClose(bool released)
{
    const std::lock_guard guard(lock_);
    ++counters_.closes;
    if (released)
        ++counters_.releases;
}

void SimLogger::pause() const
{
    // The value is read without the lock, and both bulk calls sleep before taking the lock, so the
    // delay never holds up other threads.
    const std::chrono::microseconds latency{latencyUs_.load(std::memory_order_relaxed)};
    if (latency.count() > 0)
        sleepUnscaled(latency);
}

// Counts down the transfers of an "unplug-after" fault; the transfer that finds the count used
// up finds the logger gone.
bool SimLogger::transferAllowed(std::uint64_t plug)
{
    if (!present_ || plug != plug_)
        return false;
    if (transfersBeforeUnplug_) {
        // With the count at 2, two transfers pass, taking it to 1 and then 0, and the third
        // unplugs the logger and fails.
        if (*transfersBeforeUnplug_ == 0) {
            transfersBeforeUnplug_.reset();
            present_ = false;
            ++plug_;
            return false;
        }
        --*transfersBeforeUnplug_;
    }
    return true;
}

namespace {

// The sector a read command block asks for; none for any other block.
std::optional<SectorAddress> sectorReadBy(std::span<const std::uint8_t> commandBlock)
{
    if (commandBlock.size() != commandBlockSize || commandBlock[0] != opcode::readSector)
        return std::nullopt;
    return SectorAddress{static_cast<std::uint16_t>(commandBlock[1] | commandBlock[2] << 8), commandBlock[3],
                         commandBlock[4]};
}

}  // namespace

// The sector of a "halt" fault this command block asks for, under the lock. The calling thread then
// stops for good, as a program killed in the middle of a download would see it: tests kill the
// program there.
std::optional<SectorAddress> SimLogger::haltsAt(std::span<const std::uint8_t> commandBlock)
{
    const std::optional<SectorAddress> address = sectorReadBy(commandBlock);
    if (!address || !faults_.fire(FaultKind::halt, *address))
        return std::nullopt;
    return address;
}

// An "interrupt" fault on the sector this command block asks for, under the lock: the calling
// thread raises SIGINT, and the read goes on as usual.
bool SimLogger::interruptsAt(std::span<const std::uint8_t> commandBlock)
{
    const std::optional<SectorAddress> address = sectorReadBy(commandBlock);
    return address && faults_.fire(FaultKind::interrupt, *address);
}

int SimLogger::bulkWrite(std::uint64_t plug, int endpoint, std::span<const std::uint8_t> bytes, int timeoutMs)
{
    pause();
    std::unique_lock guard(lock_);
    if (const std::optional<SectorAddress> halt = haltsAt(bytes)) {
        // The lock is let go before halting for good, so other threads such as a test thread can
        // still reach the simulator.
        guard.unlock();
        warn("halted at " + std::to_string(halt->block) + "/" + std::to_string(halt->page) + "/" +
             std::to_string(halt->sector));
        for (;;)
            ::pause();
    }
    if (interruptsAt(bytes)) {
        // raise runs the handler in this thread before it returns, and one thread cannot lock a
        // std::mutex twice, so the lock is let go in case the handler reaches the simulator.
        guard.unlock();
        ::raise(SIGINT);
        guard.lock();
    }
    // Halted writes never return and are not counted; every other write is counted with its
    // timeout before the plug check, so writes to a logger that is gone are counted too.
    ++counters_.bulkWrites;
    counters_.timeoutsMs.insert(timeoutMs);
    if (!transferAllowed(plug))
        return -ENODEV;
    if (endpoint != endpointOut)
        return -EINVAL;
    return receive(bytes);
}

int SimLogger::bulkRead(std::uint64_t plug, int endpoint, std::span<std::uint8_t> bytes, int timeoutMs)
{
    pause();
    const std::lock_guard guard(lock_);
    ++counters_.bulkReads;
    counters_.timeoutsMs.insert(timeoutMs);
    if (!transferAllowed(plug))
        return -ENODEV;
    if (endpoint != endpointIn)
        return -EINVAL;
    return send(bytes);
}

int SimLogger::receive(std::span<const std::uint8_t> bytes)
{
    const int size = static_cast<int>(bytes.size());
    // A 512-byte block while a write is pending is its data phase. A 64-byte block at that point
    // is taken as a new command, and receiveCommand drops the pending write.
    if (firmware_.expectsWriteData() && bytes.size() == flashSectorSize) {
        // The firmware gets only half the sector, so it drops the write without a reply, while the
        // host is told 256 bytes went out.
        if (faults_.fire(FaultKind::shortData)) {
            firmware_.receiveWriteData(bytes.first(flashSectorSize / 2));
            return size / 2;
        }
        if (writtenData_.size() < recordLimit)
            std::copy(bytes.begin(), bytes.end(), writtenData_.emplace_back().begin());
        firmware_.receiveWriteData(bytes);
        return size;
    }
    // Anything but a whole command block is not understood and simply dropped.
    if (bytes.size() != commandBlockSize)
        return size;
    // A cut command block never reaches the firmware and is neither recorded nor counted.
    if (faults_.fire(FaultKind::shortCommand))
        return size / 2;
    if (commandBlocks_.size() < recordLimit)
        std::copy(bytes.begin(), bytes.end(), commandBlocks_.emplace_back().begin());
    ++counters_.commands[bytes[0]];
    firmware_.receiveCommand(bytes.first<commandBlockSize>());
    return size;
}

int SimLogger::send(std::span<std::uint8_t> bytes)
{
    const LoggerFirmware::Outgoing outgoing = firmware_.outgoing();
    // A real logger with nothing to say lets the transfer time out.
    if (outgoing == LoggerFirmware::Outgoing::nothing)
        return -ETIMEDOUT;
    // The fault kind follows what is about to go: shortReply for a reply block, shortData for
    // sector data. shortData is the same kind that cuts write data phases.
    const bool cut =
        faults_
            .fire(outgoing == LoggerFirmware::Outgoing::reply ? FaultKind::shortReply : FaultKind::shortData)
            .has_value();
    const std::span<const std::uint8_t> block = firmware_.takeOutgoing();
    // The block is consumed even when the host's buffer is smaller, so its tail is lost. A cut
    // reply gives 32 of its 64 bytes, and cut sector data gives 256 of 512.
    std::size_t count = std::min(bytes.size(), block.size());
    if (cut)
        count = std::min(count, block.size() / 2);
    std::copy_n(block.begin(), count, bytes.begin());
    return static_cast<int>(count);
}

}  // namespace kilvar::sim
