// LDAP distinguished names (RFC 4514) and filter values (RFC 4515).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesc {

struct Ava {
    std::string type;  // lower case
    std::string value; // UTF-8, unescaped; for a BER value, its '#' and hex text
    bool ber = false;  // written as #hex in the name, and so written back
};
using Rdn = std::vector<Ava>;

// Leaf first. False for a malformed name. With leafOnly, stops after the first RDN.
// A hex digit's value, or -1.
int HexDigit(char c);
// *notUtf8, when given, is set when the name is refused because a value is not UTF-8.
bool ParseDn(std::string_view dn, std::vector<Rdn>& out, bool leafOnly = false,
             bool* notUtf8 = nullptr);
// A name as a line of a message: bytes that are no UTF-8 character, and controls, as \XX.
std::string PrintableDn(std::string_view dn);
std::string EscapeDnValue(std::string_view value);
std::string FormatDn(const std::vector<Rdn>& rdns);
// A key that compares names the way a directory does: types and values folded.
std::string NormalizeDn(const std::vector<Rdn>& rdns);
// The same for one RDN, as one element of FormatDn and NormalizeDn.
std::string FormatRdn(const Rdn& rdn);
std::string NormalizeRdn(const Rdn& rdn);
std::string EscapeFilterValue(std::string_view value);

// NDS naming type for an LDAP naming attribute and back (cn <-> CN, st <-> S, street <-> SA).
std::string NdsTypeOf(std::string_view ldapType);
std::string LdapTypeOf(std::string_view ndsType);

} // namespace vesc
