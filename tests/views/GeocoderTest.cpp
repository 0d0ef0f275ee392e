#include "views/Geocoder.h"

#include "common/CoordinateText.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/views/GeocoderProcess.h"

#include <arpa/inet.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace kilvar {
namespace {

using namespace std::chrono_literals;

// The coordinate used by most lookups; every service fault mode answers for it, so one expected
// address and request line serve many tests.
constexpr GpsCoordinate sydney{-33.8688, 151.2093};
// The request line the local service should log for sydney: both values with six decimals,
// latitude first.
constexpr std::string_view sydneyRequestLine =
    "GET /maps/api/geocode/xml?latlng=-33.868800,151.209300&sensor=false";
// What lookupAddress returns for sydney from the local service, already decoded, so the reply's
// commas appear as "/".
constexpr std::string_view sydneyAddress = "4613 Lakeshore Boulevard/ San José/ CA 95113/ USA";

TEST(GeocodeRequest, BytesForSydney)
{
    // The request is the request line, a Host line with the given host name, and fixed headers.
    // After the last header come two CRLFs more: the blank line that ends the headers and one
    // extra.
    const std::string request = buildGeocodeRequest(
        formatCoordinate(sydney.latitude), formatCoordinate(sydney.longitude), "maps.googleapis.com");
    EXPECT_EQ(request,
              "GET /maps/api/geocode/xml?latlng=-33.868800,151.209300&sensor=false\r\n"
              "Host: maps.googleapis.com\r\n"
              "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US; rv:1.9.2.8) Gecko/20100722 "
              "Firefox/3.6.8\r\n"
              "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
              "Accept-Language: en-us,en;q=0.5\r\n"
              "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
              "\r\n"
              "\r\n");
}

TEST(GeocodeRequest, CoordinateTexts)
{
    // formatCoordinate always writes six decimals and rounds rather than cuts: 0.0000005 becomes
    // 0.000001, and 179.9999999 carries over to 180.000000.
    EXPECT_EQ(formatCoordinate(-122.084), "-122.084000");
    EXPECT_EQ(formatCoordinate(0), "0.000000");
    EXPECT_EQ(formatCoordinate(0.0000005), "0.000001");
    EXPECT_EQ(formatCoordinate(179.9999999), "180.000000");
}

TEST(GeocodeHostSetting, ParsesNameAndPort)
{
    struct Case {
        std::string_view text;
        std::string_view name;
        std::uint16_t port;
    };
    // With no colon the port defaults to 80; otherwise the part after the colon is the port. An
    // empty, non-numeric or over-65535 port gives 0, which geocodeHostProblem later rejects.
    const Case cases[] = {
        {"maps.googleapis.com", "maps.googleapis.com", 80},
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"localhost:0", "localhost", 0},
        {"localhost:", "localhost", 0},
        {"localhost:http", "localhost", 0},
        {"localhost:65536", "localhost", 0},
    };
    for (const Case& c : cases) {
        const GeocodeHost host = GeocodeHost::parse(c.text);
        // text always keeps the setting exactly as written, whatever name and port were taken from
        // it.
        EXPECT_EQ(host.text, c.text);
        EXPECT_EQ(host.name, c.name) << c.text;
        EXPECT_EQ(host.port, c.port) << c.text;
    }
}

// "https://" asks for TLS, on port 443 unless a port is given; the Host line carries the rest.
TEST(GeocodeHostSetting, HttpsMeansTls)
{
    struct Case {
        std::string_view text;
        std::string_view authority;
        std::string_view name;
        std::uint16_t port;
        bool tls;
    };
    const Case cases[] = {
        {"maps.googleapis.com", "maps.googleapis.com", "maps.googleapis.com", 80, false},
        {"https://maps.googleapis.com", "maps.googleapis.com", "maps.googleapis.com", 443, true},
        {"HTTPS://127.0.0.1:8443", "127.0.0.1:8443", "127.0.0.1", 8443, true},
        {"https://localhost:0", "localhost:0", "localhost", 0, true},
        {"https://", "", "", 443, true},
        {"http://maps.googleapis.com", "http://maps.googleapis.com", "http", 0, false},
    };
    for (const Case& c : cases) {
        const GeocodeHost host = GeocodeHost::parse(c.text);
        EXPECT_EQ(host.text, c.text);
        EXPECT_EQ(host.authority, c.authority) << c.text;
        EXPECT_EQ(host.name, c.name) << c.text;
        EXPECT_EQ(host.port, c.port) << c.text;
        EXPECT_EQ(host.tls, c.tls) << c.text;
        EXPECT_EQ(geocodeHostProblem(host).empty(), !c.name.empty() && c.port != 0) << c.text;
    }
}

TEST(GeocodeHostSetting, ReadFromPreferencesFile)
{
    // The folder carries the process id so that test processes running at the same time do not
    // share one preferences file.
    const auto folder =
        std::filesystem::temp_directory_path() / ("kilvar-geo-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "kilvar-log.prg";

    // A missing file, a missing key and a blank value all fall back to the default host text.
    EXPECT_EQ(readGeocodeHost(file).text, defaultGeocodeHostText) << "missing file";
    std::ofstream(file, std::ios::binary) << "[MapView]\r\nGMTOffset=4\r\n";
    EXPECT_EQ(readGeocodeHost(file).text, defaultGeocodeHostText) << "missing key";
    std::ofstream(file, std::ios::binary) << "[Geocoding]\r\nHost=\r\n";
    EXPECT_EQ(readGeocodeHost(file).text, defaultGeocodeHostText) << "blank value";
    // The Host key in the Geocoding section is found even after another section; lines end in
    // CRLF, as in the real file.
    std::ofstream(file, std::ios::binary)
        << "[MapView]\r\nGMTOffset=4\r\n[Geocoding]\r\nHost=127.0.0.1:8080\r\n";
    // The read value is parsed just as GeocodeHost::parse would parse it, so all fields compare
    // equal.
    EXPECT_EQ(readGeocodeHost(file), GeocodeHost::parse("127.0.0.1:8080"));

    std::filesystem::remove_all(folder);
}

TEST(GeocodeReply, XmlPartAndFirstAddress)
{
    struct Case {
        std::string_view reply;
        std::string_view address;
    };
    // The XML part is found only when "<?xml" comes after at least one byte: a reply that starts
    // with it, or lacks it, yields no address. Only the first formatted_address counts. An
    // unclosed, reversed or empty element yields an empty address.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n<?xml?><r><formatted_address>1 A St</formatted_address></r>", "1 A St"},
        {"<?xml?><formatted_address>1 A St</formatted_address>", ""},  // no status line before the XML
        {"HTTP/1.1 200 OK\r\n\r\n<formatted_address>1 A St</formatted_address>", ""},
        {"H<?xml?><formatted_address>first</formatted_address><formatted_address>second</formatted_address>",
         "first"},
        {"H<?xml?><formatted_address>unclosed", ""},
        {"H<?xml?></formatted_address><formatted_address>x", ""},
        {"H<?xml?><formatted_address></formatted_address>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractFormattedAddress(extractXmlPart(c.reply)), c.address) << c.reply;
}

TEST(GeocodeReply, AddressDecoding)
{
    struct Case {
        std::string_view raw;
        std::string_view address;
    };
    // Entities are decoded in one pass, so "&amp;lt;" becomes "&lt;". Unknown, zero, surrogate,
    // out-of-range or malformed references stay as written. Then commas become "/", and control
    // characters (C0, DEL and the two-byte C1 ones) become spaces. For example, ",\r\n" turns into
    // "/" and two spaces. Finally, leading blanks and any run of = + - @ at the start are
    // stripped, even when they came from an entity such as "&#61;".
    const Case cases[] = {
        {"1 Main St, Springfield, IL 62701, USA", "1 Main St/ Springfield/ IL 62701/ USA"},
        {"K\xC3\xB6nigstra\xC3\x9F"
         "e 5",
         "K\xC3\xB6nigstra\xC3\x9F"
         "e 5"},  // UTF-8 stays
        {"K\xF6nigstra\xDF"
         "e 5",
         "K\xC3\xB6nigstra\xC3\x9F"
         "e 5"},  // Windows-1252
        {"Bay &amp; Harbour &lt;Rd&gt; &quot;x&quot; &apos;y&apos;", "Bay & Harbour <Rd> \"x\" 'y'"},
        {"Z&#252;rich &#xFC; &#XFC;", "Z\xC3\xBCrich \xC3\xBC \xC3\xBC"},
        {"&amp;lt; stays escaped once", "&lt; stays escaped once"},
        {"&nbsp; &#0; &#xD800; &#x110000; & &#; &#x; &#12a;",
         "&nbsp; &#0; &#xD800; &#x110000; & &#; &#x; &#12a;"},
        {"12 Main St,\r\nSpringfield", "12 Main St/  Springfield"},
        {"a\tb\x7F"
         "c\x01",
         "a b c "},
        {"a&#10;b&#44;c", "a b/c"},
        {"next\xC2\x85line", "next line"},  // C1 control character
        // What a spreadsheet would run as a formula from the CSV export loses its start.
        {"=HYPERLINK(\"http://x\"/\"Home\")", "HYPERLINK(\"http://x\"/\"Home\")"},
        {"+1+cmd|' /C calc'!A0", "1+cmd|' /C calc'!A0"},
        {"-2+3", "2+3"},
        {"@SUM(1+1)*cmd", "SUM(1+1)*cmd"},
        {" =@+- =1 Main St", "1 Main St"},
        {"&#61;1+1", "1+1"},
        {"\t=1+1", "1+1"},
        {"=+-@", ""},
        {"12 Main St = Side - B", "12 Main St = Side - B"},  // only the start
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeAddress(c.raw), c.address) << c.raw;
}

// An address longer than any street address is cut after 255 characters, never inside one.
TEST(GeocodeReply, LongAddressesAreCutAfter255Characters)
{
    // The cut counts characters, not bytes: 300 two-byte characters keep 255 of them (510 bytes).
    // 254 letters followed by two three-byte characters keep 254 + 1 = 255 characters, so no
    // multi-byte sequence is split.
    EXPECT_EQ(decodeAddress(std::string(6000, 'a')), std::string(255, 'a'));
    EXPECT_EQ(decodeAddress(std::string(255, 'b')), std::string(255, 'b'));
    std::string umlauts;
    for (int i = 0; i < 300; ++i)
        umlauts += "\xC3\xBC";
    const std::string cut = decodeAddress(umlauts);
    EXPECT_EQ(cut.size(), 510u);
    EXPECT_EQ(cut, umlauts.substr(0, 510));
    EXPECT_EQ(decodeAddress(std::string(254, 'c') + "\xE2\x82\xAC\xE2\x82\xAC"),
              std::string(254, 'c') + "\xE2\x82\xAC");
}

// The client against the local service on a loopback port.
class GeocoderAgainstServer : public ::testing::Test {
protected:
    // For a server that sends its reply, or half of it, and keeps the connection open: the wait
    // after the last byte is short, yet long enough for a busy machine to deliver the first ones.
    static GeocodeLimits openReplyLimits()
    {
        // Every other limit keeps its default; only the wait for the next byte is shortened to one
        // second.
        GeocodeLimits limits;
        limits.ioTimeout = 1s;
        return limits;
    }
};

TEST_F(GeocoderAgainstServer, AnswersAddressesAndSendsTheRequestLine)
{
    // The service runs in its default mode; it logs each request line it receives, which
    // requestLines returns.
    test::GeocoderProcess server;
    const GeocodeHost host = GeocodeHost::parse(server.hostText());
    EXPECT_EQ(lookupAddress(sydney, host), sydneyAddress);
    EXPECT_EQ(lookupAddress({37.7749, -122.4194}, host),
              "6410 Ridge & Valley Drive/ Portland/ OR 97201/ USA");
    EXPECT_EQ(lookupAddress({35.6895, 139.6917}, host), "3421 Rue de l'\xC3\x89glise/ Montr\xC3\xA9"
                                                        "al/ QC H2X 1Y4/ Canada");
    const auto lines = server.requestLines();
    // One logged request line per lookup, in the order the lookups were made.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], sydneyRequestLine);
    EXPECT_EQ(lines[1], "GET /maps/api/geocode/xml?latlng=37.774900,-122.419400&sensor=false");
}

// Only a reply the server never ends (stall, keep-open) waits for the receive limit, so the cases
// that end with the connection keep the default limits and stay right on a busy machine.
TEST_F(GeocoderAgainstServer, FaultModes)
{
    struct Case {
        std::string fault;
        std::string_view address;  // what lookupAddress gives
        bool endsAtTheReceiveLimit = false;
        GeocodeFailure failure = GeocodeFailure::none;
    };
    // Each fault mode is paired with what lookupAddress returns and the failure it reports. An
    // empty address without a failure (zero-results, stall, no-closing-tag) means the reply
    // arrived but held no usable address. "ERROR" always comes with a failure cause. For huge, the
    // address is still found within the capped reply.
    const Case cases[] = {
        {"close", "ERROR", false, GeocodeFailure::noReply},
        {"stall", "", true},  // half a reply, cut before the address
        {"keep-open", sydneyAddress, true},
        {"zero-results", ""},
        {"over-query-limit", "ERROR", false, GeocodeFailure::badReply},
        {"refuse", "ERROR", false, GeocodeFailure::refused},
        {"no-closing-tag", ""},
        {"several-results", sydneyAddress},
        {"huge", sydneyAddress},
        {"crlf", "4613 Lakeshore Boulevard/  San Jos\xC3\xA9/ CA 95113/ USA"},
    };
    for (const Case& c : cases) {
        test::GeocoderProcess server(c.fault);
        // Only stall and keep-open get the one-second wait for the next byte; all other cases use
        // the default limits.
        const GeocodeLimits limits = c.endsAtTheReceiveLimit ? openReplyLimits() : GeocodeLimits{};
        GeocodeFailure failure = GeocodeFailure::none;
        EXPECT_EQ(lookupAddress(sydney, GeocodeHost::parse(server.hostText()), limits, &failure), c.address)
            << c.fault;
        EXPECT_EQ(failure, c.failure) << c.fault;
        // A refused connection never reaches the service, so nothing is logged; every other mode
        // logs exactly one request line.
        EXPECT_EQ(server.requestLines().size(), c.fault == "refuse" ? 0u : 1u) << c.fault;
    }
}

// The causes the local service cannot play, as the message names them.
TEST(GeocodeFailureText, NamesTheHostAndTheCause)
{
    const GeocodeHost host = GeocodeHost::parse("maps.example.net:8080");
    // Each message is the fixed lead, then the cause, then this shared advice.
    const std::string advice =
        ". Check the network connection, that the address service runs and that its host "
        "setting is right, then refresh the addresses again.";
    const std::pair<GeocodeFailure, std::string> cases[] = {
        {GeocodeFailure::notResolved, "the host name maps.example.net could not be resolved"},
        {GeocodeFailure::timedOut, "connection to maps.example.net:8080 timed out"},
        {GeocodeFailure::unreachable, "maps.example.net:8080 could not be reached"},
        {GeocodeFailure::sendFailed, "the request could not be sent to maps.example.net:8080"},
    };
    for (const auto& [failure, cause] : cases)
        EXPECT_EQ(geocodeFailureText(failure, host), "Addresses could not be looked up: " + cause + advice);
    EXPECT_EQ(geocodeHostProblem(host), "");
    // A host given without a port still gets 80, so it has no problem either.
    EXPECT_EQ(geocodeHostProblem(GeocodeHost::parse("maps.example.net")), "");

    EXPECT_EQ(
        geocodeFailureText(GeocodeFailure::certificateUntrusted,
                           GeocodeHost::parse("https://maps.example.net")),
        "Addresses could not be looked up: the certificate of maps.example.net:443 is not signed by an "
        "authority this computer trusts, so no position was sent to it. A network on the way may be posing "
        "as the service, or the service's certificate is wrong. Check the host setting and the computer's "
        "trusted certificates, then refresh the addresses again.");
}

TEST_F(GeocoderAgainstServer, NothingReceived)
{
    test::GeocoderProcess server("close");
    // reverseGeocode returns the raw reply bytes, or one of the geocode*Error strings when nothing
    // usable arrived; here the service closes at once.
    EXPECT_EQ(reverseGeocode(sydney, GeocodeHost::parse(server.hostText())), geocodeReceiveError);
}

TEST_F(GeocoderAgainstServer, StalledReplyKeepsWhatArrived)
{
    test::GeocoderProcess server("stall");
    const std::string reply =
        reverseGeocode(sydney, GeocodeHost::parse(server.hostText()), openReplyLimits());
    // A reply cut off mid-way is kept as far as it arrived rather than thrown away.
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n")) << reply;
    EXPECT_EQ(reply.find("</GeocodeResponse>"), std::string::npos);
}

TEST_F(GeocoderAgainstServer, ReplyIsCutAtOneMebibyte)
{
    test::GeocoderProcess server("huge");
    // The service sends more than the cap, and the reply is cut at exactly 1,048,576 bytes.
    EXPECT_EQ(reverseGeocode(sydney, GeocodeHost::parse(server.hostText())).size(), 1024u * 1024u);
}

TEST_F(GeocoderAgainstServer, RefusedConnection)
{
    test::GeocoderProcess server("refuse");
    // The connect error string from reverseGeocode reaches the caller of lookupAddress as "ERROR".
    EXPECT_EQ(reverseGeocode(sydney, GeocodeHost::parse(server.hostText())), geocodeConnectError);
    EXPECT_EQ(lookupAddress(sydney, GeocodeHost::parse(server.hostText())), "ERROR");
}

// The server sends one byte every 100 ms, far more often than the receive limit: only the overall
// limit ends the lookup, with what arrived by then.
TEST_F(GeocoderAgainstServer, TrickleEndsAtTheOverallLimit)
{
    // The full reply from a normal service gives the reference that the trickled reply must be a
    // strict prefix of.
    std::string whole;
    {
        test::GeocoderProcess server;
        whole = reverseGeocode(sydney, GeocodeHost::parse(server.hostText()));
        ASSERT_NE(whole.find("</GeocodeResponse>"), std::string::npos) << whole;
    }
    test::GeocoderProcess server("trickle");
    const GeocodeHost host = GeocodeHost::parse(server.hostText());
    GeocodeLimits limits;
    // 50 ms runs out before the first trickled byte, so nothing was received at all.
    limits.overallTimeout = 50ms;  // before the first byte
    EXPECT_EQ(reverseGeocode(sydney, host, limits), geocodeReceiveError);

    limits.overallTimeout = 1500ms;
    // At 1500 ms, with one byte about every 100 ms, some bytes have arrived but not the whole
    // reply.
    const std::string part = reverseGeocode(sydney, host, limits);
    EXPECT_FALSE(part.empty());
    EXPECT_LT(part.size(), whole.size());
    EXPECT_TRUE(whole.starts_with(part)) << part;
}

TEST(GeocoderFailures, HostsThatCannotBeUsed)
{
    // The broadcast address and a non-numeric port are both reported as resolve errors; port 0
    // makes lookupAddress give "ERROR".
    EXPECT_EQ(reverseGeocode(sydney, GeocodeHost::parse("255.255.255.255")), geocodeResolveError);
    EXPECT_EQ(reverseGeocode(sydney, GeocodeHost::parse("127.0.0.1:http")), geocodeResolveError);
    EXPECT_EQ(lookupAddress(sydney, GeocodeHost::parse("127.0.0.1:0")), "ERROR");
}

// A listener whose accept queue is full drops further connection attempts, as an unreachable
// host does: connect must give up at its own limit.
TEST(GeocoderFailures, ConnectGivesUpAtItsLimit)
{
    // Binding to port 0 lets the system pick a free loopback port, which getsockname reads back.
    // The backlog of 0 keeps the accept queue as short as the system allows.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string hostText = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    GeocodeLimits limits;
    // A short connect limit keeps each timed-out attempt quick; the short wait for bytes ends any
    // attempt that still got into the queue.
    limits.connectTimeout = 300ms;
    limits.ioTimeout = 300ms;
    // The first attempts may still fill the queue; once it is full every further one times out.
    std::string reply;
    // At most four attempts: stop at the first connect error, since earlier attempts may still be
    // queued and end otherwise.
    for (int attempt = 0; attempt < 4 && reply != geocodeConnectError; ++attempt)
        reply = reverseGeocode(sydney, GeocodeHost::parse(hostText), limits);
    EXPECT_EQ(reply, geocodeConnectError);
    ::close(listener);
}

// Cancel closes the connection of a lookup at a service that trickles its reply: the lookup ends
// then, not at its time limits (set far beyond the test's own here).
TEST_F(GeocoderAgainstServer, CancelEndsALookupAtATricklingService)
{
    test::GeocoderProcess server("trickle");
    // The lookup runs on the test thread while a second thread cancels it after 300 ms; the
    // jthread joins when the test ends.
    LookupCancel cancel;
    GeocodeLimits limits;
    // Ten-minute limits make sure that only the cancel can end the lookup within the test's time.
    limits.ioTimeout = 10min;
    limits.overallTimeout = 10min;
    limits.cancel = &cancel;
    std::jthread canceller([&cancel] {
        std::this_thread::sleep_for(300ms);
        cancel.cancel();
    });
    GeocodeFailure failure = GeocodeFailure::none;
    EXPECT_EQ(lookupAddress(sydney, GeocodeHost::parse(server.hostText()), limits, &failure), "ERROR");
    EXPECT_EQ(failure, GeocodeFailure::cancelled);

    // A cancelled refresh's lookups end before they connect; a reset cancel lets them run again.
    EXPECT_EQ(lookupAddress(sydney, GeocodeHost::parse(server.hostText()), limits, &failure), "ERROR");
    EXPECT_EQ(failure, GeocodeFailure::cancelled);
    // After reset, the same limits lead to a normal lookup against a fresh default service.
    cancel.reset();
    test::GeocoderProcess plain;
    EXPECT_EQ(lookupAddress(sydney, GeocodeHost::parse(plain.hostText()), limits), sydneyAddress);
}

// Lookups over TLS against the local service, with a client that trusts the test authority alone.
class GeocoderOverTls : public ::testing::Test {
protected:
    // The certificates are made once for the whole suite inside a temporary folder;
    // TearDownTestSuite releases them before the folder that holds them.
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<test::TempFolder>();
        certificates_ = std::make_unique<test::TestCertificates>(folder_->path());
    }
    static void TearDownTestSuite()
    {
        certificates_.reset();
        folder_.reset();
    }
    void SetUp() override
    {
        // Before each test, the variables that make the client trust only the test authority are
        // set, overwriting any existing value.
        for (const auto& [name, value] : certificates_->trustingOnly())
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    void TearDown() override
    {
        // Each variable is removed after the test, so the trust setting holds only within this
        // suite's tests.
        for (const auto& [name, value] : certificates_->trustingOnly())
            ::unsetenv(name.c_str());
    }

    static std::string https(const std::string& host, std::uint16_t port)
    {
        return "https://" + host + ":" + std::to_string(port);
    }

    static std::unique_ptr<test::TempFolder> folder_;
    static std::unique_ptr<test::TestCertificates> certificates_;
};

std::unique_ptr<test::TempFolder> GeocoderOverTls::folder_;
std::unique_ptr<test::TestCertificates> GeocoderOverTls::certificates_;

// The same request as over plain HTTP, to a name or an address the certificate is made out to.
TEST_F(GeocoderOverTls, ATrustedCertificateForTheHostAnswers)
{
    // "none" runs the service with no fault; the options make it serve TLS with a certificate from
    // the trusted authority.
    test::GeocoderProcess server("none", certificates_->trusted().serviceOptions());
    // The certificate covers both the name and the loopback address, so both kinds of host pass
    // the host check.
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        GeocodeFailure failure = GeocodeFailure::none;
        EXPECT_EQ(lookupAddress(sydney, GeocodeHost::parse(https(host, server.port())), {}, &failure),
                  sydneyAddress)
            << host;
        EXPECT_EQ(failure, GeocodeFailure::none) << host;
    }
    // One logged request line per lookup, the first identical to the plain-HTTP one.
    ASSERT_EQ(server.requestLines().size(), 2u);
    EXPECT_EQ(server.requestLines()[0], sydneyRequestLine);
}

// A certificate that fails a check ends the lookup with that check as the cause, before the
// request, and so the position, is sent.
TEST_F(GeocoderOverTls, ACertificateThatFailsACheckNamesItAndSendsNothing)
{
    struct Case {
        const char* what;
        std::vector<std::string> serviceOptions;  // none: plain HTTP
        std::string host;
        GeocodeFailure failure;
    };
    // Each case pairs a certificate, or none, with the host to ask for and the failure expected.
    // The wrong-host certificate fails both for a name and for an address. A plain-HTTP service
    // cannot complete the handshake, so the failure is tlsFailed.
    const Case cases[] = {
        {"self-signed", certificates_->untrusted().serviceOptions(), "localhost",
         GeocodeFailure::certificateUntrusted},
        {"for another host", certificates_->wrongHost().serviceOptions(), "localhost",
         GeocodeFailure::certificateWrongHost},
        {"for another address", certificates_->wrongHost().serviceOptions(), "127.0.0.1",
         GeocodeFailure::certificateWrongHost},
        {"no TLS", {}, "127.0.0.1", GeocodeFailure::tlsFailed},  // the service waits for a request line
    };
    GeocodeLimits limits;
    // The one-second connect limit bounds the case where the plain service never answers the TLS
    // handshake.
    limits.connectTimeout = 1s;
    for (const Case& c : cases) {
        test::GeocoderProcess server("none", c.serviceOptions);
        GeocodeFailure failure = GeocodeFailure::none;
        EXPECT_EQ(lookupAddress(sydney, GeocodeHost::parse(https(c.host, server.port())), limits, &failure),
                  "ERROR")
            << c.what;
        EXPECT_EQ(failure, c.failure) << c.what;
        // The empty log is checked only for the TLS services.
        if (!c.serviceOptions.empty()) {
            EXPECT_TRUE(server.requestLines().empty()) << c.what;
        }
    }
}

}  // namespace
}  // namespace kilvar
