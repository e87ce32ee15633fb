#include "client/names.h"

#include "client/codepage.h"
#include "client/dn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace vesc {
namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::mutex& TypesLock() {
    static std::mutex m;
    return m;
}

std::set<std::string>& Types() {
    static std::set<std::string> types{"C", "O", "OU", "CN", "L", "S", "SA", "DC", "UID"};
    return types;
}

bool ValidTypeSyntax(std::string_view t) {
    if (t.empty() || t.size() > 32) return false;
    if (!((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'))) return false;
    for (char c : t) {
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The code point of a \u{...} escape whose braces start at name[at]: one to six hex digits, a
// character (no surrogate, no NUL). 0 when malformed; *end gets the closing brace.
uint32_t CodePointEscape(std::string_view name, size_t at, size_t* end) {
    size_t close = name.find('}', at + 1);
    if (close == std::string_view::npos || close == at + 1 || close - at - 1 > 6) return 0;
    uint32_t cp = 0;
    for (size_t k = at + 1; k < close; ++k) {
        int d = HexDigit(name[k]);
        if (d < 0) return 0;
        cp = cp << 4 | static_cast<uint32_t>(d);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    *end = close;
    return cp;
}

using CodePoints = std::vector<std::pair<size_t, uint32_t>>; // where in the ANSI value, which

// A value with code points written into it. It stays ANSI when the code page shows every
// character, so that a value has one form whichever way the name wrote it.
bool MakeValue(const std::string& ansi, const CodePoints& points, NameComponent& comp) {
    if (points.empty()) {
        comp.value = ansi;
        return true;
    }
    std::string utf8, piece;
    size_t from = 0;
    for (const auto& [at, cp] : points) {
        if (!AnsiToUtf8(std::string_view(ansi).substr(from, at - from), piece)) return false;
        utf8 += piece;
        AppendUtf8(cp, utf8);
        from = at;
    }
    if (!AnsiToUtf8(std::string_view(ansi).substr(from), piece)) return false;
    utf8 += piece;
    bool lossy = false;
    std::string shown = Utf8ToAnsi(utf8, &lossy);
    comp.coded = lossy;
    comp.value = lossy ? std::move(utf8) : std::move(shown);
    return true;
}

} // namespace

bool IsKnownType(std::string_view type) {
    std::lock_guard<std::mutex> g(TypesLock());
    return Types().count(Upper(type)) != 0;
}

std::vector<std::string> KnownTypes() {
    std::lock_guard<std::mutex> g(TypesLock());
    return {Types().begin(), Types().end()};
}

void RegisterType(std::string_view type) {
    if (!ValidTypeSyntax(type)) return;
    std::lock_guard<std::mutex> g(TypesLock());
    Types().insert(Upper(type));
}

bool IsRootName(std::string_view name) {
    return name.size() == 6 && strncasecmp(name.data(), "[Root]", 6) == 0;
}

NWDSCCODE ParseName(std::string_view name, ParsedName& out) {
    out = ParsedName{};
    if (name.size() > NW_MAX_DN_CHARS) return ERR_DN_TOO_LONG;
    if (IsRootName(name)) {
        out.root = true;
        return 0;
    }
    if (name.empty()) return 0;
    size_t i = 0;
    if (name[0] == '.') {
        out.absolute = true;
        i = 1;
    }
    // Split at unescaped dots, keeping escapes for the second pass.
    std::vector<std::string> raw(1);
    std::vector<size_t> eqCount(1, 0);
    std::vector<size_t> eqPos(1, std::string::npos);
    std::vector<std::string> values(1);
    std::vector<std::string> types(1);
    std::vector<CodePoints> points(1);
    for (; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c)) {
            if (i + 1 >= name.size()) return ERR_ILLEGAL_DS_NAME;
            values.back().push_back(name[i]);
            values.back().push_back(name[i + 1]);
            raw.back().append(name.substr(i, 2));
            ++i;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= name.size()) return ERR_ILLEGAL_DS_NAME;
            unsigned char n = static_cast<unsigned char>(name[i + 1]);
            if (n == 'u' && i + 2 < name.size() && name[i + 2] == '{') {
                size_t end = 0;
                uint32_t cp = CodePointEscape(name, i + 2, &end);
                if (cp == 0) return ERR_ILLEGAL_DS_NAME;
                points.back().emplace_back(values.back().size(), cp);
                raw.back().append(name.substr(i, end + 1 - i));
                i = end;
                continue;
            }
            if (IsLeadByte(n)) {
                if (i + 2 >= name.size()) return ERR_ILLEGAL_DS_NAME;
                values.back().append(name.substr(i + 1, 2));
                raw.back().append(name.substr(i, 3));
                i += 2;
            } else {
                values.back().push_back(static_cast<char>(n));
                raw.back().append(name.substr(i, 2));
                ++i;
            }
            continue;
        }
        if (c == '.') {
            raw.emplace_back();
            values.emplace_back();
            types.emplace_back();
            points.emplace_back();
            eqCount.push_back(0);
            continue;
        }
        if (c == '=') {
            if (++eqCount.back() > 1) return ERR_ILLEGAL_DS_NAME;
            if (!points.back().empty()) return ERR_ILLEGAL_DS_NAME; // a type is never coded
            types.back() = values.back();
            values.back().clear();
            raw.back().push_back('=');
            continue;
        }
        if (c == '+') return ERR_ILLEGAL_DS_NAME; // multi-valued names are not supported
        values.back().push_back(static_cast<char>(c));
        raw.back().push_back(static_cast<char>(c));
    }
    // Trailing empty components are the climbing dots.
    size_t n = raw.size();
    while (n > 0 && raw[n - 1].empty()) {
        --n;
        ++out.up;
    }
    if (n == 0) return ERR_ILLEGAL_DS_NAME; // nothing but dots
    if (out.absolute && out.up > 0) return ERR_ILLEGAL_DS_NAME;
    for (size_t k = 0; k < n; ++k) {
        if (raw[k].empty()) return ERR_ILLEGAL_DS_NAME;
        NameComponent comp;
        if (eqCount[k] == 1) {
            if (types[k].empty()) return ERR_ATTR_TYPE_EXPECTED;
            if (!ValidTypeSyntax(types[k]) || !IsKnownType(types[k])) return ERR_ILLEGAL_DS_NAME;
            comp.type = Upper(types[k]);
        }
        if (values[k].empty() && points[k].empty()) return ERR_ILLEGAL_DS_NAME;
        if (!MakeValue(values[k], points[k], comp)) return ERR_ILLEGAL_DS_NAME;
        out.parts.push_back(std::move(comp));
    }
    return 0;
}

std::string EscapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 4);
    if (IsRootName(value)) out.push_back('\\'); // an object of that name is not the top
    for (size_t i = 0; i < value.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (IsLeadByte(c) && i + 1 < value.size()) {
            out.append(value.substr(i, 2));
            ++i;
            continue;
        }
        if (c == '.' || c == '=' || c == '+' || c == '\\') out.push_back('\\');
        out.push_back(static_cast<char>(c));
    }
    return out;
}

bool ValueUtf8(const NameComponent& c, std::string& out) {
    if (!c.coded) return AnsiToUtf8(c.value, out);
    out = c.value;
    return true;
}

namespace {

// A UTF-8 value as a name writes it: what the code page shows as itself, escaped as usual, and
// every other character by its code point.
std::string CodedValue(std::string_view utf8) {
    std::string out;
    while (!utf8.empty()) {
        char c = utf8[0];
        if (static_cast<unsigned char>(c) < 0x80) { // every code page shows ASCII as itself
            if (c == '.' || c == '=' || c == '+' || c == '\\') out.push_back('\\');
            out.push_back(c);
            utf8.remove_prefix(1);
            continue;
        }
        uint32_t cp = 0;
        size_t n = Utf8SequenceLength(utf8, &cp);
        bool lossy = false;
        std::string shown = Utf8ToAnsi(utf8.substr(0, n), &lossy);
        utf8.remove_prefix(n);
        if (!lossy) {
            out += EscapeValue(shown);
        } else if (cp == 0xFFFFFFFF) {
            out.push_back('?'); // no entry's value is broken UTF-8: there is nothing to write
        } else {
            char code[16];
            snprintf(code, sizeof code, "\\u{%04X}", static_cast<unsigned>(cp));
            out += code;
        }
    }
    return out;
}

} // namespace

std::string FormatComponent(const NameComponent& c, bool typed) {
    std::string out;
    if (typed && !c.type.empty()) {
        out = c.type;
        out.push_back('=');
    }
    out += c.coded ? CodedValue(c.value) : EscapeValue(c.value);
    return out;
}

std::string FormatName(const std::vector<NameComponent>& parts, bool typed) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back('.');
        out += FormatComponent(parts[i], typed);
    }
    return out;
}

} // namespace vesc
