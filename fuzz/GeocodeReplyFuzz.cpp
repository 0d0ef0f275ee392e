// Fuzzes: kilvar_views
// Arbitrary geocoding replies through the XML part, the first formatted_address element and the
// address decoding. Whatever the reply, the address must be one line of valid UTF-8 without a
// comma, since it goes into a field of the comma-separated data file.

#include "common/TextEncoding.h"
#include "views/Geocoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void checkAddress(const std::string& address)
{
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ',' || byte < 0x20 || byte == 0x7F)
            std::abort();
    }
    if (!kilvar::isValidUtf8(address))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::string xml = kilvar::extractXmlPart(reply);
    if (!xml.empty() && !reply.ends_with(xml))
        std::abort();
    const std::string raw = kilvar::extractFormattedAddress(xml);
    if (xml.find(raw) == std::string::npos)
        std::abort();
    checkAddress(kilvar::decodeAddress(raw));
    checkAddress(kilvar::decodeAddress(reply));
    return 0;
}
