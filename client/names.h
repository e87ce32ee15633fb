// NDS names: dotted, leaf first, typed (CN=Bob.OU=Sales.O=Acme) or typeless (Bob.Sales.Acme),
// with backslash escapes; a leading dot makes a name absolute, each trailing dot climbs one
// level of the name context. \u{200B} writes a character by its code point, for the values the
// code page cannot show and for control characters. A multi-valued component joins typed values
// with '+' (CN=Bob+UID=bob).
#pragma once

#include "client/nwapi.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vesc {

struct NameComponent {
    NameComponent() = default;
    NameComponent(std::string t, std::string v, bool isCoded = false)
        : type(std::move(t)), value(std::move(v)), coded(isCoded) {}

    std::string type;   // upper case, empty when the name gave none
    std::string value;  // unescaped, ANSI; UTF-8 when coded
    bool coded = false; // holds a character the code page cannot show or a control: \u{...}
    // Written with its type in a typeless name too: its value alone names another entry.
    bool keepType = false;
    std::vector<NameComponent> more; // the further values of a multi-valued component, typed
};

struct ParsedName {
    bool root = false;                // "[Root]"
    bool absolute = false;            // leading dot
    int up = 0;                       // trailing dots
    std::vector<NameComponent> parts; // leaf first
};

// The naming types a directory's names may carry: the usual ones, and those its entries showed.
class NamingTypes {
  public:
    NamingTypes();
    bool Has(std::string_view type) const;
    // Ignored unless it is a type's name.
    void Add(std::string_view type);
    // Upper case, in order.
    const std::set<std::string, std::less<>>& All() const { return types_; }

  private:
    std::set<std::string, std::less<>> types_;
};

// A name whose typed components carry one of the given types.
NWDSCCODE ParseName(std::string_view name, const NamingTypes& types, ParsedName& out);
// The same with the usual types alone.
NWDSCCODE ParseName(std::string_view name, ParsedName& out);

std::string EscapeValue(std::string_view value);
// A component's value in UTF-8; false when it is ANSI the code page cannot convert.
bool ValueUtf8(const NameComponent& c, std::string& out);
// True when a value cannot be written as the code page shows it: some of its characters are
// shown as '?', or it holds a control character.
bool NeedsCode(std::string_view utf8);
// A C0 or C1 control, DEL, or a line or paragraph separator (U+2028, U+2029), which no line of
// text may hold raw; s is UTF-8, or ANSI where a false alarm does no harm.
bool HoldsControl(std::string_view s);
bool IsControlCodePoint(uint32_t cp);
std::string FormatComponent(const NameComponent& c, bool typed);
// Components leaf first, joined with dots.
std::string FormatName(const std::vector<NameComponent>& parts, bool typed);

bool IsRootName(std::string_view name);

} // namespace vesc
