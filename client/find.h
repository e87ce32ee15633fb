// Finding objects by part of their name: the query, the test an entry must pass, and the LDAP
// filter that asks a server for the same.
#pragma once

#include "client/classmap.h"
#include "client/directory.h"
#include "client/filter.h"
#include "client/nwapi.h"
#include "client/session.h"
#include "include/vesdir32.h"

#include <functional>

#include <string>
#include <vector>

namespace vesc {

constexpr size_t kDefaultFindLimit = 500;

struct FindQuery {
    std::string text;                // UTF-8, as given
    std::string folded;              // FoldUtf8(text)
    const Filter* classes = nullptr; // bound to the class map, or null for every object
    bool identity = false;           // bring the stable identifiers along
    size_t limit = kDefaultFindLimit;
};

// Attributes (lower case) whose values are searched besides the naming value.
const std::vector<std::string>& FindAttributes();
// Attributes that hold a stable identifier, lower case, in the order they are preferred.
const std::vector<std::string>& IdentityAttributes();

// An identifier attribute's value as text (an objectGUID's 16 bytes as {8-4-4-4-12}).
std::string IdentityText(const std::string& attribute, const std::string& value);
// The identifier among the entry's attributes; false when it has none of them.
bool KnownIdentity(const Entry& e, std::string& out);

bool FindMatches(const Entry& e, const FindQuery& q);
// The known entries below base that match, at most limit; more is set when there were others.
void CollectBelow(Entry* base, size_t limit, const std::function<bool(const Entry&)>& matches,
                  std::vector<Entry*>& out, bool& more);
// The browser's class list as a filter bound to the class map.
Filter ClassListFilter(const char* const* classNames, const ClassMap& classes);

// The server's filter of names with the query's class terms: (&names(class terms)), or names.
bool WithClassTerms(const std::string& names, const FindQuery& q, const ClassMap& classes,
                    std::string& out);

// An object as the exported calls report it.
struct Named {
    std::string name; // the full name in the context's form
    std::string baseClass;
};
// The entries' full names, settled first; those too long for any caller are left out.
NWDSCCODE NameFound(Session& s, const std::vector<Entry*>& hits, std::vector<Named>& out);
// Reports them; called outside the lock, as the caller may ask the client about what it got.
void ReportNamed(const std::vector<Named>& named, VesdirFoundProc found, void* data);

// A search below base for a query, under the client's lock.
using FoundSearch = std::function<NWDSCCODE(Session& s, Entry* base, const FindQuery& q,
                                            std::vector<Entry*>& out, bool& more)>;
// What the exported finds share: the query made of their arguments (VesdirFindObjects's), the
// base resolved, the objects the search gives named, and reported outside the lock.
int32_t ReportFound(NWDSContextHandle context, const char* base, const char* text,
                    const char* const* classNames, uint32_t flags, uint32_t limit,
                    VesdirFoundProc found, void* data, int32_t* more, const FoundSearch& search);
// (&(|(name=*text*)(cn=*text*)...)(class terms)), a term for every naming type; false when
// the class filter has no LDAP form.
bool FindLdapFilter(const FindQuery& q, const ClassMap& classes, const NamingTypes& types,
                    std::string& out);

} // namespace vesc
