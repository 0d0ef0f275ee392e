/*
 * Builds canned HTTP replies for a simulated reverse geocoder, where a selected Fault shapes the
 * reply. replyFor checks the request line and answers a malformed one with 400. For a valid
 * request it builds an XML body whose status and results depend on the fault. Addresses are made
 * up from an FNV-1a hash of the coordinate text, so the same text always gets the same address.
 * Faults that this code does not single out, such as refuse, stall or trickle, get the ordinary
 * single result.
 */
#include "sim/geocoder/GeocodeReplies.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace kilvar::sim {

namespace {

struct FaultName {
    std::string_view name;
    Fault fault;
};

// faultNames() spells out the same names by hand, so a row added here must be added there too.
constexpr std::array faultTable{
    FaultName{"none", Fault::none},
    FaultName{"refuse", Fault::refuse},
    FaultName{"close", Fault::close},
    FaultName{"stall", Fault::stall},
    FaultName{"keep-open", Fault::keepOpen},
    FaultName{"zero-results", Fault::zeroResults},
    FaultName{"over-query-limit", Fault::overQueryLimit},
    FaultName{"no-closing-tag", Fault::noClosingTag},
    FaultName{"several-results", Fault::severalResults},
    FaultName{"huge", Fault::huge},
    FaultName{"trickle", Fault::trickle},
    FaultName{"crlf", Fault::crlf},
    FaultName{"long-address", Fault::longAddress},
};

struct Place {
    std::string_view town;
    std::string_view statePostal;
    std::string_view country;
};

// Text goes into the XML unescaped, so an ampersand must be written here already escaped as &amp;.
constexpr std::array<std::string_view, 12> streets{
    "Main Street",
    "Oak Avenue",
    "Königstraße",
    "Rue de l'Église",
    "Bay &amp; Harbour Road",
    "Avenida São João",
    "Elm Street",
    "Mill Lane",
    "Ridge &amp; Valley Drive",
    "Calle del Niño",
    "Market Street",
    "Lakeshore Boulevard",
};

constexpr std::array places{
    Place{"Springfield", "IL 62701", "USA"},   Place{"Portland", "OR 97201", "USA"},
    Place{"Montréal", "QC H2X 1Y4", "Canada"}, Place{"Sydney", "NSW 2000", "Australia"},
    Place{"San José", "CA 95113", "USA"},      Place{"Düsseldorf", "NRW 40213", "Germany"},
    Place{"Austin", "TX 78701", "USA"},
};

// 64-bit FNV-1a: each byte is XORed in, then multiplied by the prime. Going through unsigned char
// gives bytes above 127 the same hash whether char is signed or not.
std::uint64_t fnv1a(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

const Place& placeFor(std::string_view latlng)
{
    // Uses the high 32 bits; the house number and street in addressFor come from lower parts of
    // the same hash.
    return places[(fnv1a(latlng) >> 32) % places.size()];
}

// "LAT,LNG" from "GET /maps/api/geocode/xml?latlng=LAT,LNG&sensor=false[ ...]"; empty when the
// request is not a reverse lookup of two numbers.
std::optional<std::string> coordinateText(std::string_view requestLine)
{
    // For "GET /maps/api/geocode/xml?latlng=45.52,-122.67&sensor=false HTTP/1.1", this returns
    // "45.52,-122.67". A value like "12,abc" fails the second number check.
    constexpr std::string_view prefix = "GET /maps/api/geocode/xml?latlng=";
    if (!requestLine.starts_with(prefix))
        return std::nullopt;
    const std::string_view rest = requestLine.substr(prefix.size());
    const auto end = rest.find('&');
    if (end == std::string_view::npos || !rest.substr(end).starts_with("&sensor=false"))
        return std::nullopt;
    // Copied into a string so that strtod meets a terminator at the end of the coordinates instead
    // of running on into '&'.
    const std::string latlng(rest.substr(0, end));
    const char* text = latlng.c_str();
    char* stop = nullptr;
    std::strtod(text, &stop);
    if (stop == text || *stop != ',')
        return std::nullopt;
    text = stop + 1;
    std::strtod(text, &stop);
    if (stop == text || *stop != '\0')
        return std::nullopt;
    return latlng;
}

// Passing false leaves formatted_address unclosed, which is the noClosingTag fault.
std::string result(std::string_view type, std::string_view address, bool closed = true)
{
    std::string xml = " <result>\n  <type>";
    xml.append(type).append("</type>\n  <formatted_address>").append(address);
    if (closed)
        xml.append("</formatted_address>");
    xml.append("\n </result>\n");
    return xml;
}

// An empty inner part gives a response holding only the status.
std::string body(std::string_view status, std::string_view inner)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeocodeResponse>\n <status>";
    xml.append(status).append("</status>\n").append(inner).append("</GeocodeResponse>\n");
    return xml;
}

std::string results(std::string_view latlng, Fault fault)
{
    const std::string address = addressFor(latlng);
    const Place& place = placeFor(latlng);
    switch (fault) {
    case Fault::noClosingTag:
        return result("street_address", address, false);
    case Fault::crlf:
        // Replaces the ", " after the street with "," and CRLF, turning "12 Main Street, Portland,
        // ..." into "12 Main Street,\r\nPortland, ...". It counts on the ", " that addressFor
        // always puts after the street.
        return result("street_address", address.substr(0, address.find(',') + 1) + "\r\n" +
                                            address.substr(address.find(',') + 2));
    case Fault::severalResults:
        return result("street_address", address) +
               result("locality", std::string(place.town) + ", " + std::string(place.statePostal) + ", " +
                                      std::string(place.country)) +
               result("country", place.country);
    case Fault::longAddress: {
        std::string longAddress = address;
        // Appends " Annex" until the address holds at least 6000 characters.
        while (longAddress.size() < 6000)
            longAddress += " Annex";
        return result("street_address", longAddress);
    }
    case Fault::huge: {
        std::string xml = result("street_address", address);
        const std::string filler = result("route", "Filler Road, Nowhere, ZZ 00000, Atlantis");
        // Repeats the filler result until the results alone reach 1536 KiB, that is 1,572,864
        // bytes.
        while (xml.size() < 1536 * 1024)
            xml += filler;
        return xml;
    }
    default:
        return result("street_address", address);
    }
}

std::string httpReply(std::string_view statusLine, const std::string& xml)
{
    std::string reply(statusLine);
    // Content-Length counts bytes of the UTF-8 body, so a name like "Düsseldorf" adds one more
    // than its letters.
    reply.append("\r\nContent-Type: application/xml; charset=UTF-8\r\nContent-Length: ");
    reply.append(std::to_string(xml.size())).append("\r\nConnection: close\r\n\r\n").append(xml);
    return reply;
}

}  // namespace

std::optional<Fault> parseFault(std::string_view name)
{
    for (const FaultName& entry : faultTable)
        if (entry.name == name)
            return entry.fault;
    return std::nullopt;
}

std::string_view faultNames()
{
    return "none refuse close stall keep-open zero-results over-query-limit no-closing-tag several-results "
           "huge trickle crlf long-address";
}

std::string addressFor(std::string_view latlng)
{
    const std::uint64_t hash = fnv1a(latlng);
    const Place& place = placeFor(latlng);
    // The house number runs from 1 to 9899.
    std::string address = std::to_string(1 + hash % 9899);
    address.append(" ").append(streets[(hash >> 16) % streets.size()]);
    address.append(", ").append(place.town).append(", ").append(place.statePostal);
    address.append(", ").append(place.country);
    return address;
}

std::string replyFor(std::string_view requestLine, Fault fault)
{
    const auto latlng = coordinateText(requestLine);
    // A malformed request gets 400 before the fault is looked at, so zeroResults and
    // overQueryLimit apply only to well-formed lookups.
    if (!latlng)
        return httpReply("HTTP/1.1 400 Bad Request", body("INVALID_REQUEST", ""));
    if (fault == Fault::zeroResults)
        return httpReply("HTTP/1.1 200 OK", body("ZERO_RESULTS", ""));
    if (fault == Fault::overQueryLimit)
        return httpReply("HTTP/1.1 200 OK",
                         body("OVER_QUERY_LIMIT",
                              " <error_message>ERROR: You have exceeded your daily request "
                              "quota for this API.</error_message>\n"));
    return httpReply("HTTP/1.1 200 OK", body("OK", results(*latlng, fault)));
}

}  // namespace kilvar::sim
