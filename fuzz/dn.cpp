// Distinguished names (RFC 4514) as a server or an LDIF file writes them. A name that parses
// formats to a name that parses to the same entry, and formatting it again changes nothing.
#include "client/dn.h"

#include <cstdlib>

using namespace vesc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view dn(reinterpret_cast<const char*>(data), size);
    std::vector<Rdn> leaf;
    bool leafOk = ParseDn(dn, leaf, true);
    std::vector<Rdn> rdns;
    if (!ParseDn(dn, rdns)) return 0;
    if (!leafOk || leaf.size() > 1 || (!rdns.empty() && leaf.size() != 1)) abort();
    std::string formatted = FormatDn(rdns);
    std::vector<Rdn> again;
    if (!ParseDn(formatted, again)) abort();
    if (NormalizeDn(rdns) != NormalizeDn(again) || FormatDn(again) != formatted) abort();
    for (const Rdn& rdn : rdns) {
        if (rdn.empty()) abort();
        for (const Ava& ava : rdn) {
            (void)LdapTypeOf(NdsTypeOf(ava.type));
            std::string escaped = EscapeFilterValue(ava.value);
            for (size_t i = 0; i < escaped.size(); ++i)
                if (escaped[i] == '(' || escaped[i] == ')' || escaped[i] == '*' ||
                    escaped[i] == '\0')
                    abort(); // a value that would change the filter around it
        }
    }
    return 0;
}
