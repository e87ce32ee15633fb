// Finding objects by part of their name: the query, the test an entry must pass, and the LDAP
// filter that asks a server for the same.
#pragma once

#include "client/classmap.h"
#include "client/directory.h"
#include "client/filter.h"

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
// (&(|(cn=*text*)...)(class terms)); false when the class filter has no LDAP form.
bool FindLdapFilter(const FindQuery& q, const ClassMap& classes, std::string& out);

} // namespace vesc
