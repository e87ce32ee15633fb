// Search filters: the token stream a caller builds, its stored form in a filter buffer, and the
// expression a backend evaluates or turns into an LDAP filter.
#pragma once

#include "client/classmap.h"
#include "client/nwapi.h"

#include <string>
#include <vector>

struct NWDSFilterCursor {
    struct Token {
        uint16_t token;
        uint32_t syntax;
        std::string value;
    };
    uint32_t magic;
    std::vector<Token> tokens;
};

namespace vesc {

struct Entry;

struct Filter {
    enum Kind { Or, And, Not, Equal } kind = Equal;
    std::vector<Filter> operands;
    std::string attribute; // folded NDS attribute name
    std::string value;     // ANSI
    // An object class the library names objects by (User, Group, ...): an object has it
    // exactly when it is shown as one, whatever its directory classes say.
    bool libraryClass = false;
};

constexpr uint32_t kFilterCursorMagic = 0x46494c54;

NWDSCCODE ParseFilter(const std::vector<NWDSFilterCursor::Token>& tokens, Filter& out);
// Stored form, so that a filter buffer is self-contained.
NWDSCCODE StoreTokens(const std::vector<NWDSFilterCursor::Token>& tokens, unsigned char* data,
                      size_t size, size_t& used);
NWDSCCODE LoadTokens(const unsigned char* data, size_t used,
                     std::vector<NWDSFilterCursor::Token>& out);

// Marks the class terms that name a class of the map's (see Filter::libraryClass).
void BindClassNames(Filter& f, const ClassMap& classes);
// True when the filter tests nothing but classes, so that a client can evaluate it exactly.
bool OnlyClassTerms(const Filter& f);
bool FilterMatches(const Filter& f, const Entry& e);
// LDAP form; every value escaped. False for an attribute the directory has no name for.
bool LdapFilter(const Filter& f, const ClassMap& classes, std::string& out);

} // namespace vesc
