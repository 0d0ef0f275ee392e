/*
 * Asks a geocoding service over TCP, through TLS when the host says so, for a coordinate's address
 * and returns the raw reply text. reverseGeocode runs the steps in order: build the request, open
 * and configure a socket, resolve the host to IPv4, connect within a deadline, shake hands, send,
 * and read blocks until the reply ends. Every wait is bounded by its own limit and by one overall
 * deadline fixed at the start. Each wait can be ended early by the limits' LookupCancel. A failure
 * returns a fixed error text and, when the caller gives a slot, the GeocodeFailure kind.
 */
#include "views/Geocoder.h"

#include "common/CoordinateText.h"
#include "views/TlsSession.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kilvar {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Owns one IPv4 TCP socket for a single lookup and closes it on every return path. fd_ is -1 when
// socket() failed, which valid() reports.
class SocketHandle {
public:
    SocketHandle() : fd_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
    ~SocketHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_;
};

bool setTimeout(int fd, int option, milliseconds timeout)
{
    timeval value{};
    // Splits milliseconds into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    return ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) == 0;
}

// A dotted IPv4 address, or the first IPv4 address the name resolves to.
std::optional<in_addr> resolveHost(const std::string& name)
{
    in_addr address{};
    // A dotted literal skips the resolver. inet_addr gives INADDR_NONE for anything it cannot
    // read, so only names reach getaddrinfo.
    address.s_addr = ::inet_addr(name.c_str());
    if (address.s_addr != INADDR_NONE)
        return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    // Frees the resolver's list on every return from here on.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
    sockaddr_in resolved{};
    // Copies no more than the returned length, so a shorter address leaves the rest zeroed.
    std::memcpy(&resolved, found->ai_addr, std::min<std::size_t>(sizeof resolved, found->ai_addrlen));
    if (resolved.sin_addr.s_addr == INADDR_NONE)
        return std::nullopt;
    return resolved.sin_addr;
}

// Without a limit, connect waits minutes for an unreachable host. 0, or why the connection failed
// (ETIMEDOUT when the deadline passed).
int connectWithin(int fd, in_addr address, std::uint16_t port, Clock::time_point deadline,
                  const LookupCancel* cancel)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr = address;
    // The socket is made non-blocking so connect returns at once and the wait can honour the
    // deadline and the cancel. The old flags are put back at the end, so the plain-text send
    // blocks under SO_SNDTIMEO again.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return errno;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
        // EINPROGRESS means the connection is under way; any other errno is returned as the
        // failure.
        if (errno != EINPROGRESS)
            return errno;
        if (const SocketWait waited = waitForSocket(fd, POLLOUT, deadline, cancel);
            waited != SocketWait::ready)
            return waited == SocketWait::cancelled ? ECANCELED : ETIMEDOUT;
        // Once the socket is writable, SO_ERROR says whether the connection came up or why it did
        // not.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
            return errno;
        if (error != 0)
            return error;
    }
    return ::fcntl(fd, F_SETFL, flags) == 0 ? 0 : errno;
}

// Any errno not listed here, such as ENETUNREACH, counts as unreachable.
GeocodeFailure connectFailure(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return GeocodeFailure::refused;
    case ETIMEDOUT:
        return GeocodeFailure::timedOut;
    case ECANCELED:
        return GeocodeFailure::cancelled;
    default:
        return GeocodeFailure::unreachable;
    }
}

bool sendWhole(int fd, std::string_view request)
{
    ssize_t sent = 0;
    // The send is repeated only when a signal interrupted it. A send that takes fewer bytes than
    // the whole request returns false and is not resumed.
    do {
        sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(request.size());
}

// A service that does not answer the handshake in time does not speak TLS, as one that answers
// with something else.
GeocodeFailure handshakeFailure(TlsSession::Result result)
{
    switch (result) {
    case TlsSession::Result::cancelled:
        return GeocodeFailure::cancelled;
    case TlsSession::Result::untrusted:
        return GeocodeFailure::certificateUntrusted;
    case TlsSession::Result::wrongHost:
        return GeocodeFailure::certificateWrongHost;
    case TlsSession::Result::expired:
        return GeocodeFailure::certificateExpired;
    case TlsSession::Result::rejected:
        return GeocodeFailure::certificateRejected;
    default:
        return GeocodeFailure::tlsFailed;
    }
}

// reply holds the kept text. byteCount counts every byte received, dropped ones included, so a
// reply of only zero bytes still counts as a reply. cancelled tells the caller that the cancel
// stopped the reading.
struct Received {
    std::string reply;
    std::size_t byteCount = 0;
    bool cancelled = false;
};

// One block of the reply from the socket, or from TLS on it: its length, 0 when the reply has
// ended (the service closed, went silent past the deadline, or the lookup was cancelled).
std::size_t receiveBlock(int fd, TlsSession* tls, const LookupCancel* cancel, char* block, std::size_t wanted,
                         Clock::time_point deadline, Received& received)
{
    if (tls) {
        std::size_t count = 0;
        const TlsSession::Result result = tls->receive(block, wanted, deadline, count);
        // Any TLS result other than ok ends the reply. Only cancelled is told apart, so that the
        // caller can report it.
        received.cancelled = result == TlsSession::Result::cancelled;
        return result == TlsSession::Result::ok ? count : 0;
    }
    for (;;) {
        const SocketWait waited = waitForSocket(fd, POLLIN, deadline, cancel);
        if (waited != SocketWait::ready) {
            received.cancelled = waited == SocketWait::cancelled;
            return 0;
        }
        const ssize_t count = ::recv(fd, block, wanted, 0);
        // An interrupted recv is retried. A count of 0 (the service closed) or any other error
        // ends the reply.
        if (count < 0 && errno == EINTR)
            continue;
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }
}

// Blocks of at most 255 bytes until the server closes, a receive waits longer than ioTimeout,
// the lookup's overall deadline passes, maxReplyBytes have arrived or the lookup is cancelled.
// The reply is text: bytes after a zero byte inside a block are counted but not kept.
Received receiveReply(int fd, TlsSession* tls, const GeocodeLimits& limits, Clock::time_point overallDeadline)
{
    Received received;
    char block[256];
    while (received.byteCount < limits.maxReplyBytes) {
        // Each block may wait ioTimeout from now, but never past the overall deadline. With 10 s
        // left overall and ioTimeout 3 s, a block waits at most 3 s; with 1 s left, only 1 s.
        const auto deadline = std::min(overallDeadline, Clock::now() + limits.ioTimeout);
        // At most 255 bytes, and never past the cap. With maxReplyBytes 1000 and 900 received, 100
        // are asked for.
        const std::size_t wanted = std::min<std::size_t>(255, limits.maxReplyBytes - received.byteCount);
        const std::size_t count = receiveBlock(fd, tls, limits.cancel, block, wanted, deadline, received);
        if (count == 0)
            break;
        received.byteCount += count;
        const void* zero = std::memchr(block, 0, count);
        // Only the bytes before the block's first zero byte are kept, yet all of them count toward
        // the cap.
        const auto kept = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - block) : count;
        received.reply.append(block, kept);
    }
    return received;
}

}  // namespace

std::string reverseGeocode(GpsCoordinate coordinate, const GeocodeHost& host, const GeocodeLimits& limits,
                           GeocodeFailure* failure)
{
    // Stores why in the slot when one is given and returns the error text as the result, so
    // callers without a slot still get text.
    auto failed = [failure](GeocodeFailure why, std::string_view text) {
        if (failure)
            *failure = why;
        return std::string(text);
    };
    // Fixed before any step, so every later deadline is clipped to it.
    const auto overallDeadline = Clock::now() + limits.overallTimeout;
    const std::string request = buildGeocodeRequest(formatCoordinate(coordinate.latitude),
                                                    formatCoordinate(coordinate.longitude), host.authority);

    // send uses MSG_NOSIGNAL, so a closed connection needs no process-wide SIGPIPE setting and
    // there is no library to start.
    const SocketHandle socket;
    if (!socket.valid())
        return failed(GeocodeFailure::sendFailed, geocodeSocketError);
    if (!setTimeout(socket.fd(), SO_RCVTIMEO, limits.ioTimeout))
        return failed(GeocodeFailure::sendFailed, geocodeReceiveTimeoutError);
    if (!setTimeout(socket.fd(), SO_SNDTIMEO, limits.ioTimeout))
        return failed(GeocodeFailure::sendFailed, geocodeSendTimeoutError);
    // A host that geocodeHostProblem objects to is never resolved or connected to.
    if (!geocodeHostProblem(host).empty())
        return failed(GeocodeFailure::badHost, geocodeResolveError);
    const auto address = resolveHost(host.name);
    if (!address)
        return failed(GeocodeFailure::notResolved, geocodeResolveError);
    // Connecting gets connectTimeout, but no more than what remains of the overall time.
    const auto connectDeadline = std::min(overallDeadline, Clock::now() + limits.connectTimeout);
    if (const int error = connectWithin(socket.fd(), *address, host.port, connectDeadline, limits.cancel);
        error != 0)
        return failed(connectFailure(error), geocodeConnectError);
    // Over TLS nothing is sent before the service has shown a certificate that passes its checks.
    std::optional<TlsSession> tls;
    if (host.tls) {
        // tls is declared after socket, so it is destroyed first, while its descriptor is still
        // open.
        tls.emplace(socket.fd(), limits.cancel);
        // The handshake gets its own connectTimeout window from now, again clipped to the overall
        // deadline.
        const auto handshakeDeadline = std::min(overallDeadline, Clock::now() + limits.connectTimeout);
        if (const TlsSession::Result shaken = tls->handshake(host.name, handshakeDeadline);
            shaken != TlsSession::Result::ok)
            return failed(handshakeFailure(shaken), geocodeConnectError);
    }
    const bool sent = tls ? tls->send(request, std::min(overallDeadline, Clock::now() + limits.ioTimeout)) ==
                                TlsSession::Result::ok
                          : sendWhole(socket.fd(), request);
    // A failed send is reported as cancelled whenever the cancel has fired, whatever made the send
    // fail.
    if (!sent)
        return failed(limits.cancel && limits.cancel->cancelled() ? GeocodeFailure::cancelled
                                                                  : GeocodeFailure::sendFailed,
                      geocodeSendError);
    Received received = receiveReply(socket.fd(), tls ? &*tls : nullptr, limits, overallDeadline);
    if (received.cancelled)
        return failed(GeocodeFailure::cancelled, geocodeReceiveError);
    // Nothing arrived before the service closed or went silent, which counts as no reply. A reply
    // cut short by a timeout or the byte cap is returned as it is.
    if (received.byteCount == 0)
        return failed(GeocodeFailure::noReply, geocodeReceiveError);
    return std::move(received.reply);
}

}  // namespace kilvar
