// A group's members on a server: member read in the ranges Active Directory sends it in, each
// member's entry read by its DN, and Active Directory's in-chain rule for nested groups.
#include "client/dn.h"
#include "client/ldap/backend.h"

#include <cstdlib>
#include <cstring>

namespace vesc {
namespace {

// The in-chain matching rule (LDAP_MATCHING_RULE_IN_CHAIN): memberOf through any depth.
constexpr char kInChain[] = "1.2.840.113556.1.4.1941";
// Active Directory's MaxValRange: asked for in ranges of this many, the values come so from
// every domain controller, whatever its own limit.
constexpr long kRange = 1500;

std::string Range(long first) {
    return "member;range=" + std::to_string(first) + "-" + std::to_string(first + kRange - 1);
}

// "member;range=0-1499": true with the last value's index, or -1 for the last range ("*").
bool RangeOf(const char* attribute, const char* name, long& last) {
    size_t n = strlen(name);
    if (strncasecmp(attribute, name, n) != 0 || strncasecmp(attribute + n, ";range=", 7) != 0)
        return false;
    const char* dash = strchr(attribute + n + 7, '-');
    if (!dash) return false;
    last = dash[1] == '*' ? -1 : strtol(dash + 1, nullptr, 10);
    return true;
}

} // namespace

NWDSCCODE LdapBackend::MemberDns(Entry* group, std::vector<std::string>& out) {
    out.clear();
    SearchRequest where;
    if (NWDSCCODE rc = Route(group, where, true)) return rc;
    Connection& link = *where.link;
    if (!link.Handle())
        if (NWDSCCODE rc = link.Open()) return rc;
    bool ad = false;
    if (NWDSCCODE rc = ActiveDirectory(ad)) return rc;
    // Other servers know no range option, and send every value.
    std::string ranged = ad ? Range(0) : "member";
    for (bool first = true;; first = false) {
        char unique[] = "uniqueMember";
        char* attrs[] = {ranged.data(), first ? unique : nullptr, nullptr};
        timeval tv{config_.timeoutSeconds, 0};
        LDAPMessage* res = nullptr;
        CountRequest();
        int rc = ldap_search_ext_s(link.Handle(), where.baseDn.c_str(), LDAP_SCOPE_BASE,
                                   kEveryObject, attrs, 0, nullptr, nullptr, &tv, 0, &res);
        LDAPMessage* m = rc == LDAP_SUCCESS ? ldap_first_entry(link.Handle(), res) : nullptr;
        long last = -1;
        bool more = false;
        BerElement* ber = nullptr;
        for (char* a = m ? ldap_first_attribute(link.Handle(), m, &ber) : nullptr; a;
             a = ldap_next_attribute(link.Handle(), m, ber)) {
            bool isRange = RangeOf(a, "member", last);
            if (isRange) more = last >= 0;
            if (isRange || strcasecmp(a, "member") == 0 || strcasecmp(a, "uniqueMember") == 0) {
                berval** v = ldap_get_values_len(link.Handle(), m, a);
                for (int i = 0; v && v[i]; ++i)
                    out.emplace_back(v[i]->bv_val, v[i]->bv_len);
                ldap_value_free_len(v);
            }
            ldap_memfree(a);
        }
        if (ber) ber_free(ber, 0);
        ldap_msgfree(res);
        if (rc == LDAP_NO_SUCH_OBJECT) {
            group->gone = true;
            return ERR_NO_SUCH_ENTRY;
        }
        if (rc != LDAP_SUCCESS)
            return rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT ? ERR_TRANSPORT_FAILURE
                                                                : ERR_NO_ACCESS;
        if (!more) return 0;
        ranged = Range(last + 1);
    }
}

NWDSCCODE LdapBackend::EntryOfDn(const std::string& dn, Entry*& out) {
    if (Backend::EntryOfDn(dn, out) == 0) return 0;
    std::vector<Rdn> rdns;
    if (!ParseDn(dn, rdns) || rdns.size() <= baseDepth_ ||
        NormalizeDn(std::vector<Rdn>(rdns.end() - (long)baseDepth_, rdns.end())) != root_->key)
        return ERR_NO_SUCH_ENTRY;
    SearchRequest r;
    r.link = &connection_;
    r.baseDn = dn;
    r.anchor = root_;
    r.anchorDepth = baseDepth_;
    std::vector<Entry*> found;
    NWDSCCODE rc = Search(r, LDAP_SCOPE_BASE, kEveryObject, found);
    if (rc) return rc;
    if (found.empty()) return ERR_NO_SUCH_ENTRY;
    out = found.front();
    return 0;
}

NWDSCCODE LdapBackend::Members(Entry* group, bool nested, std::vector<Entry*>& out) {
    bool ad = false;
    if (nested)
        if (NWDSCCODE rc = ActiveDirectory(ad)) return rc;
    if (!ad) return Backend::Members(group, nested, out);
    SearchRequest r;
    r.filter = std::string("(memberOf:") + kInChain + ":=" + EscapeFilterValue(group->Dn()) + ")";
    bool more = false;
    return Below(
        root_, std::move(r), [group](const Entry& e) { return &e != group; }, SIZE_MAX, out, more);
}

} // namespace vesc
