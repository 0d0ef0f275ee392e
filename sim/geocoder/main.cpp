// kilvar-geocoder --port P [--fault MODE] [--log FILE] [--delay MS] [--tls CERT KEY]
// A local reverse-geocoding service on 127.0.0.1 for tests, benchmarks and the demo. Port 0 picks a
// free port; the port is printed on standard output. Every request line goes to the log file.
// --delay answers each request that many milliseconds late, as a slow network would.
// --tls serves over TLS with the certificate (PEM, the chain after it) and its key; a client that
// rejects the certificate sends no request and none is logged.
// SIGTERM or SIGINT stops it.

#include "sim/geocoder/GeocodeReplies.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using kilvar::sim::Fault;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

struct Options {
    int port = -1;
    Fault fault = Fault::none;
    std::string logPath;
    std::chrono::milliseconds delay{0};
    std::string certificate;  // with key: serve over TLS
    std::string key;
};

class RequestLog {
public:
    explicit RequestLog(const std::string& path)
        : file_(path.empty() ? nullptr : std::fopen(path.c_str(), "ab"))
    {}
    ~RequestLog()
    {
        if (file_)
            std::fclose(file_);
    }
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    bool failed(const std::string& path) const { return !path.empty() && !file_; }
    void write(const std::string& line)
    {
        const std::lock_guard guard(lock_);
        if (!file_)
            return;
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    std::mutex lock_;
    std::FILE* file_;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A client's connection: the socket itself, or TLS on it.
class Channel {
public:
    Channel(int fd, SSL_CTX* tls) : fd_(fd), ssl_(tls ? SSL_new(tls) : nullptr, SSL_free) {}

    // The TLS handshake; true at once without TLS.
    bool accept()
    {
        if (!ssl_)
            return true;
        const bool accepted = SSL_set_fd(ssl_.get(), fd_) == 1 && SSL_accept(ssl_.get()) == 1;
        ERR_clear_error();
        return accepted;
    }
    ssize_t receive(char* buffer, std::size_t size)
    {
        if (!ssl_)
            return ::recv(fd_, buffer, size, 0);
        const int count = SSL_read(ssl_.get(), buffer, static_cast<int>(size));
        ERR_clear_error();
        return count;
    }
    ssize_t send(std::string_view bytes)
    {
        if (!ssl_)
            return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        const int count = SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()));
        ERR_clear_error();
        return count;
    }

private:
    int fd_;
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl_;
};

void setReceiveTimeout(int fd, int seconds)
{
    timeval value{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
}

// The request up to the empty line that ends its header (or whatever came before the client
// stopped sending); the request line is its first line.
std::string readRequestLine(Channel& channel)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t count = channel.receive(buffer, sizeof buffer);
        if (count <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(count));
    }
    return request.substr(0, request.find("\r\n"));
}

bool sendAll(Channel& channel, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = channel.send(bytes);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Holds the connection until the client gives up (or for a minute at most).
void waitForClientClose(int fd, Channel& channel)
{
    setReceiveTimeout(fd, 60);
    char buffer[256];
    while (channel.receive(buffer, sizeof buffer) > 0) {
    }
}

void serve(int clientFd, SSL_CTX* tls, Fault fault, std::chrono::milliseconds delay, RequestLog& log)
{
    const Descriptor client(clientFd);
    setReceiveTimeout(client.get(), 10);
    Channel channel(client.get(), tls);
    if (!channel.accept())
        return;
    const std::string requestLine = readRequestLine(channel);
    log.write(requestLine);
    std::this_thread::sleep_for(delay);
    if (fault == Fault::close)
        return;
    const std::string reply = kilvar::sim::replyFor(requestLine, fault);
    switch (fault) {
    case Fault::stall:
        if (sendAll(channel, std::string_view(reply).substr(0, reply.size() / 2)))
            waitForClientClose(client.get(), channel);
        break;
    case Fault::keepOpen:
        if (sendAll(channel, reply))
            waitForClientClose(client.get(), channel);
        break;
    case Fault::trickle:
        for (const char byte : reply) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!sendAll(channel, std::string_view(&byte, 1)))
                break;
        }
        break;
    default:
        sendAll(channel, reply);
        break;
    }
}

bool parseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--tls") {
            if (i + 2 >= argc)
                return false;
            options.certificate = value;
            options.key = argv[++i + 1];
        } else if (name == "--port") {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || port < 0 || port > 65535)
                return false;
            options.port = static_cast<int>(port);
        } else if (name == "--fault") {
            const auto fault = kilvar::sim::parseFault(value);
            if (!fault)
                return false;
            options.fault = *fault;
        } else if (name == "--log") {
            options.logPath = value;
        } else if (name == "--delay") {
            char* end = nullptr;
            const long milliseconds = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || milliseconds < 0 || milliseconds > 60000)
                return false;
            options.delay = std::chrono::milliseconds(milliseconds);
        } else {
            return false;
        }
    }
    return i == argc && options.port >= 0;
}

void installStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// Bound to 127.0.0.1 and listening, unless connections are to be refused: then only bound, so that
// the port stays taken and every connect is refused.
int openServerSocket(int port, bool listening)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
        (listening && ::listen(fd, 64) < 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The certificate with its chain and the matching key, or none.
SSL_CTX* serverContext(const std::string& certificate, const std::string& key)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context && SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) == 1 &&
        SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) == 1 &&
        SSL_CTX_check_private_key(context) == 1)
        return context;
    SSL_CTX_free(context);
    return nullptr;
}

int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: kilvar-geocoder --port P [--fault MODE] [--log FILE] [--delay MS] [--tls CERT KEY]\n"
            "modes: %.*s\n",
            static_cast<int>(kilvar::sim::faultNames().size()), kilvar::sim::faultNames().data());
        return 64;
    }
    installStopHandlers();
    RequestLog log(options.logPath);
    if (log.failed(options.logPath)) {
        std::fprintf(stderr, "kilvar-geocoder: cannot open %s\n", options.logPath.c_str());
        return 1;
    }
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> tls(
        options.certificate.empty() ? nullptr : serverContext(options.certificate, options.key),
        SSL_CTX_free);
    if (!options.certificate.empty() && !tls) {
        std::fprintf(stderr, "kilvar-geocoder: cannot serve TLS with %s and %s\n",
                     options.certificate.c_str(), options.key.c_str());
        return 1;
    }
    const Descriptor server(openServerSocket(options.port, options.fault != Fault::refuse));
    if (server.get() < 0) {
        std::fprintf(stderr, "kilvar-geocoder: cannot use port %d: %s\n", options.port, std::strerror(errno));
        return 1;
    }
    std::printf("%d\n", boundPort(server.get()));
    std::fflush(stdout);

    while (!stopRequested) {
        if (options.fault == Fault::refuse) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        pollfd entry{server.get(), POLLIN, 0};
        if (::poll(&entry, 1, 200) <= 0)
            continue;
        const int client = ::accept(server.get(), nullptr, nullptr);
        if (client >= 0)
            std::thread(serve, client, tls.get(), options.fault, options.delay, std::ref(log)).detach();
    }
    // Connections still being served (stalled or trickling ones) end with the process.
    std::fflush(nullptr);
    std::_Exit(0);
}
