#pragma once

#include "sync/Trip.h"
#include "views/LookupCancel.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kilvar {

inline constexpr std::string_view defaultGeocodeHostText = "maps.googleapis.com";

// The geocoding service as configured: "name[:port]" for plain HTTP, port 80 by default, or
// "https://name[:port]" for the same request over TLS, port 443 by default, the service's
// certificate checked against the system's trusted certificates and made out to the name. The
// request's Host line carries "name[:port]" as given; the connection goes to the name (a dotted
// IPv4 address or a host name) and the port.
struct GeocodeHost {
    static constexpr std::string_view tlsScheme = "https://";

    std::string text;       // as configured
    std::string authority;  // "name[:port]": the text without its scheme
    std::string name;
    std::uint16_t port = 80;  // 0 when the text names a port that cannot be used
    bool tls = false;

    static GeocodeHost parse(std::string_view text);
    friend bool operator==(const GeocodeHost&, const GeocodeHost&) = default;
};

// Key Host of the section in the program preferences file, blanks around it dropped; the default
// when the file or the key is missing or the value is blank.
std::string readServiceHost(const std::filesystem::path& preferencesFile, std::string_view section,
                            std::string_view defaultText);

// Key Host of section [Geocoding] in the program preferences file; the default host when the file
// or the key is missing or the value is blank.
GeocodeHost readGeocodeHost(const std::filesystem::path& preferencesFile);

// The program preferences file "kilvar-log.prg" in the application data folder.
std::filesystem::path programPreferencesPath();

GeocodeHost configuredGeocodeHost();

// How long one lookup may take. A server that trickles bytes or an unreachable host must not hold
// the address refresh for minutes, and a misbehaving server must not fill the memory.
// Cancel, when given, ends a lookup at once (its connection is closed).
struct GeocodeLimits {
    std::chrono::milliseconds connectTimeout{3000};  // the connection, and the TLS handshake
    std::chrono::milliseconds ioTimeout{3000};       // each send and each receive
    std::chrono::milliseconds overallTimeout{15000};
    std::size_t maxReplyBytes = 1024 * 1024;
    const LookupCancel* cancel = nullptr;
};

// Failure texts of reverseGeocode.
inline constexpr std::string_view geocodeSocketError = "ERROR creating socket";
inline constexpr std::string_view geocodeReceiveTimeoutError = "ERROR setting SO_RCVTIMEO";
inline constexpr std::string_view geocodeSendTimeoutError = "ERROR setting SO_SNDTIMEO";
inline constexpr std::string_view geocodeResolveError = "ERROR resolving dns for GOOGLE_GEOCODE_SERVICE_IP";
inline constexpr std::string_view geocodeConnectError = "ERROR opening transport socket";
inline constexpr std::string_view geocodeSendError = "ERROR sending GET call";
inline constexpr std::string_view geocodeReceiveError = "ERROR receiveing data from google maps";

// Why a lookup had no usable answer.
enum class GeocodeFailure {
    none,
    badHost,      // the host setting names no host, or a port that cannot be used
    notResolved,  // the host name does not resolve
    refused,      // nothing listens at the host and port
    timedOut,     // the connection was not made within the connect timeout
    unreachable,  // the connection failed otherwise
    sendFailed,   // the request could not be sent, or the socket not set up
    noReply,      // the service closed the connection or stayed silent without a byte
    badReply,     // the service answered with an error
    cancelled,    // the lookup was cancelled
    // Over TLS: the connection was not used, since the service's certificate
    certificateUntrusted,  // does not lead to a certificate this computer trusts,
    certificateWrongHost,  // is made out to another name or address,
    certificateExpired,    // has expired or is not valid yet,
    certificateRejected,   // failed another check;
    tlsFailed,             // or no TLS connection could be made at all.
};

// "Addresses could not be looked up: connection to 127.0.0.1:8080 refused. ..." with what to do
// next; for the message that ends an address refresh.
std::string geocodeFailureText(GeocodeFailure failure, const GeocodeHost& host);

// The failure text of a host setting that cannot be a host (no name, a port outside 1 to 65535),
// found before any lookup; empty for a usable host.
std::string geocodeHostProblem(const GeocodeHost& host);

std::string buildGeocodeRequest(std::string_view latitudeText, std::string_view longitudeText,
                                std::string_view hostText);

// One blocking exchange on its own connection: the raw reply (at most maxReplyBytes), or one of
// the failure texts above; failure, when given, says why there was no reply.
std::string reverseGeocode(GpsCoordinate coordinate, const GeocodeHost& host,
                           const GeocodeLimits& limits = {}, GeocodeFailure* failure = nullptr);

// From the XML declaration on; empty when there is none or the reply starts with it.
std::string extractXmlPart(std::string_view reply);

// The raw content of the first formatted_address element, or empty.
std::string extractFormattedAddress(std::string_view xml);

// The longest address the program keeps, in characters: a service that answers with pages of
// text must not make data file lines that no load reads.
inline constexpr std::size_t maxAddressLength = 255;

// The raw element content as one comma-free line of UTF-8 text: UTF-8 (Windows-1252 when the
// bytes are not valid UTF-8), XML entities and character references resolved, every "," replaced
// by "/" and every control character by a blank, the "=", "+", "-", "@" and blanks it begins with
// dropped (a spreadsheet would run the rest as a formula), and cut to maxAddressLength characters.
std::string decodeAddress(std::string_view raw);

// An address, an empty text (answered, but no address in the reply) or "ERROR" (no usable answer,
// and failure, when given, says why).
std::string lookupAddress(GpsCoordinate coordinate, const GeocodeHost& host, const GeocodeLimits& limits = {},
                          GeocodeFailure* failure = nullptr);

// The lookups of one address refresh at one service: each as lookupAddress, with the cause of the
// last failed one kept for the message that ends the refresh. Copies share that cause; a lookup
// may run on another thread than the one that reads it afterwards.
class GeocodeLookup {
public:
    explicit GeocodeLookup(GeocodeHost host, GeocodeLimits limits = {});

    std::string operator()(const GpsCoordinate& point) const;
    const GeocodeHost& host() const { return host_; }
    // geocodeFailureText of the last failed lookup.
    std::string failureText() const;

private:
    GeocodeHost host_;
    GeocodeLimits limits_;
    std::shared_ptr<std::atomic<GeocodeFailure>> lastFailure_;
};

}  // namespace kilvar
