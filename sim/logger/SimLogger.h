#pragma once

#include "common/Status.h"
#include "sim/logger/FaultScript.h"
#include "sim/logger/FlashImage.h"
#include "sim/logger/LoggerFirmware.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

namespace kilvar::sim {

using CommandBlock = std::array<std::uint8_t, commandBlockSize>;
using SectorData = std::array<std::uint8_t, flashSectorSize>;

struct SimCounters {
    int rescans = 0;  // usb_find_devices
    int opens = 0;    // usb_open of the logger, successful or not
    int closes = 0;
    int configurations = 0;
    int claims = 0;
    int releases = 0;
    int bulkWrites = 0;
    int bulkReads = 0;
    std::map<std::uint8_t, int> commands;  // whole command blocks received, by opcode
    std::set<int> timeoutsMs;              // of every bulk transfer

    int transfers() const { return bulkWrites + bulkReads; }
    int commandsWith(std::uint8_t opcode) const
    {
        const auto it = commands.find(opcode);
        return it == commands.end() ? 0 : it->second;
    }
};

// The one simulated logger of the process, behind the fake libusb-0.1 functions of
// libkilvar-usbsim.so. On first use it takes its configuration from the environment:
// KILVAR_SIM_IMAGE (image file; unset: no logger on the bus), KILVAR_SIM_LATENCY_US (delay per
// bulk transfer) and KILVAR_SIM_FAULTS (fault script, see README.md). Tests drive it directly.
// Thread-safe: the download worker and the test thread may use it at once.
class SimLogger {
public:
    // The first command blocks and write data phases are kept for tests to look at.
    static constexpr std::size_t recordLimit = 65536;

    static SimLogger& instance();

    // Plugs in a logger whose flash is the image file (created, fully erased, when missing).
    Status attach(const std::filesystem::path& image);
    // Unplugs it; open handles stop working.
    void detach();
    bool present() const;

    void setLatency(std::chrono::microseconds latency);
    Status addFaults(std::string_view script);
    void clearFaults();

    SimCounters counters() const;
    std::vector<CommandBlock> commandBlocks() const;
    std::vector<SectorData> writtenData() const;
    // Clears the counters and the recorded blocks.
    void resetRecords();

    // The attached flash, bypassing USB; empty when no logger is attached.
    std::optional<SectorData> sector(SectorAddress address) const;

    // For the fake libusb. A plug number tells the handles of an earlier plug-in apart, so that a
    // handle kept across an unplug no longer reaches the logger.
    std::uint64_t plugNumber() const;
    void countRescan();
    bool openLogger();  // false: the open fails
    bool configure();
    bool claim();
    bool usbDeviceAvailable();
    void countClose(bool released);
    int bulkWrite(std::uint64_t plug, int endpoint, std::span<const std::uint8_t> bytes, int timeoutMs);
    int bulkRead(std::uint64_t plug, int endpoint, std::span<std::uint8_t> bytes, int timeoutMs);

private:
    SimLogger();
    void configureFromEnvironment();
    bool transferAllowed(std::uint64_t plug);
    void pause() const;
    std::optional<SectorAddress> haltsAt(std::span<const std::uint8_t> commandBlock);
    bool interruptsAt(std::span<const std::uint8_t> commandBlock);
    int receive(std::span<const std::uint8_t> bytes);
    int send(std::span<std::uint8_t> bytes);

    mutable std::mutex lock_;
    FlashImage flash_;
    FaultList faults_;
    LoggerFirmware firmware_{flash_, faults_};
    bool present_ = false;
    std::uint64_t plug_ = 0;
    std::optional<int> transfersBeforeUnplug_;
    std::atomic<std::chrono::microseconds::rep> latencyUs_{0};  // read by every transfer, without the lock
    SimCounters counters_;
    std::vector<CommandBlock> commandBlocks_;
    std::vector<SectorData> writtenData_;
};

}  // namespace kilvar::sim
