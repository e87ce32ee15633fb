/*
 * Turns directory calls into LDAP searches and their answers into entries of one tree under root_.
 * A call that needs the server has Route fill a SearchRequest with the connection, the name on
 * that server and the referral anchor, sets parent, scope and filter besides, and lets an
 * LdapCursor run it. The cursor passes messages to Make, which updates entries already known, so
 * Refresh, Identity and ReadAttributes search for that effect and ignore the entries handed back.
 * Init has to succeed first: it loads the secrets and makes the root.
 */
#include "client/ldap/backend.h"

#include "client/backends.h"
#include "client/dn.h"
#include "client/find.h"
#include "client/complain.h"
#include "client/ldap/advice.h"
#include "client/ldap/cursor.h"

namespace vesc {
namespace {

// The tree holds 32,767 lines: one object more tells a listing that its container was cut.
constexpr int kListingLimit = 32768;

// A subtree search's filter that also lets the referral entries in its scope come, whose
// targets may hold what it looks for (they are handed out only when they match).
std::string WithReferrals(const std::string& filter) {
    // "(cn=a)" becomes "(|(cn=a)(objectClass=referral))"; the filter must bring its own
    // parentheses.
    return "(|" + filter + "(objectClass=referral))";
}

// The listing of a referral that does not open.
class NoEntries : public Cursor {
  public:
    NWDSCCODE Next(Entry*& out) override {
        out = nullptr;
        return 0;
    }
};

} // namespace

bool LdapBackend::Init(const Config& c, std::string& error) {
    // connection_ refers to config_ and keeps no copy, so the settings must be in place before
    // LoadSecrets is called on it.
    config_ = c;
    if (!connection_.LoadSecrets(error)) return false;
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
    // Making a handle parses the address without connecting, so a malformed one is reported here
    // and not by the first search.
    if (ldap_initialize(&probe, c.uri.c_str()) != LDAP_SUCCESS) {
        error = "'" + c.uri + "' is not a usable LDAP address";
        return false;
    }
    ldap_unbind_ext_s(probe, nullptr, nullptr);
    MakeRoot(c.base, NormalizeDn(rdns));
    baseDepth_ = rdns.size();
    return true;
}

// The root is never asked for. Only an answer that the entry is missing marks it gone; a lost
// connection or another error leaves the mark as it was.
NWDSCCODE LdapBackend::Refresh(Entry* e) {
    if (e == root_) return 0;
    SearchRequest where;
    NWDSCCODE rc = Route(e, where, true);
    if (rc) return rc;
    where.parent = e->parent;
    std::vector<Entry*> found;
    rc = Search(where, LDAP_SCOPE_BASE, kEveryObject, found);
    if (rc == ERR_NO_SUCH_ENTRY) e->gone = true;
    // A server may answer success and send no entry; that counts as missing too.
    if (rc == 0 && found.empty()) {
        e->gone = true;
        return ERR_NO_SUCH_ENTRY;
    }
    return rc;
}

NWDSCCODE LdapBackend::Open(Entry* base, int scope, const Filter* filter,
                            std::unique_ptr<Cursor>& out) {
    SearchRequest r;
    if (filter) {
        if (!LdapFilter(*filter, config_.classes, r.filter)) return ERR_NO_SUCH_ATTRIBUTE;
        // With exact set, the cursor tests each entry again with FilterMatches and drops what the
        // server matched more loosely. This is kept to class terms, as the search asks for no
        // attributes beyond those the cursor adds itself.
        if (OnlyClassTerms(*filter)) r.exact = std::make_unique<Filter>(*filter);
    } else {
        r.filter = kEveryObject;
    }
    r.scope = scope == DS_SEARCH_ENTRY     ? LDAP_SCOPE_BASE
              : scope == DS_SEARCH_SUBTREE ? LDAP_SCOPE_SUBTREE
                                           : LDAP_SCOPE_ONELEVEL;
    // A referral that is not followed gives a message and an empty listing with success, so a walk
    // over the tree goes on past it.
    if (Route(base, r, r.scope == LDAP_SCOPE_BASE)) {
        Complain(
            ReferralClosed(r.anchor->Dn(), referrals_[r.anchor].urls.front(), config_.referrals));
        out = std::make_unique<NoEntries>();
        return 0;
    }
    r.parent = r.scope == LDAP_SCOPE_BASE ? base->parent : base;
    if (r.scope == LDAP_SCOPE_SUBTREE) r.filter = WithReferrals(r.filter);
    r.limit = kListingLimit;
    auto cur = std::make_unique<LdapCursor>(*this, std::move(r));
    NWDSCCODE rc = cur->Start();
    if (rc) return rc;
    // The cursor is handed over only once started; after an error out is left untouched.
    out = std::move(cur);
    return 0;
}

NWDSCCODE LdapBackend::Find(Entry* base, const FindQuery& q, std::vector<Entry*>& out, bool& more) {
    SearchRequest r;
    if (!FindLdapFilter(q, config_.classes, types_, r.filter)) return ERR_NO_SUCH_ATTRIBUTE;
    r.extra = {"cn", "ou", "o", "uid", "displayName", "sAMAccountName"};
    if (q.identity) r.extra.insert(r.extra.end(), {"entryUUID", "objectGUID"});
    // The lambda holds q by reference, which works because Below is done with keep when it
    // returns.
    return Below(
        base, std::move(r), [&q](const Entry& e) { return FindMatches(e, q); }, q.limit, out, more);
}

// One paged subtree search; what the server matches is narrowed by keep, and the cap is kept
// by stopping early (the rest of the search is abandoned).
NWDSCCODE LdapBackend::Below(Entry* base, SearchRequest r,
                             const std::function<bool(const Entry&)>& keep, size_t limit,
                             std::vector<Entry*>& out, bool& more) {
    out.clear();
    more = false;
    if (Route(base, r, false)) {
        Complain(
            ReferralClosed(r.anchor->Dn(), referrals_[r.anchor].urls.front(), config_.referrals));
        return 0;
    }
    r.parent = base;
    r.scope = LDAP_SCOPE_SUBTREE;
    r.filter = WithReferrals(r.filter);
    LdapCursor cur(*this, std::move(r));
    NWDSCCODE rc = cur.Start();
    for (Entry* e = nullptr; rc == 0 && (rc = cur.Next(e)) == 0 && e;) {
        // A subtree search returns its own base as well, which is not below itself.
        if (e == base || !keep(*e)) continue;
        // Tested before storing, so more means that a further match really exists: with a limit of
        // 2, the third match sets it and is not stored. Leaving here destroys the cursor, which
        // abandons the search.
        if (out.size() == limit) {
            more = true;
            return 0;
        }
        out.push_back(e);
    }
    // What was gathered before the server stopped stays in out, and the call succeeds.
    if (rc == ERR_SIZE_LIMIT_EXCEEDED) {
        more = true; // the server's own limit
        return 0;
    }
    return rc;
}

NWDSCCODE LdapBackend::Identity(Entry* e, std::string& out) {
    out.clear();
    if (KnownIdentity(*e, out)) return 0;
    SearchRequest r;
    if (NWDSCCODE rc = Route(e, r, true)) return rc;
    r.parent = e->parent;
    r.filter = kEveryObject;
    r.extra = {"entryUUID", "objectGUID"};
    LdapCursor cur(*this, std::move(r));
    NWDSCCODE rc = cur.Start();
    if (rc == ERR_NO_SUCH_ENTRY) e->gone = true;
    if (rc) return rc;
    // The search has updated e, so it is looked at again. The result is not checked: success with
    // an empty out means no identity was found.
    KnownIdentity(*e, out);
    return 0;
}

// One base search for the attributes, kept in the entry as a find's are.
NWDSCCODE LdapBackend::ReadAttributes(Entry* e, const std::vector<std::string>& names) {
    SearchRequest r;
    if (NWDSCCODE rc = Route(e, r, true)) return rc;
    r.parent = e->parent;
    r.filter = kEveryObject;
    r.extra = names;
    LdapCursor cur(*this, std::move(r));
    NWDSCCODE rc = cur.Start();
    if (rc == ERR_NO_SUCH_ENTRY) e->gone = true;
    return rc;
}

NWDSCCODE LdapBackend::Search(const SearchRequest& where, int scope, const std::string& filter,
                              std::vector<Entry*>& found) {
    SearchRequest r;
    // Only the route and the parent are taken from where; a filter, limit or extra attributes set
    // there do not carry over.
    r.link = where.link;
    r.baseDn = where.baseDn;
    r.parent = where.parent;
    r.anchor = where.anchor;
    r.anchorDepth = where.anchorDepth;
    r.scope = scope;
    r.filter = filter;
    r.paged = false;
    return LdapCursor(*this, std::move(r)).Drain(found);
}

NWDSCCODE LdapBackend::LookupChild(Entry* parent, const NameComponent& c, Entry*& out) {
    out = nullptr;
    std::string value;
    if (!ValueUtf8(c, value)) return ERR_NO_SUCH_ENTRY;
    std::vector<Entry*> found;
    SearchRequest where;
    NWDSCCODE rc = Route(parent, where, false);
    if (rc) return rc;
    where.parent = parent;
    // A typed name needs no filter: its RDN is put before the parent's name, as cn=a before
    // ou=b,o=c, and that one entry is read.
    if (!c.type.empty()) {
        std::string dn;
        if (!ComponentRdn(c, dn)) return ERR_NO_SUCH_ENTRY;
        where.baseDn = dn + "," + where.baseDn;
        rc = Search(where, LDAP_SCOPE_BASE, kEveryObject, found);
    } else {
        // Any naming type the directory has shown or the names accept: the value is the
        // entry's own, whatever attribute names it.
        std::string v = EscapeFilterValue(value);
        // For value a and types that map to cn and ou this builds "(|(cn=a)(ou=a))". The value is
        // escaped first, so that parentheses or asterisks in it stay plain characters.
        std::string f = "(|";
        for (const std::string& t : types_.All()) {
            f += '(';
            f += LdapTypeOf(t);
            f += '=';
            f += v;
            f += ')';
        }
        f += ")";
        rc = Search(where, LDAP_SCOPE_ONELEVEL, f, found);
        // The name is noted even when nothing matched, but not after a failed search, which tells
        // nothing about it. At 64 names the list is emptied and starts over, which bounds its
        // size.
        if (rc == 0) {
            if (parent->lookedUp.size() >= 64) parent->lookedUp.clear();
            parent->lookedUp.push_back(LookupKey(c));
        }
    }
    if (rc) return rc;
    // The filter also matches entries that merely carry the value in some attribute, so each is
    // checked for its parent, its type if one was given, and its name. The first that fits is
    // taken.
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

std::shared_ptr<Backend> OpenLdapBackend(const Config& config, std::string& error) {
    auto b = std::make_shared<LdapBackend>();
    // No connection is made yet: the cursor's ReadPage opens it when a search finds no handle.
    if (!b->Init(config, error)) return nullptr;
    return b;
}

} // namespace vesc
