#include "client/ldap/cursor.h"

#include "client/complain.h"
#include "client/ldap/advice.h"
#include "client/ldap/backend.h"
#include "client/no_sigpipe.h"

#include <cerrno>

namespace vesc {

// ---- reading ------------------------------------------------------------------------------

LdapCursor::~LdapCursor() {
    Abandon();
    ber_memfree(cookie_.bv_val);
}

NWDSCCODE LdapCursor::FetchPage() {
    page_.clear();
    next_ = 0;
    NWDSCCODE rc = ReadPage();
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
                if (rc == 0 && NextSearch()) continue;
                // Every child came: names under it need not be asked for any more.
                if (rc == 0 && request_.scope == LDAP_SCOPE_ONELEVEL &&
                    request_.filter == kEveryObject)
                    request_.parent->complete = true;
                return rc;
            }
            NWDSCCODE rc = FetchPage();
            if (rc && followed_) {
                // what a referral's server did not give is left out, the rest still comes
                Complain("the entries below " + request_.baseDn + " on " + request_.link->Uri() +
                         " are left out (error " + std::to_string(rc) + ")");
                after_ = 0;
                continue;
            }
            if (rc) return rc;
        }
        Entry* e = page_[next_++];
        if (!request_.probe && !backend_.Admit(e, request_, more_)) continue;
        if (request_.exact && !FilterMatches(*request_.exact, *e)) continue;
        out = e;
        return 0;
    }
}

bool LdapCursor::NextSearch() {
    if (more_.empty()) return false;
    Abandon();
    request_ = std::move(more_.back());
    more_.pop_back();
    followed_ = true;
    ber_memfree(cookie_.bv_val);
    cookie_ = {0, nullptr};
    started_ = done_ = false;
    after_ = 0;
    connection_ = 0;
    received_ = pages_ = 0;
    page_.clear();
    next_ = 0;
    return true;
}

NWDSCCODE LdapCursor::Drain(std::vector<Entry*>& found) {
    found.clear();
    NWDSCCODE rc = FetchPage();
    for (Entry* e = nullptr; rc == 0 && (rc = Next(e)) == 0 && e;)
        found.push_back(e);
    return rc;
}

// Reads the answer into the page one message at a time, each freed once its entry is made,
// until the page holds a batch or the answer ends: a server that ignores paging sends a whole
// container in one answer. A connection lost before anything of the answer came is opened again
// and the search sent once more, while the page's time lasts; lost later, the search fails.
// The timeout setting bounds the whole page, the connection opened for it included: a server
// that sends an entry now and then does not keep it going.
NWDSCCODE LdapCursor::ReadPage() {
    NoSigpipe quiet;
    Connection& link = *request_.link;
    const Config& config = backend_.Settings();
    const Deadline deadline(config.timeoutSeconds);
    if (started_ && (connection_ != link.Generation() || !link.Handle()))
        return ERR_TRANSPORT_FAILURE; // the connection its cookie belonged to is gone
    bool fresh = false;
    if (!link.Handle()) {
        NWDSCCODE rc = link.Open(deadline);
        if (rc) return rc;
        fresh = true;
    }
    // A paging server's page and its end fit in one batch, so the next page is asked for
    // while this one is handed out.
    const size_t batch = config.pageSize > 0 ? size_t(config.pageSize) + 1 : 1000;
    for (int attempt = 0;; ++attempt) {
        bool paging = request_.paged && !link.pagingRefused && config.pageSize > 0 &&
                      request_.scope != LDAP_SCOPE_BASE;
        int lrc = LDAP_SUCCESS;
        if (pending_ < 0) {
            lrc = Send(paging);
            // a request libldap would not send is no lost connection
            if (lrc != LDAP_SUCCESS && !IsTransport(lrc)) return MapResult(lrc);
        }
        LDAP* ld = link.Handle();
        int err = 0;
        LDAPMessage* m = nullptr;
        while (lrc == LDAP_SUCCESS) {
            timeval tv = deadline.Remaining();
            int r = ldap_result(ld, pending_, LDAP_MSG_ONE, &tv, &m);
            err = errno;
            if (r <= 0) {
                lrc = LDAP_TIMEOUT;
                if (r < 0) ldap_get_option(ld, LDAP_OPT_RESULT_CODE, &lrc);
                break;
            }
            if (r == LDAP_RES_SEARCH_RESULT) break;
            if (r == LDAP_RES_SEARCH_REFERENCE && !request_.probe)
                backend_.Referenced(m, request_, page_, more_);
            bool more = r != LDAP_RES_SEARCH_ENTRY || Take(m);
            ldap_msgfree(m);
            m = nullptr;
            if (!more || page_.size() >= batch) return 0;
        }
        if (lrc != LDAP_SUCCESS) {
            ldap_msgfree(m);
            pending_ = -1;
            std::string why = LostReason(lrc, err, Diagnostic(ld));
            link.Close();
            // a wait that ended with the page's time leaves none for another connection
            bool spent = lrc == LDAP_TIMEOUT || deadline.Passed();
            if (!fresh && !spent && attempt == 0 && pages_ == 0 && received_ == 0) {
                NWDSCCODE rc = link.Open(deadline);
                if (rc) return rc;
                fresh = true;
                continue;
            }
            Complain(config.uri + ": a search failed (" + why + ")");
            return ERR_TRANSPORT_FAILURE;
        }
        pending_ = -1;
        if (paging && pages_ == 0 && received_ == 0 && RefusesPaging(m)) {
            // A server without the paged results control (or not for this bind name):
            // one plain search instead.
            ldap_msgfree(m);
            link.pagingRefused = true;
            continue;
        }
        NWDSCCODE rc = Ended(m, paging);
        ldap_msgfree(m);
        ++pages_;
        if (rc == ERR_SIZE_LIMIT_EXCEEDED) {
            after_ = rc; // the entries that came are handed out, then the error
            rc = 0;
        }
        if (rc) return rc;
        if (!paging || cookie_.bv_len == 0 || after_)
            done_ = true;
        else
            Prefetch();
        return 0;
    }
}

// One entry of the answer into the page; false when the listing ends before it (the rest of
// the answer is abandoned).
bool LdapCursor::Take(LDAPMessage* m) {
    NWDSCCODE cut = 0;
    Entry* e = nullptr;
    if (request_.limit > 0 && received_ >= request_.limit) {
        cut = ERR_SIZE_LIMIT_EXCEEDED; // a server that ignores the size limit too
    } else if (request_.probe) {
        ++received_;
        ReadEntry(request_.link->Handle(), m, nullptr, &request_.probe->classKey,
                  &request_.probe->refs, nullptr);
        request_.probe->found = true;
    } else {
        ++received_;
        bool tooLong = false;
        e = backend_.Make(m, request_, &tooLong);
        // an entry no name can hold is not kept: its error ends the listing
        if (tooLong) cut = ERR_DN_TOO_LONG;
    }
    if (!cut) {
        if (e) page_.push_back(e);
        return true;
    }
    Abandon();
    after_ = cut;
    done_ = true;
    return false;
}

// The end of an answer: its result (said on standard error when it is a refusal) and the
// cookie of the next page when one is asked for.
NWDSCCODE LdapCursor::Ended(LDAPMessage* res, bool paging) {
    LDAP* ld = request_.link->Handle();
    int rc = LDAP_SUCCESS;
    char* diag = nullptr;
    char** referrals = nullptr;
    LDAPControl** ctrls = nullptr;
    int prc = ldap_parse_result(ld, res, &rc, nullptr, &diag, &referrals, &ctrls, 0);
    if (prc != LDAP_SUCCESS) rc = prc;
    if (rc == LDAP_REFERRAL) {
        std::vector<std::string> urls;
        for (char** u = referrals; u && *u; ++u)
            urls.push_back(*u);
        ldap_memvfree(reinterpret_cast<void**>(referrals));
        ldap_memfree(diag);
        ldap_controls_free(ctrls);
        if (request_.probe) {
            request_.probe->referrals = urls;
            return 0;
        }
        // Below a referral entry the client did not meet on its way down.
        Complain(ReferredElsewhere(request_.baseDn, request_.link->Uri(), urls));
        return ERR_NO_SUCH_ENTRY;
    }
    ldap_memvfree(reinterpret_cast<void**>(referrals));
    if (paging) {
        ber_memfree(cookie_.bv_val);
        cookie_ = {0, nullptr};
        LDAPControl* pc =
            ctrls ? ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, ctrls, nullptr) : nullptr;
        ber_int_t estimate = 0;
        if (pc) ldap_parse_pageresponse_control(ld, pc, &estimate, &cookie_);
    }
    std::string said = SearchRefusal(request_.link->Settings(), rc, diag);
    if (!said.empty()) Complain(said);
    ldap_memfree(diag);
    ldap_controls_free(ctrls);
    return MapResult(rc);
}

// How servers say no to the control on a first page: unavailable critical extension,
// or an administrative limit / unwilling to perform without any entry sent.
bool LdapCursor::RefusesPaging(LDAPMessage* result) {
    int rc = LDAP_SUCCESS;
    if (ldap_parse_result(request_.link->Handle(), result, &rc, nullptr, nullptr, nullptr, nullptr,
                          0) != LDAP_SUCCESS)
        return false;
    return rc == LDAP_UNAVAILABLE_CRITICAL_EXTENSION || rc == LDAP_ADMINLIMIT_EXCEEDED ||
           rc == LDAP_UNWILLING_TO_PERFORM;
}

// ---- requests -----------------------------------------------------------------------------

// Sends the search of the first or next page.
int LdapCursor::Send(bool paging) {
    Connection& link = *request_.link;
    LDAP* ld = link.Handle();
    const Config& config = backend_.Settings();
    // Referral objects come as entries (their ref values read), where the server knows the
    // control; one that does not sends continuation references instead.
    LDAPControl manageDsaIt{const_cast<char*>(LDAP_CONTROL_MANAGEDSAIT), {0, nullptr}, 0};
    LDAPControl* page = nullptr;
    LDAPControl* ctrls[3] = {&manageDsaIt, nullptr, nullptr};
    if (paging) {
        int rc = ldap_create_page_control(ld, config.pageSize, &cookie_, 1, &page);
        if (rc != LDAP_SUCCESS) return rc;
        ctrls[1] = page;
    }
    // objectClass, ref, whether the entry holds others, and what is asked for besides
    static char objectClass[] = "objectClass";
    static char ref[] = "ref";
    static char hasSubordinates[] = "hasSubordinates";
    std::vector<char*> attrs{objectClass, ref, hasSubordinates};
    for (std::string& a : request_.extra)
        attrs.push_back(a.data());
    attrs.push_back(nullptr);
    timeval tv{config.timeoutSeconds, 0};
    int msgid = -1;
    CountRequest();
    int rc = ldap_search_ext(ld, request_.baseDn.c_str(), request_.scope, request_.filter.c_str(),
                             attrs.data(), 0, ctrls, nullptr, &tv, request_.limit, &msgid);
    if (page) ldap_control_free(page);
    if (rc == LDAP_SUCCESS) {
        pending_ = msgid;
        started_ = true;
        connection_ = link.Generation();
    }
    return rc;
}

// Sends the request for the next page and returns without waiting for it, so that the server
// prepares it while the client hands out the current one.
void LdapCursor::Prefetch() {
    NoSigpipe quiet;
    Connection& link = *request_.link;
    if (!link.Handle() || connection_ != link.Generation() || cookie_.bv_len == 0) return;
    Send(true);
}

void LdapCursor::Abandon() {
    NoSigpipe quiet;
    Connection& link = *request_.link;
    if (pending_ >= 0 && link.Handle() && connection_ == link.Generation())
        ldap_abandon_ext(link.Handle(), pending_, nullptr, nullptr);
    pending_ = -1;
}

} // namespace vesc
