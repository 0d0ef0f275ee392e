/*
 * Runs the client side of TLS with OpenSSL on a socket that is already connected, and turns each
 * OpenSSL step into a Result. The constructor builds a context that requires TLS 1.2 or later and
 * checks the peer against the default trust store. handshake sets the name or address to check;
 * send and receive follow it. All three loop on OpenSSL's want-read and want-write through
 * waitFor, which waits on the socket until the deadline or the cancel. SIGPIPE is blocked on the
 * creating thread while the object lives, and the destructor restores the mask on whichever thread
 * runs it.
 */
#include "views/TlsSession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace kilvar {

namespace {

sigset_t brokenPipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool isIpv4Address(const std::string& name)
{
    in_addr address{};
    return ::inet_pton(AF_INET, name.c_str(), &address) == 1;
}

}  // namespace

TlsSession::TlsSession(int fd, const LookupCancel* cancel)
    : fd_(fd), cancel_(cancel), context_(SSL_CTX_new(TLS_client_method()), SSL_CTX_free),
      ssl_(nullptr, SSL_free)
{
    const sigset_t held = brokenPipe();
    // The signal is blocked before any early return, so the destructor's restore always has a
    // saved mask to put back.
    pthread_sigmask(SIG_BLOCK, &held, &previousMask_);
    if (!context_)
        return;
    SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
    // SSL_VERIFY_PEER makes a failed certificate check end the handshake; verifyFailure later
    // reads which check failed.
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(context_.get()) != 1)
        return;
    ssl_.reset(SSL_new(context_.get()));
    // A failed setup leaves ssl_ null, and handshake then reports failed.
    if (ssl_ && SSL_set_fd(ssl_.get(), fd_) != 1)
        ssl_.reset();
}

TlsSession::~TlsSession()
{
    ssl_.reset();
    context_.reset();
    // What OpenSSL left queued for this thread would otherwise be read by the next session.
    ERR_clear_error();
    const sigset_t held = brokenPipe();
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE raised while blocked stays pending and would be delivered as soon as the old mask
    // returns. When the old mask did not block it, a sigtimedwait with zero wait takes it off
    // here. When the caller already blocked it, it is left pending for the caller.
    if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&previousMask_, SIGPIPE) == 0) {
        const timespec now{0, 0};
        sigtimedwait(&held, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

TlsSession::Result TlsSession::handshake(const std::string& hostName, Deadline deadline)
{
    if (!ssl_)
        return Result::failed;
    // Non-blocking, so SSL_connect returns want-read or want-write instead of stalling. The mode
    // stays set for send and receive.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0)
        return Result::failed;
    // The name or address the certificate must be made out to; a name also tells the service which
    // of its certificates to show.
    if (isIpv4Address(hostName)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_.get()), hostName.c_str()) != 1)
            return Result::failed;
    } else if (SSL_set1_host(ssl_.get(), hostName.c_str()) != 1 ||
               SSL_set_tlsext_host_name(ssl_.get(), hostName.c_str()) != 1) {
        return Result::failed;
    }
    for (;;) {
        // Clears the thread's error queue so that SSL_get_error reflects only this call.
        ERR_clear_error();
        const int done = SSL_connect(ssl_.get());
        if (done == 1)
            return Result::ok;
        const int error = SSL_get_error(ssl_.get(), done);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return verifyFailure();
        if (const Result waited = waitFor(error, deadline); waited != Result::ok)
            return waited;
    }
}

TlsSession::Result TlsSession::send(std::string_view bytes, Deadline deadline)
{
    while (!bytes.empty()) {
        ERR_clear_error();
        std::size_t sent = 0;
        if (SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &sent) == 1) {
            // The rest, if any, is written on the next pass.
            bytes.remove_prefix(sent);
            continue;
        }
        const int error = SSL_get_error(ssl_.get(), 0);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return Result::failed;
        if (const Result waited = waitFor(error, deadline); waited != Result::ok)
            return waited;
    }
    return Result::ok;
}

TlsSession::Result TlsSession::receive(char* buffer, std::size_t size, Deadline deadline, std::size_t& count)
{
    count = 0;
    for (;;) {
        ERR_clear_error();
        if (SSL_read_ex(ssl_.get(), buffer, size, &count) == 1)
            return Result::ok;
        const int error = SSL_get_error(ssl_.get(), 0);
        // A service that closes without TLS's own closing message ends its reply all the same.
        if (error == SSL_ERROR_ZERO_RETURN || error == SSL_ERROR_SYSCALL || error == SSL_ERROR_SSL)
            return Result::closed;
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return Result::failed;
        if (const Result waited = waitFor(error, deadline); waited != Result::ok)
            return waited;
    }
}

TlsSession::Result TlsSession::waitFor(int sslError, Deadline deadline)
{
    // Want-write waits for the socket to be writable; every other error waits for it to be
    // readable.
    const short events = sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
    switch (waitForSocket(fd_, events, deadline, cancel_)) {
    case SocketWait::ready:
        return Result::ok;
    case SocketWait::cancelled:
        return Result::cancelled;
    case SocketWait::timedOut:
        break;
    }
    return Result::timedOut;
}

// Why a handshake failed: the certificate check that did not pass, or no TLS at all.
TlsSession::Result TlsSession::verifyFailure() const
{
    switch (SSL_get_verify_result(ssl_.get())) {
    case X509_V_OK:
        // The certificate passed, so the handshake failed for another reason: no TLS, or no
        // protocol both sides share.
        return Result::failed;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return Result::wrongHost;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return Result::expired;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    // The chain does not reach a trusted certificate: it is self-signed, or an issuer is unknown.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return Result::untrusted;
    default:
        return Result::rejected;
    }
}

}  // namespace kilvar
