// Fuzzes: kilvar_views
// The geocoding host setting as any text: no crash; after an "https://" in any letter case (TLS),
// the name is the text before its last colon and the port the decimal number after it when a
// connection can use it (0 otherwise; without a colon 443 over TLS, else 80), and the text read
// again gives the same host.
#include "views/Geocoder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// Digits alone, up to 65535; none for anything else.
std::optional<unsigned> portNumber(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kilvar;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const GeocodeHost host = GeocodeHost::parse(text);
    if (host.text != text)
        __builtin_trap();
    const bool tls = text.size() >= 8 && (text[0] | 0x20) == 'h' && (text[1] | 0x20) == 't' &&
                     (text[2] | 0x20) == 't' && (text[3] | 0x20) == 'p' && (text[4] | 0x20) == 's' &&
                     text.substr(5, 3) == "://";
    const std::string_view authority = tls ? text.substr(8) : text;
    const std::size_t colon = authority.rfind(':');
    const std::string_view name = authority.substr(0, colon);
    const unsigned port = colon == std::string_view::npos
                              ? (tls ? 443 : 80)
                              : portNumber(authority.substr(colon + 1)).value_or(0);
    if (host.tls != tls || host.authority != authority || host.name != name || host.port != port)
        __builtin_trap();
    if (!(GeocodeHost::parse(host.text) == host))
        __builtin_trap();
    return 0;
}
