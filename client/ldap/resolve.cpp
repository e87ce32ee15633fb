// Typed names on a server: Active Directory's ambiguous name resolution where the server has
// it, the same attributes in one filter elsewhere.
#include "client/ldap/backend.h"
#include "client/resolve.h"

#include <cstring>

namespace vesc {
namespace {

// supportedCapabilities of an Active Directory domain controller (LDAP_CAP_ACTIVE_DIRECTORY_OID).
constexpr char kActiveDirectoryCapability[] = "1.2.840.113556.1.4.800";

} // namespace

NWDSCCODE LdapBackend::ActiveDirectory(bool& out) {
    if (activeDirectory_ < 0) {
        if (!connection_.Handle())
            if (NWDSCCODE rc = connection_.Open()) return rc;
        char capabilities[] = "supportedCapabilities";
        char* attrs[] = {capabilities, nullptr};
        timeval tv{config_.timeoutSeconds, 0};
        LDAPMessage* res = nullptr;
        CountRequest();
        int rc = ldap_search_ext_s(connection_.Handle(), "", LDAP_SCOPE_BASE, kEveryObject, attrs,
                                   0, nullptr, nullptr, &tv, 1, &res);
        LDAPMessage* root =
            rc == LDAP_SUCCESS ? ldap_first_entry(connection_.Handle(), res) : nullptr;
        berval** v = root ? ldap_get_values_len(connection_.Handle(), root, capabilities) : nullptr;
        bool ad = false;
        for (int i = 0; v && v[i]; ++i)
            ad = ad || (v[i]->bv_len == strlen(kActiveDirectoryCapability) &&
                        memcmp(v[i]->bv_val, kActiveDirectoryCapability, v[i]->bv_len) == 0);
        ldap_value_free_len(v);
        ldap_msgfree(res);
        // A root entry this bind may not read is a server that is not Active Directory, which
        // shows its root to every bind.
        if (rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT) return ERR_TRANSPORT_FAILURE;
        activeDirectory_ = ad ? 1 : 0;
    }
    out = activeDirectory_ == 1;
    return 0;
}

NWDSCCODE LdapBackend::ResolveTypedName(Entry* base, const FindQuery& q, std::vector<Entry*>& out,
                                        bool& more) {
    bool anr = false;
    if (NWDSCCODE rc = ActiveDirectory(anr)) return rc;
    SearchRequest r;
    if (!ResolveLdapFilter(q, config_.classes, anr, r.filter)) return ERR_NO_SUCH_ATTRIBUTE;
    r.extra = {"cn",   "ou",         "o", "uid", "sAMAccountName", "userPrincipalName",
               "mail", "displayName"};
    if (q.identity) r.extra.insert(r.extra.end(), {"entryUUID", "objectGUID"});
    // The server's ambiguous name resolution is the answer; elsewhere what the server matched
    // is narrowed as the file's entries are, to the classes as shown.
    return Below(
        base, std::move(r), [&](const Entry& e) { return anr || ResolveMatches(e, q); }, q.limit,
        out, more);
}

} // namespace vesc
