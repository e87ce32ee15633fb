// Connecting: the handle's options, the TCP connection and its TLS, the socket buffer's bounds.
#include "client/ldap/connection.h"

#include "client/complain.h"
#include "client/ldap/advice.h"
#include "client/ldap/tls_check.h"
#include "client/no_sigpipe.h"
#include "client/service.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <gnutls/gnutls.h>
#include <mutex>
#include <poll.h>
#include <vector>

namespace vesc {
namespace {

// What one read from the connection takes at most.
constexpr int kReadAhead = 64 << 10;

std::atomic<long> gRequests{0};

// A handshake being made: when it must end, and libldap's transport of it with the socket
// under it, known to WaitForData until the handshake is over.
struct Handshake {
    const Deadline& deadline;
    gnutls_transport_ptr_t transport = nullptr;
    int fd = -1;
};
std::mutex gHandshakesLock;
std::vector<const Handshake*> gHandshakes;

void Forget(const Handshake& h) {
    std::lock_guard<std::mutex> hold(gHandshakesLock);
    gHandshakes.erase(std::remove(gHandshakes.begin(), gHandshakes.end(), &h), gHandshakes.end());
}

// libldap (2.5, GnuTLS) makes the handshake on a non-blocking socket and retries it until the
// socket is writable, which it always is: a server that never answers would keep it reading
// in a loop. GnuTLS asks here whether data waits, with what is left of the handshake's time;
// the transport it names is libldap's and no socket, so the socket under it is waited on.
int WaitForData(gnutls_transport_ptr_t transport, unsigned int ms) {
    int fd = -1;
    {
        std::lock_guard<std::mutex> hold(gHandshakesLock);
        for (const Handshake* h : gHandshakes)
            if (h->transport == transport) fd = h->fd;
    }
    if (fd < 0) return 1;
    pollfd p{fd, POLLIN, 0};
    int wait = ms == GNUTLS_INDEFINITE_TIMEOUT ? -1 : static_cast<int>(ms);
    int r;
    do
        r = poll(&p, 1, wait);
    while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int BoundHandshake(LDAP* ld, void* ssl, void*, void* arg) {
    if (ssl && arg) {
        auto* h = static_cast<Handshake*>(arg);
        // libldap's GnuTLS session record starts with the session
        gnutls_session_t session = *static_cast<gnutls_session_t*>(ssl);
        Forget(*h);
        h->transport = gnutls_transport_get_ptr(session);
        ldap_get_option(ld, LDAP_OPT_DESC, &h->fd);
        {
            std::lock_guard<std::mutex> hold(gHandshakesLock);
            gHandshakes.push_back(h);
        }
        gnutls_transport_set_pull_timeout_function(session, WaitForData);
        int left = h->deadline.RemainingMs();
        gnutls_handshake_set_timeout(session, static_cast<unsigned>(std::max(left, 1)));
    }
    return 0;
}

// What is left of the request bounds libldap's next connection or answer.
void WaitAtMost(LDAP* ld, const Deadline& deadline) {
    timeval tv = deadline.Remaining();
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &tv);
}

bool TlsIsGnuTls() {
    char* package = nullptr;
    bool gnutls = ldap_get_option(nullptr, LDAP_OPT_X_TLS_PACKAGE, &package) == LDAP_OPT_SUCCESS &&
                  package && std::strcmp(package, "GnuTLS") == 0;
    ldap_memfree(package);
    return gnutls;
}

// The connection's sockbuf (libldap's default one, made with the handle and used by the
// connection ldap_connect opened) refuses messages over the bound.
void BoundIncoming(LDAP* ld) {
    Sockbuf* sb = nullptr;
    ber_len_t max = kMaxMessage;
    if (ldap_get_option(ld, LDAP_OPT_SOCKBUF, &sb) == LDAP_OPT_SUCCESS && sb)
        ber_sockbuf_ctrl(sb, LBER_SB_OPT_SET_MAX_INCOMING, &max);
}

// libldap reads a message's header and then its body straight from the socket, two reads
// and a poll for each entry of a listing; a buffer under the connection's other layers takes
// whatever the server has sent in one read.
void ReadAhead(LDAP* ld) {
    Sockbuf* sb = nullptr;
    int size = kReadAhead;
    if (ldap_get_option(ld, LDAP_OPT_SOCKBUF, &sb) == LDAP_OPT_SUCCESS && sb)
        ber_sockbuf_add_io(sb, &ber_sockbuf_io_readahead, LBER_SBIOD_LEVEL_PROVIDER, &size);
}

// libldap reads a message on a blocking socket until it is whole: half a message and nothing
// more would hold the read past any timeout. Non-blocking, the wait for the rest is libldap's
// poll, bounded by the time the request has left.
void ReadWithoutBlocking(LDAP* ld) {
    Sockbuf* sb = nullptr;
    if (ldap_get_option(ld, LDAP_OPT_SOCKBUF, &sb) == LDAP_OPT_SUCCESS && sb)
        ber_sockbuf_ctrl(sb, LBER_SB_OPT_SET_NONBLOCK, reinterpret_cast<void*>(1));
}

// libldap (with GnuTLS) says only that the handshake failed; a handshake of the client's
// own finds out why.
void ComplainTls(const Config& c, const std::string& diag, const Deadline& deadline) {
    Complain(TlsRefusal(c, CheckTls(c, deadline.RemainingMs()), diag));
}

} // namespace

void CountRequest() {
    ++gRequests;
}

Connection::~Connection() {
    Close();
    explicit_bzero(secret_.data(), secret_.size());
}

NWDSCCODE Connection::Open() {
    return Open(Deadline(config_.timeoutSeconds));
}

NWDSCCODE Connection::Open(const Deadline& deadline) {
    NoSigpipe quiet;
    LDAP* ld = nullptr;
    if (ldap_initialize(&ld, config_.uri.c_str()) != LDAP_SUCCESS) return ERR_TRANSPORT_FAILURE;
    int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    WaitAtMost(ld, deadline);
    Handshake handshake{deadline};
    if (TlsIsGnuTls()) {
        ldap_set_option(ld, LDAP_OPT_X_TLS_CONNECT_CB, reinterpret_cast<void*>(BoundHandshake));
        ldap_set_option(ld, LDAP_OPT_X_TLS_CONNECT_ARG, &handshake);
    }
    int req = config_.tlsVerify ? LDAP_OPT_X_TLS_DEMAND : LDAP_OPT_X_TLS_NEVER;
    ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &req);
    if (!config_.caCert.empty())
        ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, config_.caCert.c_str());
    if (!config_.tlsCert.empty()) {
        ldap_set_option(ld, LDAP_OPT_X_TLS_CERTFILE, config_.tlsCert.c_str());
        ldap_set_option(ld, LDAP_OPT_X_TLS_KEYFILE, config_.tlsKey.c_str());
    }
    int zero = 0;
    if (ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &zero) != LDAP_OPT_SUCCESS && UsesTls(config_)) {
        Complain(config_.uri + ": the TLS settings cannot be used (cacert, tls_cert, tls_key)");
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        return ERR_TRANSPORT_FAILURE;
    }
    if (!config_.saslMech.empty()) {
        // The service principal is named after the host as written in the address, not
        // after the name its address turns back into.
        ldap_set_option(ld, LDAP_OPT_X_SASL_NOCANON, LDAP_OPT_ON);
        ber_len_t saslMax = 1u << 16;
        ldap_set_option(ld, LDAP_OPT_X_SASL_MAXBUFSIZE, &saslMax);
    }
    NWDSCCODE rc = Reach(ld, deadline);
    Forget(handshake);
    ldap_set_option(ld, LDAP_OPT_X_TLS_CONNECT_ARG, nullptr); // the handshake's record ends here
    if (rc == 0) BoundIncoming(ld);
    if (rc == 0) ReadAhead(ld);
    if (rc == 0) ReadWithoutBlocking(ld);
    if (rc == 0) {
        WaitAtMost(ld, deadline);
        rc = Bind(ld);
    }
    if (rc == 0 && !config_.saslMech.empty()) BoundIncoming(ld); // a security layer was put in
    if (rc == 0 && checkBase_) rc = CheckBase(ld, deadline);
    // later answers are bounded by the cursor's own deadlines
    timeval whole{config_.timeoutSeconds, 0};
    if (rc == 0) ldap_set_option(ld, LDAP_OPT_TIMEOUT, &whole);
    if (rc) {
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        return rc;
    }
    ld_ = ld;
    ++generation_;
    return 0;
}

void Connection::Close() {
    NoSigpipe quiet; // closing TLS writes its alert to a connection that may be gone
    if (ld_) ldap_unbind_ext_s(ld_, nullptr, nullptr);
    ld_ = nullptr;
}

// A base the server does not have, or does not show this bind, would be listed as an empty
// tree (some servers answer a paged search of a missing base with success): it is read first.
NWDSCCODE Connection::CheckBase(LDAP* ld, const Deadline& deadline) {
    char noAttributes[] = LDAP_NO_ATTRS;
    char* attrs[] = {noAttributes, nullptr};
    timeval tv = deadline.Remaining();
    LDAPMessage* res = nullptr;
    CountRequest();
    int rc = ldap_search_ext_s(ld, config_.base.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", attrs,
                               0, nullptr, nullptr, &tv, 1, &res);
    bool found = rc == LDAP_SUCCESS && ldap_count_entries(ld, res) > 0;
    ldap_msgfree(res);
    if (found) return 0;
    std::string said;
    NWDSCCODE code = BaseRefusal(config_, rc, Diagnostic(ld), said);
    Complain(said);
    return code;
}

// Connecting before anything is asked puts the TLS handshake of ldaps:// here, where its
// failure can be told apart from a server that cannot be reached.
NWDSCCODE Connection::Reach(LDAP* ld, const Deadline& deadline) {
    int rc = ldap_connect(ld);
    if (rc != LDAP_SUCCESS) {
        std::string diag = Diagnostic(ld);
        // libldap leaves a text only when the TLS layer failed, after a connection was made
        if (UsesTls(config_) && !diag.empty())
            ComplainTls(config_, diag, deadline);
        else
            Complain("cannot connect to " + config_.uri + " (" + Reason(rc, diag) + ")");
        return ERR_TRANSPORT_FAILURE;
    }
    if (!config_.startTls) return 0;
    CountRequest();
    WaitAtMost(ld, deadline);
    rc = ldap_start_tls_s(ld, nullptr, nullptr);
    if (rc == LDAP_SUCCESS) return 0;
    if (rc == LDAP_CONNECT_ERROR) {
        ComplainTls(config_, Diagnostic(ld), deadline);
        return ERR_TRANSPORT_FAILURE;
    }
    Complain(config_.uri + ": StartTLS failed: " + Reason(rc, Diagnostic(ld)));
    return IsTransport(rc) ? ERR_TRANSPORT_FAILURE : MapResult(rc);
}

} // namespace vesc

long Vesc_LdapRequestCount(void) {
    return vesc::gRequests.load();
}
