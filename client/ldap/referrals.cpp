// Referrals: a referral entry's target chased with the same bind and TLS settings, requests
// about entries at or below it sent there, and continuation references turned into entries or
// further searches. What is not followed is said.
#include "client/complain.h"
#include "client/dn.h"
#include "client/ldap/advice.h"
#include "client/ldap/backend.h"

#include <algorithm>

namespace vesc {
namespace {

// Referral entries on the way down to a target, and hops of one chase, together.
constexpr int kMaxHops = 5;

// The count becomes an anchorDepth: Place drops that many trailing components from each name it is
// given. "ou=a,dc=b" gives 2, and a name that does not parse gives 0.
size_t DepthOf(const std::string& dn) {
    std::vector<Rdn> rdns;
    return ParseDn(dn, rdns) ? rdns.size() : 0;
}

// Two spellings of one name compare equal through this key. A name that does not parse stands for
// itself, so it still matches an identical text.
std::string KeyOf(const std::string& dn) {
    std::vector<Rdn> rdns;
    return ParseDn(dn, rdns) ? NormalizeDn(rdns) : dn;
}

// scheme://host:port of an LDAP URL (the host in brackets when it is an IPv6 address).
bool ServerOf(const std::string& url, std::string& server, std::string& dn) {
    LDAPURLDesc* d = nullptr;
    if (ldap_url_parse(url.c_str(), &d) != LDAP_URL_SUCCESS) return false;
    std::string host = d->lud_host ? d->lud_host : "";
    // A colon inside the host can only come from an IPv6 address. Without brackets it would run
    // into the port: "::1" with port 389 becomes "[::1]:389".
    if (host.find(':') != std::string::npos) {
        host.insert(host.begin(), '[');
        host.push_back(']');
    }
    server = std::string(d->lud_scheme) + "://" + host;
    if (d->lud_port) {
        server += ':';
        server += std::to_string(d->lud_port);
    }
    dn = d->lud_dn ? d->lud_dn : "";
    ldap_free_urldesc(d);
    return true;
}

// The subtree search r goes on with at another base: the same filter and attributes.
SearchRequest GoingOn(const SearchRequest& r, Connection* link, const std::string& dn,
                      Entry* anchor, size_t anchorDepth, int hops) {
    SearchRequest next;
    next.link = link;
    next.baseDn = dn;
    next.parent = anchor;
    next.anchor = anchor;
    next.anchorDepth = anchorDepth;
    next.scope = LDAP_SCOPE_SUBTREE;
    next.filter = r.filter;
    next.extra = r.extra;
    // The request owns its filter through a unique_ptr, so the next search gets a copy and r keeps
    // its own.
    if (r.exact) next.exact = std::make_unique<Filter>(*r.exact);
    next.limit = r.limit;
    next.paged = r.paged;
    next.hops = hops;
    return next;
}

} // namespace

// The nearest referral at or above e, e included. The walk goes on to the top after finding it,
// because hops is raised by one for every referral on the way; the caller's starting value is
// kept.
Entry* LdapBackend::ReferralAbove(Entry* e, int* hops) {
    Entry* nearest = nullptr;
    for (; e && !referrals_.empty(); e = e->parent) {
        if (!referrals_.count(e)) continue;
        if (!nearest) nearest = e;
        if (hops) ++*hops;
    }
    return nearest;
}

Connection* LdapBackend::RemoteFor(const std::string& url, std::string& dn) {
    std::string server, mainServer, ignored;
    if (!ServerOf(url, server, dn)) {
        Complain("a referral to '" + url + "', which is not an LDAP URL, is not followed");
        return nullptr;
    }
    // No host: the server that sent it.
    if (server.find("://") + 3 == server.size()) return &connection_;
    // The configured address goes through ServerOf too, so that both sides have the same form when
    // compared and a path after the host does not matter.
    if (ServerOf(config_.uri, mainServer, ignored) && server == mainServer) return &connection_;
    auto it = remotes_.find(server);
    if (it != remotes_.end()) return &it->second->link;
    Config c = config_;
    c.uri = server + "/";
    // A secret sent over TLS to the first server is never sent in the clear to another.
    if (UsesTls(config_) && server.rfind("ldap://", 0) == 0) c.startTls = true;
    auto remote = std::make_unique<Remote>(c);
    std::string error;
    // Nothing is stored on failure, so a later referral to the same server tries the secrets
    // again.
    if (!remote->link.LoadSecrets(error)) {
        Complain(error);
        return nullptr;
    }
    // Taken before the move. The Remote stays where it is on the heap and the map owns it, so the
    // pointer remains good for the requests that keep it.
    Connection* link = &remote->link;
    remotes_.emplace(server, std::move(remote));
    return link;
}

LdapBackend::Target& LdapBackend::Chase(Entry* e) {
    Target& t = referrals_[e];
    if (t.state != Target::kUnchased) return t;
    // Set before any work, so that every early return and every break below leaves the target
    // refused, and a second call returns at once instead of searching again.
    t.state = Target::kRefused;
    if (config_.referrals != Referrals::kFollow || t.urls.empty()) return t;
    int hops = 0;
    // Referrals above the entry use up part of the allowance. With two above it, hops starts at 2
    // and at most three targets are asked (2, 3 and 4) before 5 ends the chase.
    ReferralAbove(e->parent, &hops);
    // Where the entry itself is, so that a referral back to it is a loop at once.
    std::vector<std::string> seen;
    SearchRequest own;
    if (Route(e, own, true) == 0) seen.push_back(own.link->Uri() + "\n" + KeyOf(own.baseDn));
    // A copy, replaced at each hop. t.urls must stay what the entry held, since Make compares it
    // with newly read values and the complaint names its first URL.
    std::vector<std::string> urls = t.urls;
    std::string why;
    for (;; ++hops) {
        if (hops >= kMaxHops) {
            why = "more than " + std::to_string(kMaxHops) + " hops";
            break;
        }
        const std::string& url = urls.front();
        std::string dn;
        Connection* link = RemoteFor(url, dn);
        if (!link) {
            why = "not an address the client can use";
            break;
        }
        std::string where = link->Uri() + "\n" + KeyOf(dn);
        if (std::find(seen.begin(), seen.end(), where) != seen.end()) {
            why = "it leads back to " + url;
            break;
        }
        seen.push_back(where);
        ReferralProbe probe;
        SearchRequest r;
        r.link = link;
        r.baseDn = dn;
        r.filter = kEveryObject;
        r.probe = &probe;
        std::vector<Entry*> none;
        // A base search, the request's default scope, that reports into probe. The cursor is a
        // temporary, gone before probe, which it points to.
        NWDSCCODE rc = LdapCursor(*this, std::move(r)).Drain(none);
        if (rc) {
            why = rc == ERR_NO_SUCH_ENTRY
                      ? dn + " is not on " + link->Uri() + " for this bind"
                      : link->Uri() + " did not answer (" + std::to_string(rc) + ")";
            break;
        }
        // Tested before found: a server that merely refers the search elsewhere may have found
        // nothing, and that is a further hop, not a missing entry.
        if (!probe.referrals.empty()) {
            urls = probe.referrals;
            continue;
        }
        if (!probe.found) {
            why = dn + " is not on " + link->Uri() + " for this bind";
            break;
        }
        if (!probe.refs.empty() && HasClass(probe.classKey, "referral")) {
            urls = probe.refs;
            continue;
        }
        t.state = Target::kFollowed;
        t.link = link;
        t.dn = dn;
        t.classKey = probe.classKey;
        return t;
    }
    // Reached by the breaks alone. The state stays refused, so this is said once, until other ref
    // values replace the Target.
    Complain(ReferralNotFollowed(e->Dn(), t.urls.front(), why));
    t.told = true;
    return t;
}

// Fills in where a request about e must go. With itself, the search for a referral starts at the
// parent, so a referral entry is addressed as the object it is; without it, as its target. On
// refusal r.link is left unset.
NWDSCCODE LdapBackend::Route(Entry* e, SearchRequest& r, bool itself) {
    Entry* ref = itself ? (e->parent ? ReferralAbove(e->parent, nullptr) : nullptr)
                        : ReferralAbove(e, nullptr);
    if (!ref) {
        r.link = &connection_;
        r.baseDn = e->Dn();
        r.anchor = root_;
        r.anchorDepth = baseDepth_;
        return 0;
    }
    Target& t = Chase(ref);
    if (t.state != Target::kFollowed) {
        r.anchor = ref;
        return ERR_NO_SUCH_ENTRY;
    }
    std::string dn;
    // The referral's own name is left out, since the target's name replaces it. For cn=a in ou=b
    // below a referral to ou=x,dc=y the base is cn=a,ou=b,ou=x,dc=y, with an anchorDepth of 2.
    for (Entry* x = e; x != ref; x = x->parent)
        dn += x->rdn + ",";
    r.link = t.link;
    r.baseDn = dn + t.dn;
    r.anchor = ref;
    r.anchorDepth = DepthOf(t.dn);
    return 0;
}

// False means that the entry is to be left out of the answer. Entries that are not referrals pass
// untouched.
bool LdapBackend::Admit(Entry* e, const SearchRequest& r, std::vector<SearchRequest>& more) {
    auto it = referrals_.find(e);
    if (it == referrals_.end()) return true;
    // A name's lookup (unpaged) takes the entry as it is: its target is chased when the entry
    // is listed or opened, not for every name looked up beside it.
    if (!r.paged && config_.referrals == Referrals::kFollow &&
        it->second.state == Target::kUnchased)
        return true;
    Target& t = Chase(e);
    if (config_.referrals != Referrals::kFollow && !t.told) {
        Complain(ReferralShown(e->Dn(), t.urls.front(), config_.referrals));
        t.told = true;
    }
    if (config_.referrals == Referrals::kIgnore) return false;
    if (t.state != Target::kFollowed) return true; // a container that does not open
    // Make classed the entry as a unit for want of better; the target's class now decides how it
    // shows and whether it opens.
    e->cls = Classify(config_.classes, t.classKey);
    e->container = e->cls->container;
    // A subtree search has to continue below the target, with the entry as the new anchor. The hop
    // count is unchanged, as Chase has its own limit.
    if (r.scope == LDAP_SCOPE_SUBTREE)
        more.push_back(GoingOn(r, t.link, t.dn, e, DepthOf(t.dn), r.hops));
    return true;
}

Entry* LdapBackend::ReferenceEntry(const std::string& url, Entry* parent) {
    std::string server, dn;
    std::vector<Rdn> rdns;
    if (!ServerOf(url, server, dn) || !ParseDn(dn, rdns) || rdns.empty()) return nullptr;
    // The first component of the URL's name becomes a child of parent, which must not be null:
    // Place has no anchor here to fall back on.
    Entry* e = Place(FormatRdn(rdns[0]), "organizationalUnit\n", parent, nullptr, 0, nullptr);
    if (!e) return nullptr;
    Target& t = referrals_[e];
    // The same URL keeps the result of an earlier chase; a different one starts again unchased.
    if (t.urls != std::vector<std::string>{url}) {
        t = Target();
        t.urls = {url};
    }
    return e;
}

void LdapBackend::Referenced(LDAPMessage* m, const SearchRequest& r, std::vector<Entry*>& page,
                             std::vector<SearchRequest>& more) {
    char** refs = nullptr;
    if (ldap_parse_reference(r.link->Handle(), m, &refs, nullptr, 0) != LDAP_SUCCESS) return;
    std::vector<std::string> urls;
    for (char** u = refs; u && *u; ++u)
        urls.push_back(*u);
    // The strings were copied above, so the array can go. The message itself is not freed here and
    // remains the caller's.
    ldap_memvfree(reinterpret_cast<void**>(refs));
    if (urls.empty()) return;
    const std::string& url = urls.front();
    // In a one-level answer it stands for a child: an entry like a referral object.
    if (r.scope == LDAP_SCOPE_ONELEVEL) {
        if (Entry* e = ReferenceEntry(url, r.parent)) page.push_back(e);
        return;
    }
    std::string why;
    std::string server, dn;
    Connection* link = nullptr;
    // The name that the anchor stands for on the server asked: the configured base for the root,
    // the target's name for a referral.
    std::string anchorDn = r.anchor == root_            ? config_.base
                           : referrals_.count(r.anchor) ? referrals_[r.anchor].dn
                                                        : "";
    std::vector<Rdn> rdns, anchorRdns;
    if (config_.referrals != Referrals::kFollow) {
        why = ReferralSetting(config_.referrals);
    } else if (!ServerOf(url, server, dn) || !ParseDn(dn, rdns) || !ParseDn(anchorDn, anchorRdns) ||
               rdns.size() < anchorRdns.size() ||
               NormalizeDn({rdns.end() - anchorRdns.size(), rdns.end()}) !=
                   NormalizeDn(anchorRdns)) {
        // The new search keeps r's anchor and depth, so its base must end in the anchor's name, or
        // entries would be placed wrongly. Under dc=x,dc=y, ou=a,dc=x,dc=y passes and ou=a,dc=z
        // does not.
        why = "outside " + anchorDn;
    } else if (r.hops + 1 >= kMaxHops) {
        // A search with hops at 3 may lead to one more, at 4; from 4 nothing further is followed.
        why = "more than " + std::to_string(kMaxHops) + " hops";
    } else if (!(link = RemoteFor(url, dn))) {
        why = "not an address the client can use";
    } else if (link == r.link && KeyOf(dn) == KeyOf(r.baseDn)) {
        // This catches a direct return to the same base. A longer circle is ended by the hop
        // limit.
        why = "it leads back to the search itself";
    }
    if (!why.empty()) {
        Complain(ContinuationNotFollowed(r.baseDn, url, why));
        return;
    }
    // Unlike a referral entry's target, this part of the tree keeps the same anchor, and the step
    // counts as a hop.
    more.push_back(GoingOn(r, link, dn, r.anchor, r.anchorDepth, r.hops + 1));
}

} // namespace vesc
