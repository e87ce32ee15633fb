// The LDAP backend: a server read with one-level searches and the simple paged results control,
// entries kept so that every name handed out leads back to its directory entry.
#include "client/backends.h"
#include "client/codepage.h"
#include "client/dn.h"
#include "client/filter.h"
#include "client/find.h"
#include "client/no_sigpipe.h"
#include "client/service.h"
#include "client/tls_check.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <ldap.h>
#include <sasl/sasl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace vesc {
namespace {

const char kEveryObject[] = "(objectClass=*)";
const char kObjectClass[] = "objectClass";

// The tree holds 32,767 lines: one object more tells a listing that its container was cut.
constexpr int kListingLimit = 32768;
// No message of an entry's names and classes comes near this; libldap refuses a bigger one
// before allocating it.
constexpr ber_len_t kMaxMessage = 4u << 20;
// A name holds 256 characters, and a character is at most four bytes of UTF-8.
constexpr size_t kMaxNameValue = 4 * NW_MAX_DN_CHARS;
// What one read from the connection takes at most.
constexpr int kReadAhead = 64 << 10;

std::atomic<long> gRequests{0};
std::atomic<long> gConnects{0};

void Complain(const std::string& what) {
    fprintf(stderr, "vesdir client: %s\n", what.c_str());
}

bool IsTransport(int rc) {
    return rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR || rc == LDAP_TIMEOUT ||
           rc == LDAP_UNAVAILABLE || rc == LDAP_BUSY;
}

NWDSCCODE MapResult(int rc) {
    switch (rc) {
    case LDAP_SUCCESS:
        return 0;
    case LDAP_NO_SUCH_OBJECT:
        return ERR_NO_SUCH_ENTRY;
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_AUTH_METHOD_NOT_SUPPORTED:
    case LDAP_AUTH_UNKNOWN:
        return ERR_FAILED_AUTHENTICATION;
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_CONFIDENTIALITY_REQUIRED:
    case LDAP_STRONG_AUTH_REQUIRED:
        return ERR_NO_ACCESS;
    case LDAP_SIZELIMIT_EXCEEDED:
    case LDAP_ADMINLIMIT_EXCEEDED:
    case LDAP_TIMELIMIT_EXCEEDED:
        return ERR_SIZE_LIMIT_EXCEEDED;
    case LDAP_INVALID_DN_SYNTAX:
        return ERR_ILLEGAL_DS_NAME;
    case LDAP_FILTER_ERROR:
        return ERR_BAD_SYNTAX;
    default:
        return IsTransport(rc) ? ERR_TRANSPORT_FAILURE : ERR_INVALID_REQUEST;
    }
}

// Reads the bind password; refuses a file others can read.
bool ReadSecret(const std::string& path, std::string& out, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "password file " + path + ": " + strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "password file " + path + " is not a regular file";
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        close(fd);
        error = "password file " + path + " may be read by others; make it private (chmod 600)";
        return false;
    }
    char chunk[512];
    ssize_t n;
    out.clear();
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<size_t>(n));
    explicit_bzero(chunk, sizeof chunk);
    close(fd);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    if (out.empty()) {
        error = "password file " + path + " is empty";
        return false;
    }
    return true;
}

// A client key is a secret like a password file.
bool CheckPrivateKey(const std::string& path, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "client key file " + path + " is not a regular file";
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        error = "client key file " + path + " may be read by others; make it private (chmod 600)";
        return false;
    }
    return true;
}

// libldap (2.5, GnuTLS) makes the handshake on a non-blocking socket and retries it until the
// socket is writable, which it always is: a server that never answers keeps it going for ever.
// A GnuTLS handshake timeout ends it. GnuTLS then asks whether data waits before each read, on
// a transport of libldap's that is no socket; the read that follows finds out instead.
int ReadThenSee(gnutls_transport_ptr_t, unsigned int) {
    return 1;
}

int BoundHandshake(LDAP*, void* ssl, void*, void* arg) {
    if (ssl && arg) {
        // libldap's GnuTLS session record starts with the session
        gnutls_session_t session = *static_cast<gnutls_session_t*>(ssl);
        gnutls_transport_set_pull_timeout_function(session, ReadThenSee);
        gnutls_handshake_set_timeout(session, 1000u * (unsigned)*static_cast<const int*>(arg));
    }
    return 0;
}

bool TlsIsGnuTls() {
    char* package = nullptr;
    bool gnutls = ldap_get_option(nullptr, LDAP_OPT_X_TLS_PACKAGE, &package) == LDAP_OPT_SUCCESS &&
                  package && std::strcmp(package, "GnuTLS") == 0;
    ldap_memfree(package);
    return gnutls;
}

std::string Diagnostic(LDAP* ld) {
    char* diag = nullptr;
    ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diag);
    std::string out = diag ? diag : "";
    ldap_memfree(diag);
    return out;
}

// "Strong(er) authentication required: what the server added".
std::string Reason(int rc, const std::string& diag) {
    return std::string(ldap_err2string(rc)) + (diag.empty() ? "" : ": " + diag);
}

// Refusals that more protection (TLS, a signing SASL bind) would have avoided.
bool WantsProtection(int rc, const std::string& diag) {
    return rc == LDAP_STRONG_AUTH_REQUIRED || rc == LDAP_CONFIDENTIALITY_REQUIRED ||
           (rc == LDAP_INAPPROPRIATE_AUTH && strcasestr(diag.c_str(), "strong"));
}

struct SaslAnswers {
    std::string asked; // what the mechanism wanted that is not given, for the message
};

// Answers the SASL library: the authorization identity is the authenticated one (empty);
// names and passwords are never given, so mechanisms that need them fail.
int SaslInteract(LDAP*, unsigned, void* defaults, void* in) {
    auto* answers = static_cast<SaslAnswers*>(defaults);
    for (auto* i = static_cast<sasl_interact_t*>(in); i->id != SASL_CB_LIST_END; ++i) {
        if (i->id == SASL_CB_USER) {
            i->result = "";
            i->len = 0;
            continue;
        }
        answers->asked = i->id == SASL_CB_PASS       ? "a password"
                         : i->id == SASL_CB_AUTHNAME ? "a user name"
                         : i->id == SASL_CB_GETREALM ? "a realm"
                                                     : "an answer";
        return LDAP_OTHER;
    }
    return LDAP_SUCCESS;
}

class LdapBackend;

class LdapCursor : public Cursor {
  public:
    LdapCursor(LdapBackend* b, Entry* base, int scope, std::string filter,
               std::unique_ptr<Filter> exact)
        : backend_(b), base_(base), baseDn_(base->Dn()), scope_(scope), filter_(std::move(filter)),
          exact_(std::move(exact)) {}
    ~LdapCursor() override;
    NWDSCCODE Next(Entry*& out) override;
    NWDSCCODE FetchPage();

  private:
    friend class LdapBackend;
    LdapBackend* backend_;
    Entry* base_;
    std::string baseDn_;
    int scope_;
    std::string filter_;
    // Class terms the server can only approximate, applied to what it sends.
    std::unique_ptr<Filter> exact_;
    // Asked for besides objectClass and kept in the entries' attributes (a find's names).
    std::vector<std::string> extra_;
    berval cookie_{0, nullptr};
    bool started_ = false; // a request was sent, on connection_
    bool done_ = false;
    NWDSCCODE after_ = 0; // reported once the entries before it are out
    uint64_t connection_ = 0;
    int pending_ = -1; // the answer being read, or the next page asked for ahead
    int limit_ = 0;    // entries taken at most (0: any number)
    int received_ = 0;
    int pages_ = 0; // answers read to their end
    std::vector<Entry*> page_;
    size_t next_ = 0;
};

class LdapBackend : public Backend {
  public:
    ~LdapBackend() override {
        Disconnect();
        explicit_bzero(secret_.data(), secret_.size());
    }

    bool Init(const Config& c, std::string& error) {
        config_ = c;
        if (!c.bindDn.empty() && !ReadSecret(c.passwordFile, secret_, error)) return false;
        if (!c.tlsKey.empty() && !CheckPrivateKey(c.tlsKey, error)) return false;
        std::vector<Rdn> rdns;
        if (!ParseDn(c.base, rdns)) {
            error = "base '" + c.base + "' is not a valid distinguished name";
            return false;
        }
        if (rdns.empty()) {
            error = "the LDAP directory needs a base (base, VESDIR_BASE)";
            return false;
        }
        LDAP* probe = nullptr;
        if (ldap_initialize(&probe, c.uri.c_str()) != LDAP_SUCCESS) {
            error = "'" + c.uri + "' is not a usable LDAP address";
            return false;
        }
        ldap_unbind_ext_s(probe, nullptr, nullptr);
        std::string key = NormalizeDn(rdns);
        MakeRoot(c.base, key);
        baseDepth_ = rdns.size();
        return true;
    }

    NWDSCCODE Refresh(Entry* e) override {
        if (e == root_) return 0;
        std::vector<Entry*> found;
        NWDSCCODE rc = Search(e->Dn(), LDAP_SCOPE_BASE, "(objectClass=*)", found, e->parent);
        if (rc == ERR_NO_SUCH_ENTRY) e->gone = true;
        if (rc == 0 && found.empty()) {
            e->gone = true;
            return ERR_NO_SUCH_ENTRY;
        }
        return rc;
    }

    NWDSCCODE Open(Entry* base, int scope, const Filter* filter,
                   std::unique_ptr<Cursor>& out) override {
        std::string f;
        if (filter) {
            if (!LdapFilter(*filter, config_.classes, f)) return ERR_NO_SUCH_ATTRIBUTE;
        } else {
            f = kEveryObject;
        }
        int ldapScope = scope == DS_SEARCH_ENTRY     ? LDAP_SCOPE_BASE
                        : scope == DS_SEARCH_SUBTREE ? LDAP_SCOPE_SUBTREE
                                                     : LDAP_SCOPE_ONELEVEL;
        std::unique_ptr<Filter> exact;
        if (filter && OnlyClassTerms(*filter)) exact = std::make_unique<Filter>(*filter);
        auto cur = std::make_unique<LdapCursor>(this, base, ldapScope, f, std::move(exact));
        cur->limit_ = kListingLimit;
        NWDSCCODE rc = cur->FetchPage();
        if (rc) return rc;
        out = std::move(cur);
        return 0;
    }

    // One paged subtree search; the server's substring match is narrowed to names by
    // FindMatches, and the cap is kept by stopping early (the rest of the search is abandoned).
    NWDSCCODE Find(Entry* base, const FindQuery& q, std::vector<Entry*>& out, bool& more) override {
        out.clear();
        more = false;
        std::string f;
        if (!FindLdapFilter(q, config_.classes, f)) return ERR_NO_SUCH_ATTRIBUTE;
        auto cur = std::make_unique<LdapCursor>(this, base, LDAP_SCOPE_SUBTREE, f, nullptr);
        for (const char* a : {"cn", "ou", "o", "uid", "displayName", "sAMAccountName"})
            cur->extra_.push_back(a);
        if (q.identity) cur->extra_.insert(cur->extra_.end(), {"entryUUID", "objectGUID"});
        NWDSCCODE rc = cur->FetchPage();
        for (Entry* e = nullptr; rc == 0 && (rc = cur->Next(e)) == 0 && e;) {
            if (e == base || !FindMatches(*e, q)) continue;
            if (out.size() == q.limit) {
                more = true;
                return 0;
            }
            out.push_back(e);
        }
        if (rc == ERR_SIZE_LIMIT_EXCEEDED) {
            more = true; // the server's own limit
            return 0;
        }
        return rc;
    }

    NWDSCCODE Identity(Entry* e, std::string& out) override {
        out.clear();
        if (KnownIdentity(*e, out)) return 0;
        auto cur = std::make_unique<LdapCursor>(this, e, LDAP_SCOPE_BASE, kEveryObject, nullptr);
        cur->extra_ = {"entryUUID", "objectGUID"};
        NWDSCCODE rc = cur->FetchPage();
        if (rc == ERR_NO_SUCH_ENTRY) e->gone = true;
        if (rc) return rc;
        KnownIdentity(*e, out);
        return 0;
    }

    // One search request whose entries are adopted under parent; names and base entries only,
    // listings go through a cursor (Stream).
    NWDSCCODE Search(const std::string& base, int scope, const std::string& filter,
                     std::vector<Entry*>& found, Entry* parent) {
        NoSigpipe quiet;
        found.clear();
        bool fresh = false;
        if (!ld_) {
            NWDSCCODE rc = Connect();
            if (rc) return rc;
            fresh = true;
        }
        for (int attempt = 0;; ++attempt) {
            LDAPMessage* res = nullptr;
            int lrc = Request(base, scope, filter, &res);
            int err = errno;
            if (IsTransport(lrc) || lrc == LDAP_SERVER_DOWN) {
                ldap_msgfree(res);
                std::string why = Lost(lrc, err);
                Disconnect();
                if (!fresh && attempt == 0) {
                    NWDSCCODE rc = Connect();
                    if (rc) return rc;
                    fresh = true;
                    continue;
                }
                Complain(config_.uri + ": a search failed (" + why + ")");
                return ERR_TRANSPORT_FAILURE;
            }
            NWDSCCODE rc = MapResult(lrc);
            if (res) {
                for (LDAPMessage* m = ldap_first_entry(ld_, res); m; m = ldap_next_entry(ld_, m))
                    if (Entry* e = Make(m, scope, parent, nullptr)) found.push_back(e);
                rc = Ended(res, nullptr);
            }
            ldap_msgfree(res);
            return rc;
        }
    }

    // Reads a cursor's answer into its page one message at a time, each freed once its entry
    // is made, until the page holds a batch or the answer ends: a server that ignores paging
    // sends a whole container in one answer.
    NWDSCCODE Stream(LdapCursor* c) {
        NoSigpipe quiet;
        if (c->started_ && (c->connection_ != connection_ || !ld_))
            return ERR_TRANSPORT_FAILURE; // the connection its cookie belonged to is gone
        bool fresh = false;
        if (!ld_) {
            NWDSCCODE rc = Connect();
            if (rc) return rc;
            fresh = true;
        }
        // A paging server's page and its end fit in one batch, so the next page is asked for
        // while this one is handed out.
        const size_t batch = config_.pageSize > 0 ? size_t(config_.pageSize) + 1 : 1000;
        for (int attempt = 0;; ++attempt) {
            bool paging = pagingUsable_ && config_.pageSize > 0 && c->scope_ != LDAP_SCOPE_BASE;
            int lrc = c->pending_ >= 0 ? LDAP_SUCCESS : Send(c, paging);
            int err = 0;
            LDAPMessage* m = nullptr;
            while (lrc == LDAP_SUCCESS) {
                timeval tv{config_.timeoutSeconds, 0};
                int r = ldap_result(ld_, c->pending_, LDAP_MSG_ONE, &tv, &m);
                err = errno;
                if (r <= 0) {
                    lrc = LDAP_TIMEOUT;
                    if (r < 0) ldap_get_option(ld_, LDAP_OPT_RESULT_CODE, &lrc);
                    break;
                }
                if (r == LDAP_RES_SEARCH_RESULT) break;
                bool more = r != LDAP_RES_SEARCH_ENTRY || Take(c, m);
                ldap_msgfree(m);
                m = nullptr;
                if (!more || c->page_.size() >= batch) return 0;
            }
            if (lrc != LDAP_SUCCESS) {
                ldap_msgfree(m);
                c->pending_ = -1;
                std::string why = Lost(lrc, err);
                Disconnect();
                if (!fresh && attempt == 0 && c->pages_ == 0 && c->received_ == 0) {
                    NWDSCCODE rc = Connect();
                    if (rc) return rc;
                    fresh = true;
                    continue;
                }
                Complain(config_.uri + ": a search failed (" + why + ")");
                return ERR_TRANSPORT_FAILURE;
            }
            c->pending_ = -1;
            if (paging && c->pages_ == 0 && c->received_ == 0 && RefusesPaging(m)) {
                // A server without the paged results control (or not for this bind name):
                // one plain search instead.
                ldap_msgfree(m);
                pagingUsable_ = false;
                continue;
            }
            NWDSCCODE rc = Ended(m, paging ? &c->cookie_ : nullptr);
            ldap_msgfree(m);
            ++c->pages_;
            if (rc == ERR_SIZE_LIMIT_EXCEEDED) {
                c->after_ = rc; // the entries that came are handed out, then the error
                rc = 0;
            }
            if (rc) return rc;
            if (!paging || c->cookie_.bv_len == 0 || c->after_)
                c->done_ = true;
            else
                Prefetch(c);
            return 0;
        }
    }

    long Connects() const { return connects_; }

  protected:
    NWDSCCODE LookupChild(Entry* parent, const NameComponent& c, Entry*& out) override {
        out = nullptr;
        std::string value;
        if (!ValueUtf8(c, value)) return ERR_NO_SUCH_ENTRY;
        std::vector<Entry*> found;
        NWDSCCODE rc;
        if (!c.type.empty()) {
            std::string dn = LdapTypeOf(c.type) + "=" + EscapeDnValue(value) + "," + parent->Dn();
            rc = Search(dn, LDAP_SCOPE_BASE, "(objectClass=*)", found, parent);
        } else {
            // Any naming type the directory has shown or the names accept: the value is the
            // entry's own, whatever attribute names it.
            std::string v = EscapeFilterValue(value);
            std::string f = "(|";
            for (const std::string& t : KnownTypes()) {
                f += '(';
                f += LdapTypeOf(t);
                f += '=';
                f += v;
                f += ')';
            }
            f += ")";
            rc = Search(parent->Dn(), LDAP_SCOPE_ONELEVEL, f, found, parent);
            if (rc == 0) {
                if (parent->lookedUp.size() >= 64) parent->lookedUp.clear();
                parent->lookedUp.push_back(LookupKey(c));
            }
        }
        if (rc) return rc;
        for (Entry* e : found) {
            if (e->parent != parent) continue;
            if (!c.type.empty() && e->type != c.type) continue;
            if (NamedBy(*e, c)) {
                out = e;
                return 0;
            }
        }
        return ERR_NO_SUCH_ENTRY;
    }

    // Sends the request for a cursor's next page and returns without waiting for it, so that
    // the server prepares it while the client hands out the current one.
    void Prefetch(LdapCursor* c) {
        NoSigpipe quiet;
        if (!ld_ || c->connection_ != connection_ || c->cookie_.bv_len == 0) return;
        Send(c, true);
    }

    void Abandon(LdapCursor* c) {
        NoSigpipe quiet;
        if (c->pending_ >= 0 && ld_ && c->connection_ == connection_)
            ldap_abandon_ext(ld_, c->pending_, nullptr, nullptr);
        c->pending_ = -1;
    }

  private:
    // objectClass, and what the cursor asks for besides.
    static std::vector<char*> Attributes(LdapCursor* c) {
        static char objectClass[] = "objectClass";
        std::vector<char*> out{objectClass};
        if (c)
            for (std::string& a : c->extra_)
                out.push_back(a.data());
        out.push_back(nullptr);
        return out;
    }

    // How servers say no to the control on a first page: unavailable critical extension,
    // or an administrative limit / unwilling to perform without any entry sent.
    bool RefusesPaging(LDAPMessage* result) {
        int rc = LDAP_SUCCESS;
        if (ldap_parse_result(ld_, result, &rc, nullptr, nullptr, nullptr, nullptr, 0) !=
            LDAP_SUCCESS)
            return false;
        return rc == LDAP_UNAVAILABLE_CRITICAL_EXTENSION || rc == LDAP_ADMINLIMIT_EXCEEDED ||
               rc == LDAP_UNWILLING_TO_PERFORM;
    }

    // Why the connection was lost; err is errno right after the call that lost it.
    std::string Lost(int lrc, int err) {
        if (err == ERANGE && lrc == LDAP_SERVER_DOWN)
            return "the server sent a message of more than " + std::to_string(kMaxMessage >> 20) +
                   " MB, which the client refuses: no entry's names and classes need that much";
        return Reason(lrc, Diagnostic(ld_));
    }

    int Request(const std::string& base, int scope, const std::string& filter, LDAPMessage** res) {
        std::vector<char*> attrs = Attributes(nullptr);
        timeval tv{config_.timeoutSeconds, 0};
        ++gRequests;
        return ldap_search_ext_s(ld_, base.c_str(), scope, filter.c_str(), attrs.data(), 0, nullptr,
                                 nullptr, &tv, 0, res);
    }

    // Sends the search of a cursor's first or next page.
    int Send(LdapCursor* c, bool paging) {
        LDAPControl* page = nullptr;
        LDAPControl* ctrls[2] = {nullptr, nullptr};
        if (paging) {
            int rc = ldap_create_page_control(ld_, config_.pageSize, &c->cookie_, 1, &page);
            if (rc != LDAP_SUCCESS) return rc;
            ctrls[0] = page;
        }
        std::vector<char*> attrs = Attributes(c);
        timeval tv{config_.timeoutSeconds, 0};
        int msgid = -1;
        ++gRequests;
        int rc =
            ldap_search_ext(ld_, c->baseDn_.c_str(), c->scope_, c->filter_.c_str(), attrs.data(), 0,
                            paging ? ctrls : nullptr, nullptr, &tv, c->limit_, &msgid);
        if (page) ldap_control_free(page);
        if (rc == LDAP_SUCCESS) {
            c->pending_ = msgid;
            c->started_ = true;
            c->connection_ = connection_;
        }
        return rc;
    }

    // One entry of a cursor's answer into its page; false when the listing ends before it
    // (the rest of the answer is abandoned).
    bool Take(LdapCursor* c, LDAPMessage* m) {
        NWDSCCODE cut = 0;
        Entry* e = nullptr;
        if (c->limit_ > 0 && c->received_ >= c->limit_) {
            cut = ERR_SIZE_LIMIT_EXCEEDED; // a server that ignores the size limit too
        } else {
            ++c->received_;
            Entry* parent = c->scope_ == LDAP_SCOPE_BASE ? c->base_->parent : c->base_;
            bool tooLong = false;
            e = Make(m, c->scope_, parent, &c->extra_, &tooLong);
            // an entry no name can hold is not kept: its error ends the listing
            if (tooLong) cut = ERR_DN_TOO_LONG;
        }
        if (!cut) {
            if (e) c->page_.push_back(e);
            return true;
        }
        Abandon(c);
        c->after_ = cut;
        c->done_ = true;
        return false;
    }

    // The entry of one message the server sent, with the attributes asked for besides.
    Entry* Make(LDAPMessage* m, int scope, Entry* parent, const std::vector<std::string>* extra,
                bool* tooLong = nullptr) {
        // The name and the values are read in place, in one pass over the message.
        BerElement* ber = nullptr;
        berval dn{0, nullptr};
        if (ldap_get_dn_ber(ld_, m, &ber, &dn) != LDAP_SUCCESS || !dn.bv_val) {
            if (ber) ber_free(ber, 0);
            return nullptr;
        }
        std::string classKey;
        berval attr{0, nullptr};
        berval* values = nullptr;
        while (ldap_get_attribute_ber(ld_, m, ber, &attr, &values) == LDAP_SUCCESS && attr.bv_val) {
            bool classes = attr.bv_len == sizeof kObjectClass - 1 &&
                           strncasecmp(attr.bv_val, kObjectClass, attr.bv_len) == 0;
            for (berval* v = values; classes && v && v->bv_val; ++v) {
                classKey.append(v->bv_val, v->bv_len);
                classKey.push_back('\n');
            }
            ber_memfree(values);
            values = nullptr;
            if (classes) break;
        }
        ber_free(ber, 0);
        // the name as a C string would have it, up to a zero byte
        std::string_view name(dn.bv_val, strnlen(dn.bv_val, dn.bv_len));
        Entry* e = Place(name, classKey, scope == LDAP_SCOPE_SUBTREE ? nullptr : parent, tooLong);
        if (e && extra && !extra->empty()) Keep(m, *extra, *e);
        return e;
    }

    // The end of an answer: its result (said on standard error when it is a refusal) and the
    // cookie of the next page when one is asked for.
    NWDSCCODE Ended(LDAPMessage* res, berval* cookie) {
        int rc = LDAP_SUCCESS;
        char* diag = nullptr;
        LDAPControl** ctrls = nullptr;
        int prc = ldap_parse_result(ld_, res, &rc, nullptr, &diag, nullptr, &ctrls, 0);
        if (prc != LDAP_SUCCESS) rc = prc;
        if (cookie) {
            ber_memfree(cookie->bv_val);
            *cookie = {0, nullptr};
            LDAPControl* pc =
                ctrls ? ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, ctrls, nullptr) : nullptr;
            ber_int_t estimate = 0;
            if (pc) ldap_parse_pageresponse_control(ld_, pc, &estimate, cookie);
        }
        if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED && rc != LDAP_NO_SUCH_OBJECT)
            Complain(config_.uri + ": " + ldap_err2string(rc) +
                     (diag && *diag ? std::string(" (") + diag + ")" : "") +
                     SearchAdvice(rc, diag));
        ldap_memfree(diag);
        ldap_controls_free(ctrls);
        return MapResult(rc);
    }

    // What to do about a search the server refused for the kind of connection or bind.
    std::string SearchAdvice(int rc, const char* diag) const {
        if (rc == LDAP_CONFIDENTIALITY_REQUIRED || rc == LDAP_STRONG_AUTH_REQUIRED)
            return "; use ldaps://, --starttls (starttls = yes) or --sasl GSSAPI (sasl_mech = "
                   "GSSAPI)";
        bool anonymous = config_.bindDn.empty() && config_.saslMech.empty();
        // An Active Directory answers an anonymous search with an operations error.
        bool wantsBind = rc == LDAP_INSUFFICIENT_ACCESS || rc == LDAP_INAPPROPRIATE_AUTH ||
                         (rc == LDAP_OPERATIONS_ERROR && diag && strstr(diag, "authentication"));
        if (anonymous && wantsBind)
            return "; the server lets no anonymous client read it: bind with --bind DN "
                   "--password-file FILE (binddn, password_file) or --sasl GSSAPI (sasl_mech)";
        return "";
    }

    // The values of attributes asked for, in place of what the entry had of them.
    void Keep(LDAPMessage* m, const std::vector<std::string>& names, Entry& e) {
        for (const std::string& name : names) {
            std::string lower = name;
            for (char& ch : lower)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
            std::erase_if(e.attributes, [&](const auto& a) { return a.first == lower; });
            berval** v = ldap_get_values_len(ld_, m, name.c_str());
            for (int i = 0; v && v[i]; ++i)
                e.attributes.emplace_back(lower, std::string(v[i]->bv_val, v[i]->bv_len));
            ldap_value_free_len(v);
        }
    }

    // The entry of a dn the server sent, made or updated. A subtree search may name entries
    // whose parents it has not sent yet: those are made as containers of no known class, to be
    // filled in when they come.
    Entry* Place(std::string_view dn, const std::string& classKey, Entry* parent, bool* tooLong) {
        std::vector<Rdn> rdns;
        if (!ParseDn(dn, rdns, parent != nullptr) || rdns.empty()) return nullptr;
        if (rdns[0][0].value.size() > kMaxNameValue) {
            if (tooLong) *tooLong = true;
            return nullptr;
        }
        if (!parent) {
            if (rdns.size() <= baseDepth_) return nullptr;
            parent = root_;
            for (size_t i = rdns.size() - baseDepth_ - 1; i > 0; --i) {
                std::string key = NormalizeRdn(rdns[i]);
                auto it = parent->childByKey.find(key);
                if (it != parent->childByKey.end()) {
                    parent = it->second;
                    continue;
                }
                static const ClassMap::Result unknown{"Top", true, {}};
                parent = Adopt(parent, FormatRdn(rdns[i]), key, NdsTypeOf(rdns[i][0].type),
                               rdns[i][0].value, &unknown);
            }
        }
        std::string rdn = FormatRdn(rdns[0]);
        std::string key = NormalizeRdn(rdns[0]);
        return Adopt(parent, std::move(rdn), std::move(key), NdsTypeOf(rdns[0][0].type),
                     std::move(rdns[0][0].value), Classify(config_.classes, classKey));
    }

    NWDSCCODE Connect() {
        NoSigpipe quiet;
        LDAP* ld = nullptr;
        if (ldap_initialize(&ld, config_.uri.c_str()) != LDAP_SUCCESS) return ERR_TRANSPORT_FAILURE;
        int version = LDAP_VERSION3;
        ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
        ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
        timeval tv{config_.timeoutSeconds, 0};
        ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
        ldap_set_option(ld, LDAP_OPT_TIMEOUT, &tv);
        if (TlsIsGnuTls()) {
            ldap_set_option(ld, LDAP_OPT_X_TLS_CONNECT_CB, reinterpret_cast<void*>(BoundHandshake));
            ldap_set_option(ld, LDAP_OPT_X_TLS_CONNECT_ARG, &config_.timeoutSeconds);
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
        if (ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &zero) != LDAP_OPT_SUCCESS && UsesTls()) {
            Complain(config_.uri + ": the TLS settings cannot be used (cacert, tls_cert, tls_key)");
            ldap_unbind_ext_s(ld, nullptr, nullptr);
            return ERR_TRANSPORT_FAILURE;
        }
        if (!config_.saslMech.empty()) {
            // The service principal is named after the host as written in the address, not
            // after the name its address turns back into.
            ldap_set_option(ld, LDAP_OPT_X_SASL_NOCANON, LDAP_OPT_ON);
        }
        if (!config_.saslMech.empty()) {
            ber_len_t saslMax = 1u << 16;
            ldap_set_option(ld, LDAP_OPT_X_SASL_MAXBUFSIZE, &saslMax);
        }
        ++gConnects;
        ++connects_;
        NWDSCCODE rc = Reach(ld);
        if (rc == 0) BoundIncoming(ld);
        if (rc == 0) ReadAhead(ld);
        if (rc == 0) rc = Bind(ld);
        if (rc == 0 && !config_.saslMech.empty()) BoundIncoming(ld); // a security layer was put in
        if (rc) {
            ldap_unbind_ext_s(ld, nullptr, nullptr);
            return rc;
        }
        ld_ = ld;
        ++connection_;
        return 0;
    }

    // The connection's sockbuf (libldap's default one, made with the handle and used by the
    // connection ldap_connect opened) refuses messages over the bound.
    static void BoundIncoming(LDAP* ld) {
        Sockbuf* sb = nullptr;
        ber_len_t max = kMaxMessage;
        if (ldap_get_option(ld, LDAP_OPT_SOCKBUF, &sb) == LDAP_OPT_SUCCESS && sb)
            ber_sockbuf_ctrl(sb, LBER_SB_OPT_SET_MAX_INCOMING, &max);
    }

    // libldap reads a message's header and then its body straight from the socket, two reads
    // and a poll for each entry of a listing; a buffer under the connection's other layers takes
    // whatever the server has sent in one read.
    static void ReadAhead(LDAP* ld) {
        Sockbuf* sb = nullptr;
        int size = kReadAhead;
        if (ldap_get_option(ld, LDAP_OPT_SOCKBUF, &sb) == LDAP_OPT_SUCCESS && sb)
            ber_sockbuf_add_io(sb, &ber_sockbuf_io_readahead, LBER_SBIOD_LEVEL_PROVIDER, &size);
    }

    bool UsesTls() const { return config_.startTls || config_.uri.rfind("ldaps://", 0) == 0; }

    // Connecting before anything is asked puts the TLS handshake of ldaps:// here, where its
    // failure can be told apart from a server that cannot be reached.
    NWDSCCODE Reach(LDAP* ld) {
        int rc = ldap_connect(ld);
        if (rc != LDAP_SUCCESS) {
            std::string diag = Diagnostic(ld);
            // libldap leaves a text only when the TLS layer failed, after a connection was made
            if (UsesTls() && !diag.empty())
                ComplainTls(diag);
            else
                Complain("cannot connect to " + config_.uri + " (" + Reason(rc, diag) + ")");
            return ERR_TRANSPORT_FAILURE;
        }
        if (!config_.startTls) return 0;
        ++gRequests;
        rc = ldap_start_tls_s(ld, nullptr, nullptr);
        if (rc == LDAP_SUCCESS) return 0;
        if (rc == LDAP_CONNECT_ERROR) {
            ComplainTls(Diagnostic(ld));
            return ERR_TRANSPORT_FAILURE;
        }
        Complain(config_.uri + ": StartTLS failed: " + Reason(rc, Diagnostic(ld)));
        return IsTransport(rc) ? ERR_TRANSPORT_FAILURE : MapResult(rc);
    }

    // libldap (with GnuTLS) says only that the handshake failed; a handshake of the client's
    // own finds out why.
    void ComplainTls(const std::string& diag) {
        TlsFinding f = CheckTls(config_);
        while (!f.text.empty() && (f.text.back() == ' ' || f.text.back() == '.'))
            f.text.pop_back();
        std::string what;
        if (config_.tlsVerify && f.reached && f.status) {
            what = "the server's certificate failed verification (" + f.text + ")";
            if (f.unknownIssuer && config_.caCert.empty())
                what += "; name the CA that issued it with cacert (VESDIR_CACERT)";
            else if (f.unknownIssuer)
                what += "; it was not issued by the CA in " + config_.caCert;
            if (f.wrongName) what += "; use the host name the certificate was made for";
        } else {
            what =
                "the TLS handshake failed (" + (f.text.empty() || f.verified ? diag : f.text) + ")";
        }
        Complain(config_.uri + ": " + what);
    }

    NWDSCCODE Bind(LDAP* ld) {
        const bool sasl = !config_.saslMech.empty();
        if (!sasl && config_.bindDn.empty()) return 0;
        SaslAnswers answers;
        int rc;
        ++gRequests;
        if (sasl) {
            rc = ldap_sasl_interactive_bind_s(ld, nullptr, config_.saslMech.c_str(), nullptr,
                                              nullptr, LDAP_SASL_QUIET, SaslInteract, &answers);
        } else {
            berval cred;
            cred.bv_val = secret_.data();
            cred.bv_len = secret_.size();
            rc = ldap_sasl_bind_s(ld, config_.bindDn.c_str(), LDAP_SASL_SIMPLE, &cred, nullptr,
                                  nullptr, nullptr);
        }
        if (rc == LDAP_SUCCESS) return 0;
        const std::string& uri = config_.uri;
        const std::string& mech = config_.saslMech;
        std::string diag = Diagnostic(ld);
        // Names may be shown; the password never is.
        if (sasl && mech == "GSSAPI" && UsesTls() &&
            (rc == LDAP_UNWILLING_TO_PERFORM || WantsProtection(rc, diag))) {
            // Servers differ in what they take over TLS; none refuses GSSAPI's own layer.
            Complain(uri + ": the server refuses a SASL GSSAPI bind over TLS (" + Reason(rc, diag) +
                     "); GSSAPI signs and seals by itself: use it over ldap:// without StartTLS");
            return rc == LDAP_UNWILLING_TO_PERFORM ? ERR_FAILED_AUTHENTICATION : MapResult(rc);
        }
        if (WantsProtection(rc, diag)) {
            std::string bind = sasl ? "a SASL " + mech + " bind" : "a simple bind";
            if (!UsesTls() && !sasl)
                Complain(uri + ": the server refuses a simple bind without TLS (" +
                         Reason(rc, diag) +
                         "); use ldaps://, --starttls (starttls = yes) or --sasl GSSAPI "
                         "(sasl_mech = GSSAPI)");
            else if (!UsesTls())
                Complain(uri + ": the server refuses " + bind + " without TLS (" +
                         Reason(rc, diag) + "); use ldaps:// or --starttls (starttls = yes)");
            else
                Complain(uri + ": the server refuses " + bind + " even over TLS (" +
                         Reason(rc, diag) + ")" +
                         (sasl ? "" : "; use --sasl GSSAPI (sasl_mech = GSSAPI)"));
            return MapResult(rc);
        }
        if (IsTransport(rc)) {
            Complain(uri + ": the connection was lost during the bind (" + Reason(rc, diag) + ")");
            return ERR_TRANSPORT_FAILURE;
        }
        if (!answers.asked.empty()) {
            Complain(uri + ": the SASL mechanism " + mech + " asks for " + answers.asked +
                     ", which a SASL bind is never given; use GSSAPI or EXTERNAL");
            return ERR_FAILED_AUTHENTICATION;
        }
        if (!sasl) {
            Complain(uri + ": bind as '" + config_.bindDn + "' failed: " + Reason(rc, diag));
            return MapResult(rc);
        }
        std::string hint;
        if (rc == LDAP_LOCAL_ERROR && mech == "GSSAPI")
            hint = "; GSSAPI needs a Kerberos ticket (kinit, KRB5CCNAME) and an address naming "
                   "the server by the host name of its ldap/ service principal";
        // The SASL library found no plugin for it: GSSAPI's comes in a package of its own.
        if (rc == LDAP_AUTH_UNKNOWN)
            hint = "; this machine has no SASL module for " + mech +
                   (mech == "GSSAPI" ? " (install libsasl2-modules-gssapi-mit)" : "");
        Complain(uri + ": SASL " + mech + " bind failed: " + Reason(rc, diag) + hint);
        NWDSCCODE mapped = MapResult(rc);
        return mapped == ERR_INVALID_REQUEST ? ERR_FAILED_AUTHENTICATION : mapped;
    }

    void Disconnect() {
        NoSigpipe quiet; // closing TLS writes its alert to a connection that may be gone
        if (ld_) ldap_unbind_ext_s(ld_, nullptr, nullptr);
        ld_ = nullptr;
    }

    friend class LdapCursor;
    Config config_;
    std::string secret_;
    LDAP* ld_ = nullptr;
    uint64_t connection_ = 0;
    long connects_ = 0;
    bool pagingUsable_ = true;
    size_t baseDepth_ = 0;
    std::unordered_map<std::string, ClassMap::Result> classCache_;
};

LdapCursor::~LdapCursor() {
    backend_->Abandon(this);
    ber_memfree(cookie_.bv_val);
}

NWDSCCODE LdapCursor::FetchPage() {
    page_.clear();
    next_ = 0;
    NWDSCCODE rc = backend_->Stream(this);
    if (rc) done_ = true;
    return rc;
}

NWDSCCODE LdapCursor::Next(Entry*& out) {
    out = nullptr;
    for (;;) {
        while (next_ >= page_.size()) {
            if (done_) {
                NWDSCCODE rc = after_;
                after_ = 0;
                // Every child came: names under it need not be asked for any more.
                if (rc == 0 && scope_ == LDAP_SCOPE_ONELEVEL && filter_ == kEveryObject)
                    base_->complete = true;
                return rc;
            }
            NWDSCCODE rc = FetchPage();
            if (rc) return rc;
        }
        Entry* e = page_[next_++];
        if (exact_ && !FilterMatches(*exact_, *e)) continue;
        out = e;
        return 0;
    }
}

} // namespace

std::shared_ptr<Backend> OpenLdapBackend(const Config& config, std::string& error) {
    auto b = std::make_shared<LdapBackend>();
    if (!b->Init(config, error)) return nullptr;
    return b;
}

} // namespace vesc

long Vesc_LdapRequestCount(void) {
    return vesc::gRequests.load();
}
