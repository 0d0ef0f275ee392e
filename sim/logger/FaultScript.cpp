/*
 * Turns the text of a fault script into Fault records and lets a FaultList use them up.
 * parseFaultScript cuts the script into lines, drops what follows '#', and splits each line into
 * ';'-separated statements. parseStatement checks each statement's words against syntaxTable, in
 * the order name, address, code or count, repeats. FaultList::fire then picks the first stored
 * fault that matches a kind and an optional sector.
 */
#include "sim/logger/FaultScript.h"

#include <array>
#include <charconv>
#include <string>

namespace kilvar::sim {

namespace {

enum class Target { none, sector, block };

// One row per fault name: what the name makes, whether it takes an address, whether it needs an
// error byte, and how many repeats it gets when none is written.
struct FaultSyntax {
    std::string_view name;
    FaultKind kind;
    Target target;
    bool hasCode;
    int defaultRepeats;
};

constexpr std::array syntaxTable{
    FaultSyntax{"busy", FaultKind::busy, Target::none, false, 1},
    FaultSyntax{"flagged", FaultKind::flagged, Target::sector, false, always},
    FaultSyntax{"bad-data", FaultKind::badData, Target::sector, false, always},
    FaultSyntax{"erase-fails", FaultKind::eraseFails, Target::block, true, always},
    FaultSyntax{"write-fails", FaultKind::writeFails, Target::sector, true, always},
    FaultSyntax{"short-command", FaultKind::shortCommand, Target::none, false, 1},
    FaultSyntax{"short-reply", FaultKind::shortReply, Target::none, false, 1},
    FaultSyntax{"short-data", FaultKind::shortData, Target::none, false, 1},
    FaultSyntax{"unplug-after", FaultKind::unplugAfter, Target::none, false, 1},
    FaultSyntax{"open-fails", FaultKind::openFails, Target::none, false, 1},
    FaultSyntax{"configuration-fails", FaultKind::configurationFails, Target::none, false, 1},
    FaultSyntax{"claim-fails", FaultKind::claimFails, Target::none, false, 1},
    FaultSyntax{"usb-device-null", FaultKind::usbDeviceNull, Target::none, false, 1},
    FaultSyntax{"halt", FaultKind::halt, Target::sector, false, 1},
    FaultSyntax{"interrupt", FaultKind::interrupt, Target::sector, false, 1},
};

// Splits on any one of the separator characters and drops empty pieces, so "a  b" gives two words
// and a blank text gives none.
std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(separators);
        const std::string_view part = text.substr(0, end);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

// Decimal, or hexadecimal after "0x"; an empty text or any trailing character gives nothing, and a
// leading '-' is accepted, so callers reject negatives themselves.
std::optional<long> number(std::string_view text)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// "B/P/S", each part range-checked against the flash geometry, so for example 3/1/2 gives block 3,
// page 1, sector 2.
std::optional<SectorAddress> sectorAddress(std::string_view text)
{
    const std::vector<std::string_view> parts = split(text, "/");
    if (parts.size() != 3)
        return std::nullopt;
    const auto block = number(parts[0]);
    const auto page = number(parts[1]);
    const auto sector = number(parts[2]);
    if (!block || !page || !sector || *block < 0 || *page < 0 || *sector < 0)
        return std::nullopt;
    const SectorAddress address{static_cast<std::uint16_t>(*block), static_cast<std::uint8_t>(*page),
                                static_cast<std::uint8_t>(*sector)};
    // The narrowing casts above are harmless because an out-of-range part is rejected here before
    // the address is used.
    if (*block >= flashBlocks || *page >= flashPagesPerBlock || *sector >= flashSectorsPerPage)
        return std::nullopt;
    return address;
}

// "x5" or "always".
std::optional<int> repeats(std::string_view text)
{
    if (text == "always")
        return always;
    if (!text.starts_with('x'))
        return std::nullopt;
    const auto count = number(text.substr(1));
    // The count must lie between 1 and one billion, so "x0" and "x-2" are refused.
    if (!count || *count < 1 || *count > 1'000'000'000)
        return std::nullopt;
    return static_cast<int>(*count);
}

// Callers pass only statements with at least one word, so words[0] always exists.
Status parseStatement(std::string_view statement, std::vector<Fault>& faults)
{
    const std::vector<std::string_view> words = split(statement, " \t\r");
    const auto failure = [&](std::string_view why) {
        return Status::failure("fault \"" + std::string(statement) + "\": " + std::string(why));
    };
    const FaultSyntax* syntax = nullptr;
    for (const FaultSyntax& candidate : syntaxTable)
        if (candidate.name == words[0])
            syntax = &candidate;
    if (syntax == nullptr)
        return failure("unknown fault");

    Fault fault{syntax->kind, std::nullopt, syntax->defaultRepeats, 0, 0};
    std::size_t next = 1;
    // A block fault takes its next word as the address. For the other kinds, a word counts as an
    // address only if it holds '/'.
    const bool addressed = next < words.size() && (syntax->target == Target::block ||
                                                   words[next].find('/') != std::string_view::npos);
    if (syntax->target == Target::sector || addressed) {
        if (next >= words.size())
            return failure("needs a sector B/P/S");
        // A block number is padded to a sector address, so "erase-fails 12 0x05 x2" fails erases
        // of block 12 with code 5, twice.
        const auto where = syntax->target == Target::block ? sectorAddress(std::string(words[next]) + "/0/0")
                                                           : sectorAddress(words[next]);
        if (!where)
            return failure("bad address");
        fault.where = where;
        // A fault of a kind without a target that is tied to a sector, such as "busy 1/2/3", lasts
        // forever unless a repeat count follows.
        if (syntax->target == Target::none)
            fault.remaining = always;
        ++next;
    }
    // unplug-after needs a transfer count of zero or more, for example "unplug-after 30".
    if (syntax->hasCode || syntax->kind == FaultKind::unplugAfter) {
        const auto value = next < words.size() ? number(words[next]) : std::nullopt;
        if (!value || *value < 0 || (syntax->hasCode && *value > 255))
            return failure(syntax->hasCode ? "needs an error byte 0 to 255" : "needs a transfer count");
        if (syntax->hasCode)
            fault.code = static_cast<std::uint8_t>(*value);
        else
            fault.after = static_cast<int>(*value);
        ++next;
    }
    // unplug-after takes no repeat word, so any extra word ends in "too many words".
    if (next < words.size() && syntax->kind != FaultKind::unplugAfter) {
        const auto count = repeats(words[next]);
        if (!count)
            return failure("repeats are written x1, x2, ... or always");
        fault.remaining = *count;
        ++next;
    }
    if (next != words.size())
        return failure("too many words");
    faults.push_back(fault);
    return Status::success();
}

std::string_view withoutComment(std::string_view line)
{
    return line.substr(0, line.find('#'));
}

}  // namespace

// All-or-nothing: the faults are gathered in a local vector and appended only if every statement
// parses, so a failed script leaves faults unchanged.
Status parseFaultScript(std::string_view script, std::vector<Fault>& faults)
{
    std::vector<Fault> parsed;
    for (const std::string_view line : split(script, "\n"))
        for (const std::string_view statement : split(withoutComment(line), ";")) {
            // Skips statements made only of blanks, as in "busy;;" or a line that is all comment.
            if (split(statement, " \t\r").empty())
                continue;
            if (Status status = parseStatement(statement, parsed); !status.ok())
                return status;
        }
    faults.insert(faults.end(), parsed.begin(), parsed.end());
    return Status::success();
}

// The earliest added matching fault wins. An unaddressed fault matches any sector, and a call
// without a sector matches addressed faults too.
std::optional<Fault> FaultList::fire(FaultKind kind, std::optional<SectorAddress> at)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->kind != kind)
            continue;
        if (it->where && at) {
            const bool blockOnly = kind == FaultKind::eraseFails;
            if (blockOnly ? it->where->block != at->block : *it->where != *at)
                continue;
        }
        // The copy is taken before the repeat count is decremented, so the caller sees the fault
        // as it stood.
        const Fault fired = *it;
        // A fault set to `always` is never erased. A fault with one repeat left is erased on this
        // firing, which leaves the iterator invalid, but the function returns at once.
        if (it->remaining != always && --it->remaining == 0)
            faults_.erase(it);
        return fired;
    }
    return std::nullopt;
}

}  // namespace kilvar::sim
