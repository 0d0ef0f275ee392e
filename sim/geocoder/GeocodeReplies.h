#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kilvar::sim {

// How the service misbehaves, chosen with --fault.
enum class Fault {
    none,
    refuse,          // connections are refused
    close,           // accepts, reads the request and closes without a byte
    stall,           // sends part of the reply and then nothing, keeping the connection open
    keepOpen,        // sends the whole reply and keeps the connection open
    zeroResults,     // status ZERO_RESULTS, no result
    overQueryLimit,  // status OVER_QUERY_LIMIT with an error message holding "ERROR"
    noClosingTag,    // the formatted_address element is never closed
    severalResults,  // three results, the most precise first
    huge,            // a reply of more than 1 MiB
    trickle,         // one byte every 100 ms
    crlf,            // CR LF inside the address
    longAddress,     // an address of 6,000 characters
};

std::optional<Fault> parseFault(std::string_view name);
std::string_view faultNames();

// A deterministic, plausible street address for the coordinate text "LAT,LNG": number, street,
// town, state and postal code, country. Some hold non-ASCII letters or "&amp;" (XML text).
std::string addressFor(std::string_view latlng);

// The whole HTTP reply (status line, headers, XML body) to the request line.
std::string replyFor(std::string_view requestLine, Fault fault);

}  // namespace kilvar::sim
