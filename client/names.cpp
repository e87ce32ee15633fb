#include "client/names.h"

#include "client/codepage.h"

#include <algorithm>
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
            eqCount.push_back(0);
            continue;
        }
        if (c == '=') {
            if (++eqCount.back() > 1) return ERR_ILLEGAL_DS_NAME;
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
        if (values[k].empty()) return ERR_ILLEGAL_DS_NAME;
        comp.value = std::move(values[k]);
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

std::string FormatComponent(const NameComponent& c, bool typed) {
    std::string out;
    if (typed && !c.type.empty()) {
        out = c.type;
        out.push_back('=');
    }
    out += EscapeValue(c.value);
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
