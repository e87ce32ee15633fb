// NDS names: dotted, leaf first, typed (CN=Bob.OU=Sales.O=Acme) or typeless (Bob.Sales.Acme),
// with backslash escapes; a leading dot makes a name absolute, each trailing dot climbs one
// level of the name context. \u{200B} writes a character by its code point, for the values the
// code page cannot show.
#pragma once

#include "client/nwapi.h"

#include <string>
#include <string_view>
#include <vector>

namespace vesc {

struct NameComponent {
    std::string type;   // upper case, empty when the name gave none
    std::string value;  // unescaped, ANSI; UTF-8 when coded
    bool coded = false; // it holds a character the code page cannot show, written \u{...}
};

struct ParsedName {
    bool root = false;                // "[Root]"
    bool absolute = false;            // leading dot
    int up = 0;                       // trailing dots
    std::vector<NameComponent> parts; // leaf first
};

NWDSCCODE ParseName(std::string_view name, ParsedName& out);

// Naming attribute types the parser accepts: the standard ones and those a backend registered.
bool IsKnownType(std::string_view type);
void RegisterType(std::string_view type);
// Every type IsKnownType accepts, upper case.
std::vector<std::string> KnownTypes();

std::string EscapeValue(std::string_view value);
// A component's value in UTF-8; false when it is ANSI the code page cannot convert.
bool ValueUtf8(const NameComponent& c, std::string& out);
std::string FormatComponent(const NameComponent& c, bool typed);
// Components leaf first, joined with dots.
std::string FormatName(const std::vector<NameComponent>& parts, bool typed);

bool IsRootName(std::string_view name);

} // namespace vesc
