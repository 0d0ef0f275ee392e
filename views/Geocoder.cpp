/*
 * Turns a GPS point into one address field for the stored trip files. The configured host text is
 * parsed into a name, a port and a TLS flag, and reverseGeocode fetches the raw reply.
 * lookupAddress then cuts out the XML part and its first formatted_address element, and
 * decodeAddress turns that into one comma-free UTF-8 field. A failed lookup comes back as the text
 * "ERROR" with a GeocodeFailure cause, which geocodeFailureText turns into the message that ends
 * an address refresh. GeocodeLookup binds one host and one set of limits for a whole refresh. It
 * keeps the last failure cause in an atomic that all its copies share, so a cause stored on a
 * lookup thread can be read from another thread.
 */
#include "views/Geocoder.h"

#include "common/AppDataFolder.h"
#include "common/IniFile.h"
#include "common/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace kilvar {

namespace {

// The tags are matched byte for byte, so an element written in another case or with attributes is
// not found and the address comes out empty.
constexpr std::string_view openTag = "<formatted_address>";
constexpr std::string_view closeTag = "</formatted_address>";

// Only blanks and tabs are cut, from both ends: "  host:81\t" gives "host:81". Text made only of
// blanks gives empty, which lets readServiceHost fall back to its default.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool isUsableCodePoint(std::uint32_t codePoint)
{
    // Zero, values above the Unicode range and UTF-16 surrogate halves are refused, so such a
    // reference stays as literal text instead of becoming a NUL or a byte sequence that is not
    // UTF-8.
    return codePoint != 0 && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// "#38" or "#x26" (the text between "&" and ";"); empty when it is not a usable reference.
std::optional<std::uint32_t> parseCharacterReference(std::string_view name)
{
    // At least two characters are required, so digits is never empty when digits[0] is read below.
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    int base = 10;
    std::string_view digits = name.substr(1);
    if (digits[0] == 'x' || digits[0] == 'X') {
        base = 16;
        digits.remove_prefix(1);
    }
    // The digit count is capped at eight; from_chars still reports a value too large for the
    // integer as an error.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t codePoint = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), codePoint, base);
    // The whole digit run must parse: "#x26" gives base 16 and 0x26, which is '&', while "#38a"
    // stops early and is refused.
    if (error != std::errc() || end != digits.data() + digits.size() || !isUsableCodePoint(codePoint))
        return std::nullopt;
    return codePoint;
}

std::optional<std::uint32_t> resolveReference(std::string_view name)
{
    // Only the five predefined XML entities are known by name. Any other name, such as "nbsp", is
    // tried as a character reference, fails, and so stays as text.
    if (name == "amp")
        return '&';
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    return parseCharacterReference(name);
}

// An unknown or malformed reference stays as it stands.
std::string resolveReferences(std::string_view text)
{
    // A name longer than this between '&' and ';' is not looked up, so a lone '&' followed by a
    // far-off ';' is kept as a plain character.
    constexpr std::size_t longestReference = 12;  // "#x0010FFFF" and some slack
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto amp = text.find('&', pos);
        out.append(text.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos));
        if (amp == std::string_view::npos)
            break;
        const auto semicolon = text.find(';', amp + 1);
        std::optional<std::uint32_t> codePoint;
        // The name length is semicolon - amp - 1: in "A &amp; B", amp is 2 and semicolon is 6,
        // giving "amp" of length 3.
        if (semicolon != std::string_view::npos && semicolon - amp - 1 <= longestReference)
            codePoint = resolveReference(text.substr(amp + 1, semicolon - amp - 1));
        if (codePoint) {
            appendUtf8(out, static_cast<char32_t>(*codePoint));
            pos = semicolon + 1;
        } else {
            // Only the '&' is copied and the scan resumes just after it. In "&&amp;" the first try
            // reads the name "&amp", which fails, so the first '&' is kept and the second still
            // resolves, giving "&&".
            out += '&';
            pos = amp + 1;
        }
    }
    return out;
}

// The stored files hold one trip per line with comma-separated fields.
std::string makeSingleLineField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Each comma becomes '/' so the field cannot split the line: "Rome, Italy" becomes "Rome/
        // Italy". Bytes below 0x20 and DEL become blanks, so a newline in a reply cannot start a
        // new trip line.
        if (byte == ',') {
            out += '/';
        } else if (byte < 0x20 || byte == 0x7F) {
            out += ' ';
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += ' ';  // C1 control character U+0080..U+009F
            // The second byte of the C1 pair is skipped, so one blank replaces both bytes.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view start)
{
    // The size check comes first so std::equal never reads past text. The cast to unsigned char
    // keeps std::tolower defined for bytes above 0x7F, and the comparison ignores case only for
    // ASCII letters.
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// A spreadsheet program that opens the CSV export takes a cell that begins with one of these for a
// formula and runs it ("=HYPERLINK(...)", "+1+cmd|...", "@SUM(...)"); no street address begins so.
void dropFormulaStart(std::string& address)
{
    // An address made only of these characters becomes empty, because find_first_not_of returns
    // npos and erase(0, npos) clears the whole string.
    address.erase(0, address.find_first_not_of("=+-@ "));
}

}  // namespace

GeocodeHost GeocodeHost::parse(std::string_view text)
{
    // The struct's defaults apply until the text says otherwise: port 80 and no TLS.
    GeocodeHost host;
    host.text = std::string(text);
    if (startsWithIgnoringCase(text, tlsScheme)) {
        host.tls = true;
        host.port = 443;
        text.remove_prefix(tlsScheme.size());
    }
    host.authority = std::string(text);
    host.name = host.authority;
    // The last colon separates the port, so "a:b:81" gives the name "a:b" and port 81. Text with
    // no colon keeps the whole authority as the name and the default port.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return host;
    host.name = std::string(text.substr(0, colon));
    const std::string_view portText = text.substr(colon + 1);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // A port is usable only if the text after the colon is all digits and at most 65535. "host:",
    // "host:x" and "host:70000" all give port 0, which geocodeHostProblem reports, as does
    // "host:0".
    const bool usable = !portText.empty() && error == std::errc() &&
                        end == portText.data() + portText.size() && port <= 65535;
    host.port = usable ? static_cast<std::uint16_t>(port) : 0;
    return host;
}

std::string readServiceHost(const std::filesystem::path& preferencesFile, std::string_view section,
                            std::string_view defaultText)
{
    const IniFile preferences = IniFile::load(preferencesFile);
    // The empty default makes a missing key look like a blank value, so both cases fall back to
    // defaultText.
    const std::string value = preferences.readString(section, "Host", "");
    const std::string_view host = trimmed(value);
    return std::string(host.empty() ? defaultText : host);
}

GeocodeHost readGeocodeHost(const std::filesystem::path& preferencesFile)
{
    return GeocodeHost::parse(readServiceHost(preferencesFile, "Geocoding", defaultGeocodeHostText));
}

std::filesystem::path programPreferencesPath()
{
    return GetAppDataFolder() / "kilvar-log.prg";
}

GeocodeHost configuredGeocodeHost()
{
    return readGeocodeHost(programPreferencesPath());
}

std::string buildGeocodeRequest(std::string_view latitudeText, std::string_view longitudeText,
                                std::string_view hostText)
{
    std::string request;
    // Latitude and longitude go into the query as the given texts, joined by a comma. The Host
    // line carries hostText exactly as given.
    request.append("GET /maps/api/geocode/xml?latlng=");
    request.append(latitudeText);
    request.append(",");
    request.append(longitudeText);
    request.append("&sensor=false\r\n");
    request.append("Host: ").append(hostText).append("\r\n");
    request.append("User-Agent: Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US; rv:1.9.2.8) Gecko/20100722 "
                   "Firefox/3.6.8\r\n");
    request.append("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n");
    request.append("Accept-Language: en-us,en;q=0.5\r\n");
    request.append("Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n");
    request.append("\r\n");
    request.append("\r\n");
    return request;
}

std::string extractXmlPart(std::string_view reply)
{
    // Everything before the declaration, such as the status line and headers of the raw reply, is
    // dropped.
    const auto start = reply.find("<?xml");
    if (start == std::string_view::npos || start == 0)
        return {};
    return std::string(reply.substr(start));
}

std::string extractFormattedAddress(std::string_view xml)
{
    const auto open = xml.find(openTag);
    if (open == std::string_view::npos)
        return {};
    const auto start = open + openTag.size();
    const auto close = xml.find(closeTag, start);
    // Because close is searched from start, close == start means the element is empty, and that
    // also gives an empty address.
    if (close == std::string_view::npos || close <= start)
        return {};
    return std::string(xml.substr(start, close - start));
}

std::string decodeAddress(std::string_view raw)
{
    // Encoding is decoded before references are resolved, and both happen before cleaning. A
    // reference that yields a comma or a control character is therefore still replaced, and
    // "&#61;cmd" loses its '=' as well.
    std::string address = makeSingleLineField(resolveReferences(decodeUtf8OrCp1252(raw)));
    dropFormulaStart(address);
    // Cut after the last whole character that fits: continuation bytes (10xxxxxx) do not start one.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < address.size(); ++i) {
        // Only lead bytes are counted. When the 256th character is reached (the count already at
        // 255), the string is cut just before it: 300 ASCII characters are cut to 255, and a
        // two-byte 'é' is never split.
        if ((static_cast<unsigned char>(address[i]) & 0xC0) != 0x80 && characters++ == maxAddressLength) {
            address.resize(i);
            break;
        }
    }
    return address;
}

std::string lookupAddress(GpsCoordinate coordinate, const GeocodeHost& host, const GeocodeLimits& limits,
                          GeocodeFailure* failure)
{
    GeocodeFailure why = GeocodeFailure::none;
    const std::string reply = reverseGeocode(coordinate, host, limits, &why);
    // Any reply containing "ERROR" counts as a failure. If reverseGeocode gave no cause, the
    // failure is reported as badReply.
    if (reply.find("ERROR") != std::string::npos) {
        if (failure)
            *failure = why == GeocodeFailure::none ? GeocodeFailure::badReply : why;
        return "ERROR";
    }
    // Each step returns empty when its piece is missing, so a reply with no XML or no element ends
    // as an empty address rather than "ERROR".
    return decodeAddress(extractFormattedAddress(extractXmlPart(reply)));
}

namespace {

// geocodeFailureText joins the lead, a cause from failureCause and one of the two tails. The tails
// begin with "." or "," so the cause reads as part of the same sentence.
constexpr std::string_view lookupFailed = "Addresses could not be looked up: ";
constexpr std::string_view checkService =
    ". Check the network connection, that the address service runs and that its host setting is right, "
    "then refresh the addresses again.";
// Nothing was sent: a network on the way may be posing as the service.
constexpr std::string_view checkCertificate =
    ", so no position was sent to it. A network on the way may be posing as the service, or the service's "
    "certificate is wrong. Check the host setting and the computer's trusted certificates, then refresh the "
    "addresses again.";

std::string hostAndPort(const GeocodeHost& host)
{
    return host.name + ":" + std::to_string(host.port);
}

std::string failureCause(GeocodeFailure failure, const GeocodeHost& host)
{
    // The case none, and any value not listed, falls through to the general text at the end.
    switch (failure) {
    case GeocodeFailure::none:
        break;
    case GeocodeFailure::badHost:
        // The setting is quoted as typed, because its name or port may be what makes it unusable.
        return "the address service host \"" + host.text +
               "\" is not a host name with an optional port from 1 to 65535";
    case GeocodeFailure::notResolved:
        return "the host name " + host.name + " could not be resolved";
    case GeocodeFailure::refused:
        return "connection to " + hostAndPort(host) + " refused";
    case GeocodeFailure::timedOut:
        return "connection to " + hostAndPort(host) + " timed out";
    case GeocodeFailure::unreachable:
        return hostAndPort(host) + " could not be reached";
    case GeocodeFailure::sendFailed:
        return "the request could not be sent to " + hostAndPort(host);
    case GeocodeFailure::noReply:
        return hostAndPort(host) + " sent no answer";
    case GeocodeFailure::badReply:
        return hostAndPort(host) + " answered with an error";
    case GeocodeFailure::cancelled:
        return "the lookup at " + hostAndPort(host) + " was cancelled";
    case GeocodeFailure::certificateUntrusted:
        return "the certificate of " + hostAndPort(host) +
               " is not signed by an authority this computer trusts";
    case GeocodeFailure::certificateWrongHost:
        return "the certificate of " + hostAndPort(host) + " is made out to another host, not " + host.name;
    case GeocodeFailure::certificateExpired:
        return "the certificate of " + hostAndPort(host) + " has expired or is not valid yet";
    case GeocodeFailure::certificateRejected:
        return "the certificate of " + hostAndPort(host) + " did not pass its check";
    case GeocodeFailure::tlsFailed:
        return "no secure (TLS) connection could be made with " + hostAndPort(host);
    }
    return "the lookup at " + hostAndPort(host) + " failed";
}

bool isCertificateFailure(GeocodeFailure failure)
{
    // Only these four causes select the certificate advice; tlsFailed gets the service advice.
    return failure == GeocodeFailure::certificateUntrusted ||
           failure == GeocodeFailure::certificateWrongHost || failure == GeocodeFailure::certificateExpired ||
           failure == GeocodeFailure::certificateRejected;
}

}  // namespace

std::string geocodeFailureText(GeocodeFailure failure, const GeocodeHost& host)
{
    return std::string(lookupFailed) + failureCause(failure, host) +
           std::string(isCertificateFailure(failure) ? checkCertificate : checkService);
}

std::string geocodeHostProblem(const GeocodeHost& host)
{
    if (!host.name.empty() && host.port != 0)
        return {};
    return std::string(lookupFailed) + failureCause(GeocodeFailure::badHost, host) +
           ". Correct the Host setting of the address service, then refresh the addresses again.";
}

GeocodeLookup::GeocodeLookup(GeocodeHost host, GeocodeLimits limits)
    : host_(std::move(host)), limits_(limits),
      lastFailure_(std::make_shared<std::atomic<GeocodeFailure>>(GeocodeFailure::none))
{}

std::string GeocodeLookup::operator()(const GpsCoordinate& point) const
{
    GeocodeFailure failure = GeocodeFailure::none;
    std::string address = lookupAddress(point, host_, limits_, &failure);
    // Only a failed lookup writes the cause, so later successes do not clear it, and failureText
    // names the most recent failure. The write works through the pointer even though this method
    // is const.
    if (failure != GeocodeFailure::none)
        lastFailure_->store(failure);
    return address;
}

std::string GeocodeLookup::failureText() const
{
    // If no lookup has failed, failureCause(none) gives the general "the lookup at host:port
    // failed".
    return geocodeFailureText(lastFailure_->load(), host_);
}

}  // namespace kilvar
