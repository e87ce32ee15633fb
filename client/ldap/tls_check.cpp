/*
 * Makes one throwaway TLS connection to the configured LDAP server and turns the outcome into a
 * finding that can be shown to a user. CheckTls splits the address, has ConnectTo open the socket
 * and, for a scheme other than ldaps, has StartTls ask the server to switch to TLS before GnuTLS
 * takes over the same descriptor. The handshake completes without judging the certificate, which
 * is verified in a separate step, so that a rejected one still yields its status bits. Nothing is
 * kept between calls.
 */
#include "client/ldap/tls_check.h"

#include "client/bounded_file.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <ldap.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesc {
namespace {

// A bundle of many CAs fits; anything larger is no certificate file.
constexpr size_t kCertificateLimit = 1024 * 1024;

// Tries the resolved addresses in order and returns the first that connects, or -1. Each address
// gets its own wait of timeoutMs, and the caller owns the descriptor.
int ConnectTo(const std::string& host, int port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        bool ok = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            // A failed connect makes the socket ready too, so SO_ERROR has to tell success from
            // refusal.
            ok = poll(&p, 1, timeoutMs) == 1 &&
                 getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!ok) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    // Back to blocking mode: the StartTLS write and the handshake loop both count on calls that
    // wait.
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads exactly n bytes, and succeeds at once for n of 0. The wait restarts for each piece; end of
// stream before n bytes is a failure.
bool ReadFully(int fd, unsigned char* buf, size_t n, int timeoutMs) {
    for (size_t got = 0; got < n;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return false;
        ssize_t r = read(fd, buf + got, n - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// A BER length at b[*pos] (short or long form); false past end.
bool BerLength(const unsigned char* b, size_t end, size_t* pos, size_t* len) {
    if (*pos >= end) return false;
    unsigned char first = b[(*pos)++];
    if (!(first & 0x80)) {
        *len = first;
        return true;
    }
    // Long form: the low seven bits count the length bytes that follow. For 82 01 0a, n is 2 and
    // the length is 0x01 * 256 + 0x0a = 266. A count of 0 (the indefinite form) is refused.
    size_t n = first & 0x7f;
    if (n == 0 || n > 4 || *pos + n > end) return false;
    *len = 0;
    while (n--)
        *len = (*len << 8) | b[(*pos)++];
    return true;
}

// The StartTLS extended operation, by hand: the handshake that follows must be ours.
bool StartTls(int fd, int timeoutMs) {
    static const char oid[] = "1.3.6.1.4.1.1466.20037";
    const size_t n = sizeof oid - 1;
    // The lengths are single bytes counted from the OID's 22 characters: 24 for the request (its
    // two-byte header and the OID), 29 for the whole message (three bytes of message ID, two of
    // request header, then those 24), 31 bytes sent. A longer OID must still fit req and the short
    // length form.
    unsigned char req[64] = {0x30,
                             static_cast<unsigned char>(n + 7),
                             0x02,
                             0x01,
                             0x01,
                             0x77,
                             static_cast<unsigned char>(n + 2),
                             0x80,
                             static_cast<unsigned char>(n)};
    memcpy(req + 9, oid, n);
    if (write(fd, req, n + 9) != static_cast<ssize_t>(n + 9)) return false;
    unsigned char head[6];
    if (!ReadFully(fd, head, 2, timeoutMs) || head[0] != 0x30) return false;
    // The header is read in two steps so that no byte beyond this reply is taken from the socket;
    // what follows belongs to the handshake. A second byte of 0x84 means four more length bytes,
    // which just fill head.
    size_t extra = head[1] & 0x80 ? head[1] & 0x7f : 0;
    if (extra > 4 || !ReadFully(fd, head + 2, extra, timeoutMs)) return false;
    size_t pos = 1, len = 0;
    if (!BerLength(head, 2 + extra, &pos, &len) || len > 4096) return false;
    unsigned char body[4096];
    if (!ReadFully(fd, body, len, timeoutMs)) return false;
    // messageID, then [APPLICATION 24] whose first element is the result code
    pos = 0;
    size_t l = 0;
    if (len < 2 || body[pos++] != 0x02 || !BerLength(body, len, &pos, &l)) return false;
    // The message ID is skipped, not compared: only one request was sent on this connection.
    pos += l;
    if (pos >= len || body[pos++] != 0x78 || !BerLength(body, len, &pos, &l)) return false;
    // Success is an ENUMERATED (0x0a) of length 1 and value 0. The bound is tested first, since
    // body is not filled beyond len.
    return pos + 3 <= len && body[pos] == 0x0a && body[pos + 1] == 1 && body[pos + 2] == 0;
}

} // namespace

TlsFinding CheckTls(const Config& c, int timeoutMs) {
    TlsFinding f;
    // The finding returned here, as on each early return below, has reached false and no text.
    if (timeoutMs <= 0) return f; // GnuTLS takes a handshake timeout of 0 for its default
    LDAPURLDesc* url = nullptr;
    if (ldap_url_parse(c.uri.c_str(), &url) != LDAP_URL_SUCCESS) return f;
    // Copied, because the parsed address is freed before the host is used.
    std::string host = url->lud_host && *url->lud_host ? url->lud_host : "localhost";
    bool ldaps = url->lud_scheme && strcmp(url->lud_scheme, "ldaps") == 0;
    int port = url->lud_port ? url->lud_port : ldaps ? 636 : 389;
    ldap_free_urldesc(url);
    int fd = ConnectTo(host, port, timeoutMs);
    if (fd < 0) return f;
    if (!ldaps && !StartTls(fd, timeoutMs)) {
        close(fd);
        return f;
    }
    f.reached = true;
    gnutls_certificate_credentials_t cred = nullptr;
    gnutls_session_t s = nullptr;
    gnutls_certificate_allocate_credentials(&cred);
    // Read here with a bound, as every file the client reads; GnuTLS would read them whole.
    std::string ca, cert, key, error;
    // The datum points into the string without copying, so the string must stay alive and
    // unchanged until GnuTLS has read it.
    auto datum = [](std::string& s) {
        return gnutls_datum_t{reinterpret_cast<unsigned char*>(s.data()),
                              static_cast<unsigned>(s.size())};
    };
    if (c.caCert.empty()) {
        gnutls_certificate_set_x509_system_trust(cred);
    } else if (ReadSmallFile(c.caCert, "CA certificate file", kCertificateLimit, ca, error)) {
        gnutls_datum_t d = datum(ca);
        gnutls_certificate_set_x509_trust_mem(cred, &d, GNUTLS_X509_FMT_PEM);
    }
    if (!c.tlsCert.empty() &&
        ReadSmallFile(c.tlsCert, "client certificate file", kCertificateLimit, cert, error) &&
        ReadSmallFile(c.tlsKey, "client key file", kCertificateLimit, key, error)) {
        gnutls_datum_t dc = datum(cert), dk = datum(key);
        gnutls_certificate_set_x509_key_mem(cred, &dc, &dk, GNUTLS_X509_FMT_PEM);
    }
    // The key has been parsed into the credentials by now. Unlike a plain memset, this wipe is not
    // optimised away.
    explicit_bzero(key.data(), key.size());
    gnutls_init(&s, GNUTLS_CLIENT);
    gnutls_set_default_priority(s);
    gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, cred);
    unsigned char addr[sizeof(in6_addr)];
    bool numeric =
        inet_pton(AF_INET, host.c_str(), addr) == 1 || inet_pton(AF_INET6, host.c_str(), addr) == 1;
    // Server name indication carries DNS names only, so a literal IPv4 or IPv6 address is not
    // sent.
    if (!numeric) gnutls_server_name_set(s, GNUTLS_NAME_DNS, host.c_str(), host.size());
    gnutls_transport_set_int(s, fd);
    gnutls_handshake_set_timeout(s, static_cast<unsigned>(timeoutMs));
    int rc;
    // Non-fatal results, such as a warning alert or an interrupted call, only mean that the
    // handshake must be called again.
    do {
        rc = gnutls_handshake(s);
    } while (rc < 0 && !gnutls_error_is_fatal(rc));
    if (rc < 0) {
        f.text = gnutls_strerror(rc);
    } else if (gnutls_certificate_verify_peers3(s, host.c_str(), &f.status) < 0) {
        f.text = "the server sent no certificate that could be checked";
    } else if (f.status) {
        gnutls_datum_t out{nullptr, 0};
        if (gnutls_certificate_verification_status_print(f.status, GNUTLS_CRT_X509, &out, 0) == 0) {
            f.text = reinterpret_cast<const char*>(out.data);
            // GnuTLS allocated the text, so it is copied above and released with GnuTLS' own
            // function.
            gnutls_free(out.data);
        }
        // Both bits can be set at once, so a caller may have two causes to report.
        f.unknownIssuer = f.status & GNUTLS_CERT_SIGNER_NOT_FOUND;
        f.wrongName = f.status & GNUTLS_CERT_UNEXPECTED_OWNER;
    } else {
        f.verified = true;
    }
    // The session refers to the credentials and the descriptor, so it goes first.
    gnutls_deinit(s);
    gnutls_certificate_free_credentials(cred);
    close(fd);
    return f;
}

} // namespace vesc
