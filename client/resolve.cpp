/*
 * Looks up text a user typed in two stages. The entry point first resolves it as an object name
 * through the session, and an object found that way below the base, of a wanted class, is the sole
 * hit. Otherwise the backend searches below the base for entries holding the text as a whole
 * value. That test exists twice, as a predicate over entries and as LDAP filter text, so a change
 * to one usually needs the same change in the other.
 */
#include "client/resolve.h"

#include "client/codepage.h"
#include "client/dn.h"
#include "client/service.h"
#include "client/session.h"

namespace vesc {

const std::vector<std::string>& ResolveAttributes() {
    static const std::vector<std::string> attrs{
        "cn", "ou", "o", "uid", "samaccountname", "userprincipalname", "mail", "displayname"};
    return attrs;
}

bool ResolveMatches(const Entry& e, const FindQuery& q) {
    if (q.classes && !FilterMatches(*q.classes, e)) return false;
    if (FoldUtf8(e.value) == q.folded) return true;
    // Attribute names are compared exactly, so only lower-case names match; values are folded
    // first, as q.folded must already be.
    for (const auto& [name, value] : e.attributes)
        for (const std::string& a : ResolveAttributes())
            if (name == a && FoldUtf8(value) == q.folded) return true;
    return false;
}

bool ResolveLdapFilter(const FindQuery& q, const ClassMap& classes, bool anr, std::string& out) {
    // The shared tail of each term: for the text jdoe it is "=jdoe)", so "(cn" + v gives
    // "(cn=jdoe)". Escaping keeps parentheses or asterisks in the text from changing the filter.
    std::string v(1, '=');
    v += EscapeFilterValue(q.text);
    v += ')';
    std::string names;
    if (anr) {
        // ambiguous name resolution leaves out the principal name and the mail address
        names = "(|(anr" + v + "(userPrincipalName" + v + "(mail" + v + ")";
    } else {
        names = "(|";
        // Keep these in step with ResolveAttributes, whose entries are the same names in lower
        // case.
        for (const char* a :
             {"cn", "ou", "o", "uid", "sAMAccountName", "userPrincipalName", "mail", "displayName"})
            names += std::string("(") + a + v;
        names += ")";
    }
    return WithClassTerms(names, q, classes, out);
}

NWDSCCODE Backend::ResolveTypedName(Entry* base, const FindQuery& q, std::vector<Entry*>& out,
                                    bool& more) {
    CollectBelow(
        base, q.limit, [&q](const Entry& e) { return ResolveMatches(e, q); }, out, more);
    return 0;
}

namespace {

bool Below(const Entry* e, const Entry* base) {
    // Starts at the parent, so the base does not count as below itself.
    for (const Entry* p = e->parent; p; p = p->parent)
        if (p == base) return true;
    return false;
}

// Codes that say the text is no name of an object, so that it is looked for as a user name.
bool NotAName(NWDSCCODE rc) {
    return rc == ERR_NO_SUCH_ENTRY || rc == ERR_ILLEGAL_DS_NAME || rc == ERR_INVALID_REQUEST ||
           rc == ERR_DN_TOO_LONG || rc == ERR_EXPECTED_IDENTIFIER || rc == ERR_ATTR_TYPE_EXPECTED;
}

} // namespace
} // namespace vesc

using namespace vesc;

extern "C" int32_t Vesc_VesdirResolveName(NWDSContextHandle context, const char* base,
                                          const char* text, const char* const* classNames,
                                          uint32_t flags, uint32_t limit, VesdirFoundProc found,
                                          void* data, int32_t* more) {
    return ReportFound(context, base, text, classNames, flags, limit, found, data, more,
                       [text](Session& s, Entry* at, const FindQuery& q, std::vector<Entry*>& hits,
                              bool& capped) -> NWDSCCODE {
                           // A full name stands for its object alone.
                           Entry* named = nullptr;
                           NWDSCCODE rc = s.resolve(text, named);
                           if (rc == 0 && Below(named, at) &&
                               (!q.classes || FilterMatches(*q.classes, *named))) {
                               hits.assign(1, named);
                               return 0;
                           }
                           // A name that resolved outside the base or to an unwanted class has rc
                           // 0 and still goes on to the search; errors such as
                           // ERR_TRANSPORT_FAILURE end the call here.
                           if (rc && !NotAName(rc)) return rc;
                           return s.backend.ResolveTypedName(at, q, hits, capped);
                       });
}
