// Dotted names (CN=Bob.OU=Sales.O=Acme, Bob.Sales.Acme) as a host hands them in, in the code
// pages a host may set (the first byte chooses). A name that parses formats to one that parses
// to the same components.
#include "client/codepage.h"
#include "client/names.h"

#include <cstdlib>

using namespace vesc;

namespace {

std::string Show(const ParsedName& p) {
    std::string s = (p.root ? "R" : p.absolute ? "A" : "r") + std::to_string(p.up);
    for (const auto& c : p.parts)
        s += "|" + c.type + "=" + c.value;
    return s;
}

std::string Format(const ParsedName& p) {
    if (p.root) return "[Root]";
    return (p.absolute ? "." : "") + FormatName(p.parts, true) +
           std::string(static_cast<size_t>(p.up), '.');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int32_t pages[] = {1252, 932, 65001, 936};
    if (!SetCodePage(pages[data[0] % 4])) abort();
    std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
    ParsedName p;
    if (ParseName(name, p) != 0) return 0;
    for (const auto& c : p.parts)
        if ((c.value.empty() && c.type.empty()) || (!c.type.empty() && !NamingTypes().Has(c.type)))
            abort();
    std::string again = Format(p);
    if (again.size() > NW_MAX_DN_CHARS) return 0; // escapes made it longer than a name may be
    ParsedName q;
    if (ParseName(again, q) != 0 || Show(p) != Show(q)) abort();
    (void)FormatName(p.parts, false);
    return 0;
}
