#include "client/names.h"

#include "client/codepage.h"
#include "client/dn.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace vesc {
namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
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

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// ---- lexer: a name's bytes as characters, code points and the marks between them ----

struct Token {
    enum Kind { Text, CodePoint, Dot, Equals, Plus, End, Bad };
    Token(Kind k, std::string_view t = {}, uint32_t cp = 0) : kind(k), text(t), codePoint(cp) {}
    Kind kind;
    std::string_view text; // Text: the character's bytes, its escape taken off
    uint32_t codePoint;    // CodePoint
};

class NameLexer {
  public:
    explicit NameLexer(std::string_view name) : s_(name) {}

    Token Next() {
        if (at_ >= s_.size()) return {Token::End};
        unsigned char c = static_cast<unsigned char>(s_[at_]);
        if (IsLeadByte(c)) return Character(at_, 2);
        switch (c) {
        case '.':
            ++at_;
            return {Token::Dot};
        case '=':
            ++at_;
            return {Token::Equals};
        case '+':
            ++at_;
            return {Token::Plus};
        case '\\':
            return Escape();
        default:
            return Character(at_, 1);
        }
    }

  private:
    // The n bytes at from as one character.
    Token Character(size_t from, size_t n) {
        if (from + n > s_.size()) return {Token::Bad};
        at_ = from + n;
        return {Token::Text, s_.substr(from, n)};
    }

    Token Escape() {
        if (at_ + 1 >= s_.size()) return {Token::Bad};
        unsigned char n = static_cast<unsigned char>(s_[at_ + 1]);
        if (n == 'u' && at_ + 2 < s_.size() && s_[at_ + 2] == '{') return CodePointEscape();
        return Character(at_ + 1, IsLeadByte(n) ? 2 : 1);
    }

    // \u{...}: one to six hex digits, a character (no surrogate).
    Token CodePointEscape() {
        size_t open = at_ + 2;
        size_t close = s_.find('}', open + 1);
        if (close == std::string_view::npos || close == open + 1 || close - open - 1 > 6)
            return {Token::Bad};
        uint32_t cp = 0;
        for (size_t k = open + 1; k < close; ++k) {
            int d = HexDigit(s_[k]);
            if (d < 0) return {Token::Bad};
            cp = cp << 4 | static_cast<uint32_t>(d);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {Token::Bad};
        at_ = close + 1;
        return {Token::CodePoint, {}, cp};
    }

    std::string_view s_;
    size_t at_ = 0;
};

// ---- parser: components of attribute values, as the lexer gives them ----

using CodePoints = std::vector<std::pair<size_t, uint32_t>>; // where in the ANSI value, which

struct RawValue {
    std::string type; // as written
    bool typed = false;
    std::string text; // ANSI
    CodePoints points;
};

struct RawComponent {
    std::vector<RawValue> values{1};
    bool empty = true; // nothing at all between its dots
};

// A value with code points written into it. It stays ANSI when the code page shows every
// character and it holds no control, so that a value has one form whichever way the name wrote
// it.
bool MakeValue(const RawValue& raw, NameComponent& comp) {
    if (raw.points.empty() && !HoldsControl(raw.text)) {
        comp.value = raw.text;
        return true;
    }
    std::string utf8, piece;
    size_t from = 0;
    std::string_view ansi = raw.text;
    for (const auto& [at, cp] : raw.points) {
        if (!AnsiToUtf8(ansi.substr(from, at - from), piece)) return false;
        utf8 += piece;
        AppendUtf8(cp, utf8);
        from = at;
    }
    if (!AnsiToUtf8(ansi.substr(from), piece)) return false;
    utf8 += piece;
    comp.coded = NeedsCode(utf8);
    comp.value = comp.coded ? std::move(utf8) : Utf8ToAnsi(utf8);
    return true;
}

NWDSCCODE MakeComponent(const RawComponent& raw, const NamingTypes& types, NameComponent& out) {
    bool multi = raw.values.size() > 1;
    for (size_t k = 0; k < raw.values.size(); ++k) {
        const RawValue& v = raw.values[k];
        NameComponent comp;
        if (v.typed) {
            if (v.type.empty()) return ERR_ATTR_TYPE_EXPECTED;
            if (!ValidTypeSyntax(v.type) || !types.Has(v.type)) return ERR_ILLEGAL_DS_NAME;
            comp.type = Upper(v.type);
        } else if (multi) {
            return ERR_ILLEGAL_DS_NAME; // which value is which is for the types to say
        }
        // An empty value is one, but only a type can say so.
        if (v.text.empty() && v.points.empty() && !v.typed) return ERR_ILLEGAL_DS_NAME;
        if (!MakeValue(v, comp)) return ERR_ILLEGAL_DS_NAME;
        if (k == 0)
            out = std::move(comp);
        else
            out.more.push_back(std::move(comp));
    }
    return 0;
}

} // namespace

bool IsControlCodePoint(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

bool HoldsControl(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (IsControl(c)) return true;
        // C1 (U+0080-U+009F) and the line and paragraph separators in UTF-8
        unsigned char c1 = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (c == 0xC2 && c1 >= 0x80 && c1 <= 0x9F) return true;
        if (c == 0xE2 && c1 == 0x80 && i + 2 < s.size() &&
            (static_cast<unsigned char>(s[i + 2]) | 1) == 0xA9)
            return true;
    }
    return false;
}

NamingTypes::NamingTypes() : types_{"C", "O", "OU", "CN", "L", "S", "SA", "DC", "UID"} {}

bool NamingTypes::Has(std::string_view type) const {
    return types_.find(Upper(type)) != types_.end();
}

void NamingTypes::Add(std::string_view type) {
    if (ValidTypeSyntax(type) && !Has(type)) types_.insert(Upper(type));
}

bool IsRootName(std::string_view name) {
    return name.size() == 6 && strncasecmp(name.data(), "[Root]", 6) == 0;
}

NWDSCCODE ParseName(std::string_view name, ParsedName& out) {
    static const NamingTypes usual;
    return ParseName(name, usual, out);
}

NWDSCCODE ParseName(std::string_view name, const NamingTypes& types, ParsedName& out) {
    out = ParsedName{};
    if (name.size() > NW_MAX_DN_CHARS) return ERR_DN_TOO_LONG;
    if (IsRootName(name)) {
        out.root = true;
        return 0;
    }
    if (name.empty()) return 0;
    if (name[0] == '.') {
        out.absolute = true;
        name.remove_prefix(1);
    }
    std::vector<RawComponent> raw(1);
    NameLexer lexer(name);
    for (Token t = lexer.Next(); t.kind != Token::End; t = lexer.Next()) {
        RawComponent& comp = raw.back();
        RawValue& value = comp.values.back();
        switch (t.kind) {
        case Token::Bad:
            return ERR_ILLEGAL_DS_NAME;
        case Token::Text:
            value.text.append(t.text);
            break;
        case Token::CodePoint:
            value.points.emplace_back(value.text.size(), t.codePoint);
            break;
        case Token::Equals:
            // One type a value, and a type is never coded.
            if (value.typed || !value.points.empty()) return ERR_ILLEGAL_DS_NAME;
            value.type = std::move(value.text);
            value.text.clear();
            value.typed = true;
            break;
        case Token::Plus:
            comp.values.emplace_back();
            break;
        case Token::Dot:
            raw.emplace_back();
            continue;
        case Token::End:
            break;
        }
        comp.empty = false;
    }
    // Trailing empty components are the climbing dots.
    size_t n = raw.size();
    while (n > 0 && raw[n - 1].empty) {
        --n;
        ++out.up;
    }
    if (n == 0) return ERR_ILLEGAL_DS_NAME; // nothing but dots
    if (out.absolute && out.up > 0) return ERR_ILLEGAL_DS_NAME;
    out.parts.resize(n);
    for (size_t k = 0; k < n; ++k) {
        if (raw[k].empty) return ERR_ILLEGAL_DS_NAME;
        if (NWDSCCODE rc = MakeComponent(raw[k], types, out.parts[k])) return rc;
    }
    return 0;
}

namespace {

void AppendCodePoint(uint32_t cp, std::string& out) {
    char code[16];
    snprintf(code, sizeof code, "\\u{%04X}", static_cast<unsigned>(cp));
    out += code;
}

// Bytes a name never holds as they are: controls, and the marks of its syntax.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = true;
    t[0x7F] = true;
    for (unsigned char c : std::string_view(".=+\\"))
        t[c] = true;
    return t;
}();

// An ASCII character of a value as a name writes it; at says where it stands.
bool NeedsEscape(char c, size_t at, size_t size) {
    // A space at either end would be taken for padding.
    return kEscaped[static_cast<unsigned char>(c)] || (c == ' ' && (at == 0 || at + 1 == size));
}

void AppendAscii(char c, size_t at, size_t size, std::string& out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (IsControl(u)) {
        AppendCodePoint(u, out); // never raw: a name is one line
        return;
    }
    if (NeedsEscape(c, at, size)) out.push_back('\\');
    out.push_back(c);
}

} // namespace

std::string EscapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 4);
    if (IsRootName(value)) out.push_back('\\'); // an object of that name is not the top
    // Runs of characters that need no escape are appended whole.
    size_t run = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (IsLeadByte(c) && i + 1 < value.size()) {
            ++i;
            continue;
        }
        if (!NeedsEscape(value[i], i, value.size())) continue;
        out.append(value.data() + run, i - run);
        AppendAscii(value[i], i, value.size(), out);
        run = i + 1;
    }
    out.append(value.data() + run, value.size() - run);
    return out;
}

bool ValueUtf8(const NameComponent& c, std::string& out) {
    if (!c.coded) return AnsiToUtf8(c.value, out);
    out = c.value;
    return true;
}

bool NeedsCode(std::string_view utf8) {
    bool lossy = false;
    Utf8ToAnsi(utf8, &lossy);
    return lossy || HoldsControl(utf8) || !IsComposed(utf8);
}

namespace {

// A UTF-8 value as a name writes it: what the code page shows as itself, escaped as usual, and
// every other character by its code point.
std::string CodedValue(std::string_view utf8) {
    std::string out;
    size_t size = utf8.size();
    for (size_t at = 0; at < size;) {
        std::string_view rest = utf8.substr(at);
        char c = rest[0];
        if (static_cast<unsigned char>(c) < 0x80) { // every code page shows ASCII as itself
            AppendAscii(c, at, size, out);
            ++at;
            continue;
        }
        uint32_t cp = 0;
        size_t n = Utf8SequenceLength(rest, &cp);
        bool lossy = false;
        std::string shown = Utf8ToAnsi(rest.substr(0, n), &lossy);
        at += n;
        if (!lossy && !MayRecompose(cp) && !IsControlCodePoint(cp))
            out += EscapeValue(shown);
        else if (cp == 0xFFFFFFFF)
            out.push_back('?'); // no entry's value is broken UTF-8: there is nothing to write
        else
            AppendCodePoint(cp, out);
    }
    return out;
}

void AppendValue(const NameComponent& c, bool typed, std::string& out) {
    if (typed) {
        out += c.type;
        out.push_back('=');
    }
    out += c.coded ? CodedValue(c.value) : EscapeValue(c.value);
}

} // namespace

std::string FormatComponent(const NameComponent& c, bool typed) {
    std::string out;
    // The values of a multi-valued component are told apart by their types alone.
    // An empty value is written by its type alone.
    bool withType = !c.type.empty() &&
                    (typed || c.keepType || !c.more.empty() || (c.value.empty() && !c.coded));
    AppendValue(c, withType, out);
    for (const NameComponent& v : c.more) {
        out.push_back('+');
        AppendValue(v, true, out);
    }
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
