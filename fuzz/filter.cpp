// Search filters as a filter buffer stores them (a host may hand in any bytes): tokens loaded
// from it store back to the same bytes; the expression they parse to evaluates on an entry and
// turns into an LDAP filter whose values never change its structure.
#include "client/directory.h"
#include "client/filter.h"

#include <cstdlib>
#include <cstring>

using namespace vesc;

namespace {

// Outside the filter, parentheses in the LDAP form are only the ones its structure writes.
bool Balanced(const std::string& ldap) {
    int depth = 0;
    for (size_t i = 0; i < ldap.size(); ++i) {
        if (ldap[i] == '\\') {
            ++i;
        } else if (ldap[i] == '(') {
            ++depth;
        } else if (ldap[i] == ')') {
            if (--depth < 0) return false;
        } else if (ldap[i] == '*' || ldap[i] == '\0') {
            return false;
        }
    }
    return depth == 0 && !ldap.empty() && ldap.front() == '(';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<NWDSFilterCursor::Token> tokens;
    if (LoadTokens(data, size, tokens) != 0) return 0;
    std::vector<unsigned char> stored(size + 1);
    size_t used = 0;
    if (StoreTokens(tokens, stored.data(), stored.size(), used) != 0 || used != size ||
        (size && memcmp(stored.data(), data, size) != 0))
        abort();

    Filter f;
    if (ParseFilter(tokens, f) != 0) return 0;
    static const ClassMap classes;
    static const ClassMap::Result user = classes.Classify({"inetOrgPerson", "person", "top"});
    BindClassNames(f, classes);
    (void)OnlyClassTerms(f);
    Entry e;
    e.cls = &user;
    e.value = "Bob";
    e.attributes = {
        {"cn", "Bob"}, {"sn", "Smith"}, {"mail", "bob@example.com"}, {"l", "Z\xC3\xBCrich"}};
    (void)FilterMatches(f, e);
    std::string ldap;
    if (LdapFilter(f, classes, ldap) && !Balanced(ldap)) abort();
    return 0;
}
