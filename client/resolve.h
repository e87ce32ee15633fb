// Resolving a name a user typed: a full name, or a user name, mail address or display name
// that one object holds.
#pragma once

#include "client/find.h"

#include <string>

namespace vesc {

// Attributes (lower case) whose whole value a typed name may be, besides the naming value.
const std::vector<std::string>& ResolveAttributes();

// The entry's naming value or one of those attributes is the query's text, ignoring case.
bool ResolveMatches(const Entry& e, const FindQuery& q);
// The server's form of ResolveMatches: (|(cn=text)(uid=text)...), or Active Directory's
// ambiguous name resolution (anr=text), userPrincipalName and mail where anr is true; with the
// class terms. False when the class filter has no LDAP form.
bool ResolveLdapFilter(const FindQuery& q, const ClassMap& classes, bool anr, std::string& out);

} // namespace vesc
