/*
 * Turns directory names from text into lists of RDNs and back, and escapes values for names and
 * for LDAP filters. ParseDn undoes the escapes while it reads, so the lists hold plain UTF-8
 * values, and the formatting functions put escapes back as they write. The display form and the
 * normalised form share the same escaping and differ in that the latter folds types and values, so
 * names can be compared as strings. A value written as '#' and hex digits stays in that text form
 * throughout. No state is kept between calls.
 */
#include "client/dn.h"

#include "client/ascii.h"
#include "client/codepage.h"

#include <array>

namespace vesc {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

bool IsTypeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// What a run of a value's plain characters stops at: its end, an escape or a refused character.
bool EndsPlainRun(char c) {
    // '=' and the space are left out on purpose: both may stand unescaped inside a value, and
    // trailing spaces are trimmed by the caller.
    return c == ',' || c == '+' || c == ';' || c == '\\' || c == '"' || c == '<' || c == '>';
}

} // namespace

// Builds a local list and hands it over only at the end, so out is empty after a refusal. An empty
// name, or one of spaces alone, succeeds with no RDN. A separator must be followed by another RDN,
// so "cn=a," is refused; with leafOnly the same text succeeds, since reading stops at the
// separator and the rest is not checked.
bool ParseDn(std::string_view dn, std::vector<Rdn>& out, bool leafOnly, bool* notUtf8) {
    out.clear();
    if (notUtf8) *notUtf8 = false;
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < dn.size() && dn[i] == ' ')
            ++i;
    };
    skipSpaces();
    if (i == dn.size()) return true; // the empty name
    std::vector<Rdn> rdns(1);
    for (;;) {
        skipSpaces();
        size_t start = i;
        while (i < dn.size() && IsTypeChar(dn[i]))
            ++i;
        if (i == start) return false;
        Ava ava;
        ava.type = AsciiLower(dn.substr(start, i - start));
        skipSpaces();
        if (i >= dn.size() || dn[i] != '=') return false;
        ++i;
        skipSpaces();
        size_t keep = 0; // length of value up to its last escaped or non-space character
        if (i < dn.size() && dn[i] == '#') {
            // A BER-encoded value: kept as its text, it names the entry all the same.
            ava.ber = true;
            ava.value.push_back(dn[i++]);
            while (i < dn.size() && HexDigit(dn[i]) >= 0)
                ava.value.push_back(dn[i++]);
            // The '#' counts towards the length: one hex pair makes 3 characters, and whole pairs
            // give an odd total, as in "#0401" with 5.
            if (ava.value.size() < 3 || ava.value.size() % 2 == 0) return false; // pairs
            skipSpaces();
            if (i < dn.size() && dn[i] != ',' && dn[i] != '+' && dn[i] != ';') return false;
            keep = ava.value.size();
        } else {
            while (i < dn.size()) {
                char c = dn[i];
                if (c == ',' || c == '+' || c == ';') break;
                if (c == '\\') {
                    if (i + 1 >= dn.size()) return false;
                    int h = HexDigit(dn[i + 1]);
                    // "\2C" gives 2 * 16 + 12 = 44, a comma. Each pair is one byte, so a character
                    // of several bytes needs several pairs, and UTF-8 can be checked only once the
                    // whole value is read.
                    int l = i + 2 < dn.size() ? HexDigit(dn[i + 2]) : -1;
                    if (h >= 0 && l >= 0) {
                        ava.value.push_back(static_cast<char>(h * 16 + l));
                        i += 3;
                    } else {
                        char n = dn[i + 1];
                        if (h >= 0) return false; // half a hex pair
                        ava.value.push_back(n);
                        i += 2;
                    }
                    keep = ava.value.size();
                    continue;
                }
                if (c == '"' || c == '<' || c == '>') return false; // '=' may stand unescaped
                // a run of plain characters at once, kept up to its last one that is no space
                size_t run = i;
                while (i < dn.size() && !EndsPlainRun(dn[i]))
                    ++i;
                ava.value.append(dn.data() + run, i - run);
                size_t last = i;
                while (last > run && dn[last - 1] == ' ')
                    --last;
                // For "Bob  ," the run adds 5 bytes, 2 of them trailing spaces, so keep becomes 3.
                // A run of spaces alone leaves keep unchanged, but its spaces stay in the value
                // for now, because an escape may follow and make them inner ones.
                if (last > run) keep = ava.value.size() - (i - last);
            }
        }
        ava.value.resize(keep);
        // An empty value is a value; one that is not UTF-8 once unescaped names nothing.
        if (!ava.ber && !IsValidUtf8(ava.value)) {
            if (notUtf8) *notUtf8 = true;
            return false;
        }
        rdns.back().push_back(std::move(ava));
        if (i >= dn.size()) break;
        // '+' adds another value to the same RDN, so no new list element is started.
        if (dn[i] == '+') {
            ++i;
            continue;
        }
        ++i; // ',' or ';'
        if (leafOnly) break;
        rdns.emplace_back();
    }
    out = std::move(rdns);
    return true;
}

namespace {

// Characters escaped wherever they stand: controls, and those with a meaning in a name.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = true;
    t[0x7F] = true;
    // '=' is escaped on output although ParseDn also accepts it bare; both spellings therefore
    // come out the same once parsed and formatted.
    for (unsigned char c : std::string_view(",+\"\\<>;="))
        t[c] = true;
    return t;
}();

// Runs of characters that need no escape are appended whole.
void AppendEscapedDnValue(std::string& out, std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    size_t run = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        // A space is escaped at either end, where ParseDn would trim it, and '#' at the start,
        // where it would announce a hex value. Inside the value both are plain.
        bool edge = (i == 0 && (c == ' ' || c == '#')) || (i + 1 == value.size() && c == ' ');
        if (!kEscaped[c] && !edge) continue;
        out.append(value.data() + run, i - run);
        out.push_back('\\');
        // Controls become a hex pair, so a line feed is written "\0A". The other escaped
        // characters follow the backslash as themselves; none of them is a hex digit, so ParseDn
        // cannot mistake them for a pair.
        if (c < 0x20 || c == 0x7F) {
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
        run = i + 1;
    }
    out.append(value.data() + run, value.size() - run);
}

void AppendRdn(std::string& out, const Rdn& rdn) {
    for (size_t a = 0; a < rdn.size(); ++a) {
        if (a) out.push_back('+');
        out += rdn[a].type;
        out.push_back('=');
        // Escaping would turn the leading '#' into "\#", and the name would then read back as
        // ordinary text.
        if (rdn[a].ber)
            out += rdn[a].value;
        else
            AppendEscapedDnValue(out, rdn[a].value);
    }
}

void AppendNormalizedRdn(std::string& out, const Rdn& rdn) {
    for (size_t a = 0; a < rdn.size(); ++a) {
        if (a) out.push_back('+');
        const Ava& ava = rdn[a];
        // out may already hold earlier RDNs, so only the part appended from here on is folded.
        size_t at = out.size();
        out += ava.type;
        for (size_t i = at; i < out.size(); ++i)
            if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
        out.push_back('=');
        if (ava.ber)
            out += AsciiLower(ava.value);
        else
            AppendEscapedDnValue(out, FoldUtf8(ava.value));
    }
}

} // namespace

std::string EscapeDnValue(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 4);
    AppendEscapedDnValue(out, value);
    return out;
}

std::string FormatRdn(const Rdn& rdn) {
    std::string out;
    AppendRdn(out, rdn);
    return out;
}

std::string NormalizeRdn(const Rdn& rdn) {
    std::string out;
    AppendNormalizedRdn(out, rdn);
    return out;
}

std::string FormatDn(const std::vector<Rdn>& rdns) {
    std::string out;
    for (size_t r = 0; r < rdns.size(); ++r) {
        if (r) out.push_back(',');
        AppendRdn(out, rdns[r]);
    }
    return out;
}

// Parts are joined by a bare ',', so a name written with ';' or with spaces around its separators
// gets the same key as one without.
std::string NormalizeDn(const std::vector<Rdn>& rdns) {
    std::string out;
    for (size_t r = 0; r < rdns.size(); ++r) {
        if (r) out.push_back(',');
        AppendNormalizedRdn(out, rdns[r]);
    }
    return out;
}

std::string PrintableDn(std::string_view dn) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    while (!dn.empty()) {
        uint32_t cp = 0;
        // The loop moves on by n, so it relies on a length of at least 1 even for bytes that form
        // no character. Those bytes are written one by one, as a tab is: "\09". Backslashes
        // already in the name are left alone.
        size_t n = Utf8SequenceLength(dn, &cp);
        unsigned char c = static_cast<unsigned char>(dn[0]);
        if (cp == 0xFFFFFFFF || c < 0x20 || c == 0x7F) {
            for (size_t k = 0; k < n; ++k) {
                unsigned char b = static_cast<unsigned char>(dn[k]);
                out.push_back('\\');
                out.push_back(hex[b >> 4]);
                out.push_back(hex[b & 15]);
            }
        } else {
            out.append(dn.substr(0, n));
        }
        dn.remove_prefix(n);
    }
    return out;
}

// Here the escape is a backslash and two hex digits for each special byte, unlike in a name: '*'
// becomes "\2a" and so matches a literal star instead of acting as a wildcard.
std::string EscapeFilterValue(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : value) {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0) {
            out.push_back('\\');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// The two special cases come first, since plain upper-casing would give "ST" and "STREET".
std::string NdsTypeOf(std::string_view ldapType) {
    std::string t = AsciiLower(ldapType);
    if (t == "st") return "S";
    if (t == "street") return "SA";
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return t;
}

// Types other than the two special ones come back in lower case, which is how Ava keeps them.
std::string LdapTypeOf(std::string_view ndsType) {
    std::string t = AsciiLower(ndsType);
    if (t == "s") return "st";
    if (t == "sa") return "street";
    return t;
}

} // namespace vesc
