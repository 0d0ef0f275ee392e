#pragma once

#include "common/Status.h"
#include "sim/logger/FlashImage.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kilvar::sim {

enum class FaultKind {
    busy,                // a sector read answers busy (reply byte 2 0xFE, no data phase)
    flagged,             // a sector read answers "@" (data phase follows)
    badData,             // a sector read's data-good byte (reply byte 6) is 0x00
    eraseFails,          // an erase answers "E" with an error byte; the block is left as it was
    writeFails,          // a sector write answers "E" with an error byte; the sector is left as it was
    shortCommand,        // only half of a command block is accepted; the command is lost
    shortReply,          // only half of a reply block is delivered
    shortData,           // only half of a data phase is delivered or accepted
    unplugAfter,         // the logger leaves the bus after a number of further transfers
    openFails,           // usb_open of the logger gives no handle
    configurationFails,  // usb_set_configuration fails
    claimFails,          // usb_claim_interface fails
    usbDeviceNull,       // usb_device of the new handle is null
    halt,                // the read of a sector is never answered: the logger stops there for good
    interrupt,           // the read of a sector raises SIGINT in the program, as Ctrl-C there would
};

inline constexpr int always = -1;

struct Fault {
    FaultKind kind = FaultKind::busy;
    std::optional<SectorAddress> where;  // any sector when empty; erase faults match the block only
    int remaining = 1;                   // repeats left, or `always`
    std::uint8_t code = 0;               // error byte of erase and write faults
    int after = 0;                       // transfers before an unplug
};

// Parses the fault script of KILVAR_SIM_FAULTS (syntax in sim/logger/README.md).
Status parseFaultScript(std::string_view script, std::vector<Fault>& faults);

// The faults in force. Each firing uses up one repeat; a used-up fault is removed.
class FaultList {
public:
    void add(const Fault& fault) { faults_.push_back(fault); }
    void clear() { faults_.clear(); }
    std::optional<Fault> fire(FaultKind kind, std::optional<SectorAddress> at = std::nullopt);

private:
    std::vector<Fault> faults_;
};

}  // namespace kilvar::sim
