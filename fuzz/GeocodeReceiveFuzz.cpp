// Fuzzes: kilvar_views
// libFuzzer options: -max_len=8192
// Any reply of a geocoding service, received over a loopback connection from a server in this
// program: the first byte says how many times the rest is sent, so that replies reach past the
// 1 MiB cap. The reply kept is at most 1 MiB and, without zero bytes, exactly its first MiB; the
// address looked up is "ERROR" or one comma-free line of valid UTF-8 of at most 255 characters.
#include "common/TextEncoding.h"
#include "views/Geocoder.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace kilvar;

// Serves every connection with the current reply: reads the request to its blank line, sends the
// reply, closes.
class ReplyServer {
public:
    ReplyServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        host_ = GeocodeHost::parse("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
        std::thread([this] { serve(); }).detach();
    }

    const GeocodeHost& host() const { return host_; }

    void setReply(std::string reply)
    {
        const std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }

private:
    void serve()
    {
        for (;;) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
                continue;
            readRequest(connection);
            std::string reply;
            {
                const std::lock_guard lock(mutex_);
                reply = reply_;
            }
            for (std::string_view rest = reply; !rest.empty();) {
                const ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
                if (sent <= 0)
                    break;
                rest.remove_prefix(static_cast<std::size_t>(sent));
            }
            ::close(connection);
        }
    }

    static void readRequest(int connection)
    {
        std::string request;
        char block[512];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(connection, block, sizeof block, 0);
            if (got <= 0)
                return;
            request.append(block, static_cast<std::size_t>(got));
        }
    }

    int listener_ = -1;
    GeocodeHost host_;
    std::mutex mutex_;
    std::string reply_;
};

void checkAddress(const std::string& address)
{
    if (address == "ERROR")
        return;
    if (!isValidUtf8(address))
        __builtin_trap();
    // A spreadsheet would take it for a formula.
    if (!address.empty() && std::string_view("=+-@ ").find(address.front()) != std::string_view::npos)
        __builtin_trap();
    std::size_t characters = 0;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ',' || byte < 0x20 || byte == 0x7F)
            __builtin_trap();
        characters += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
    if (characters > maxAddressLength)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ReplyServer server;
    if (size == 0)
        return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string reply;
    for (int i = 0; i <= data[0]; ++i)
        reply += body;
    server.setReply(reply);

    const GeocodeLimits limits;
    const GpsCoordinate point{37.7749, -122.4194};
    const std::string received = reverseGeocode(point, server.host(), limits);
    if (received.size() > limits.maxReplyBytes)
        __builtin_trap();
    if (!reply.empty() && reply.find('\0') == std::string::npos &&
        received != std::string_view(reply).substr(0, limits.maxReplyBytes))
        __builtin_trap();
    checkAddress(lookupAddress(point, server.host(), limits));
    return 0;
}
