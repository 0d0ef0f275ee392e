#pragma once

#include "views/LookupCancel.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct ssl_st;
struct ssl_ctx_st;

namespace kilvar {

// The client side of TLS on a connected socket, through OpenSSL. The service's certificate must
// lead to one of the system's trusted certificates (OpenSSL's store, /etc/ssl/certs; SSL_CERT_FILE
// and SSL_CERT_DIR name another store, as for every program on OpenSSL) and be made out to the host
// name or address that was asked for; otherwise the handshake fails and says which check failed.
// The socket is made non-blocking: each step waits for it until its deadline or the cancel.
class TlsSession {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    enum class Result {
        ok,
        timedOut,
        cancelled,
        closed,     // the service ended the connection
        untrusted,  // the certificate does not lead to a trusted one
        wrongHost,  // the certificate is made out to another name or address
        expired,    // the certificate has expired or is not valid yet
        rejected,   // the certificate failed another check
        failed,     // no TLS connection (the service does not speak TLS, or no common protocol)
    };

    TlsSession(int fd, const LookupCancel* cancel);
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;
    ~TlsSession();

    Result handshake(const std::string& hostName, Deadline deadline);
    Result send(std::string_view bytes, Deadline deadline);
    // Up to `size` bytes of the reply into buffer: ok with their count, or why none came.
    Result receive(char* buffer, std::size_t size, Deadline deadline, std::size_t& count);

private:
    Result waitFor(int sslError, Deadline deadline);
    Result verifyFailure() const;

    int fd_;
    const LookupCancel* cancel_;
    // OpenSSL writes to the socket without MSG_NOSIGNAL: a service that closes early must not end
    // the program with SIGPIPE, so the signal is held back on this thread while the session lives.
    sigset_t previousMask_{};
    std::unique_ptr<ssl_ctx_st, void (*)(ssl_ctx_st*)> context_;
    std::unique_ptr<ssl_st, void (*)(ssl_st*)> ssl_;
};

}  // namespace kilvar
