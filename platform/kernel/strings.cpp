// ANSI string functions, the ANSI code page (1252, 932 or 65001) and its collation.
#include "platform/internal.h"
#include "platform/utf8.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

using plat::kBrokenSequence;

UINT g_codePage = 1252;

bool Is932() {
    return g_codePage == 932;
}

bool LeadByte(BYTE c) {
    return Is932() && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
}

// Upper and lower case pairs of code page 1252 outside ASCII.
BYTE Lower1252(BYTE c) {
    if (c >= 'A' && c <= 'Z') return static_cast<BYTE>(c + 32);
    if (g_codePage != 1252) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<BYTE>(c + 32);
    switch (c) {
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8E:
        return 0x9E;
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

BYTE Upper1252(BYTE c) {
    if (c >= 'a' && c <= 'z') return static_cast<BYTE>(c - 32);
    if (g_codePage != 1252) return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<BYTE>(c - 32);
    switch (c) {
    case 0x9A:
        return 0x8A;
    case 0x9C:
        return 0x8C;
    case 0x9E:
        return 0x8E;
    case 0xFF:
        return 0x9F;
    default:
        return c;
    }
}

// ---- collation: the order a user's locale gives. Three levels as Windows compares them: the
// base character (letters alphabetically, digits before letters, symbols before digits), then
// accents, then case (lower before upper). Hyphen and apostrophe only count when all else ties.

struct Weight {
    uint32_t primary;
    uint8_t accent;
    uint8_t upper;
};

constexpr uint32_t kSymbolBase = 0x100;
constexpr uint32_t kDigitBase = 0x300;
constexpr uint32_t kLetterBase = 0x400;
constexpr uint32_t kKanaBase = 0x500;
constexpr uint32_t kDoubleByteBase = 0x10000;

uint32_t Letter(char base) {
    return kLetterBase + static_cast<uint32_t>(base - 'a');
}

// The base letter and accent of the accented letters of 1252 (lower-case forms).
bool Latin1Letter(BYTE lower, uint32_t* primary, uint8_t* accent) {
    // accent numbers: 1 grave, 2 acute, 3 circumflex, 4 tilde, 5 diaeresis, 6 ring, 7 ligature,
    // 8 cedilla, 9 stroke, 10 caron, 11 sharp s, 12 eth
    static const struct {
        BYTE from, to;
        char base;
        uint8_t accent;
    } kRuns[] = {
        {0xE0, 0xE5, 'a', 1},  {0xE6, 0xE6, 'a', 7},  {0xE7, 0xE7, 'c', 8}, {0xE8, 0xEB, 'e', 1},
        {0xEC, 0xEF, 'i', 1},  {0xF0, 0xF0, 'd', 12}, {0xF1, 0xF1, 'n', 4}, {0xF2, 0xF6, 'o', 1},
        {0xF8, 0xF8, 'o', 9},  {0xF9, 0xFC, 'u', 1},  {0xFD, 0xFD, 'y', 2}, {0xFF, 0xFF, 'y', 5},
        {0xDF, 0xDF, 's', 11}, {0x9A, 0x9A, 's', 10}, {0x9C, 0x9C, 'o', 7}, {0x9E, 0x9E, 'z', 10}};
    for (const auto& r : kRuns) {
        if (lower >= r.from && lower <= r.to) {
            *primary = Letter(r.base);
            *accent = static_cast<uint8_t>(r.accent + (lower - r.from));
            return true;
        }
    }
    if (lower == 0xFE) { // thorn sorts after z
        *primary = Letter('z') + 1;
        *accent = 0;
        return true;
    }
    return false;
}

// Reads one character's weight and advances p.
Weight NextWeight(const BYTE*& p, bool* ignorable) {
    BYTE c = *p++;
    *ignorable = false;
    if (LeadByte(c) && *p) {
        BYTE t = *p++;
        return {kDoubleByteBase + (static_cast<uint32_t>(c) << 8 | t), 0, 0};
    }
    if (c == '-' || c == '\'') {
        *ignorable = true;
        return {c, 0, 0};
    }
    if (c >= '0' && c <= '9') return {kDigitBase + (c - '0'), 0, 0};
    BYTE lower = Lower1252(c);
    bool upper = lower != c;
    if (lower >= 'a' && lower <= 'z') return {Letter(static_cast<char>(lower)), 0, upper};
    if (Is932() && c >= 0xA1 && c <= 0xDF) return {kKanaBase + c, 0, 0};
    Weight w{0, 0, upper};
    if (g_codePage == 1252 && Latin1Letter(lower, &w.primary, &w.accent)) return w;
    return {kSymbolBase + c, 0, 0};
}

// The ligatures of 1252 sort as their two letters (ss, ae, oe), marked at the accent level.
bool SecondOfPair(BYTE c, const Weight& first, Weight* second) {
    if (g_codePage != 1252) return false;
    BYTE lower = Lower1252(c);
    char letter = lower == 0xDF ? 's' : (lower == 0xE6 || lower == 0x9C) ? 'e' : 0;
    if (!letter) return false;
    *second = {Letter(letter), first.accent, first.upper};
    return true;
}

// In 65001 the same levels over code points: symbols, digits, the Latin letters with their
// marks, then the letters of every other script by their base code point.
constexpr uint32_t kU8Symbol = 0x100000;
constexpr uint32_t kU8Digit = 0x300000;
constexpr uint32_t kU8Letter = 0x400000;
constexpr uint32_t kU8Other = 0x500000;

bool Utf8Symbol(uint32_t cp) {
    return cp < 0x80 ? !((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'))
                     : cp < 0xC0 || cp == 0xD7 || cp == 0xF7 || (cp >= 0x2000 && cp < 0x2C00) ||
                           (cp >= 0x3000 && cp < 0x3040) || (cp >= 0xFF00 && cp < 0xFF10) ||
                           cp == kBrokenSequence;
}

int Utf8Weights(const BYTE*& p, Weight w[2], uint32_t* ignored) {
    uint32_t cp;
    p += plat::Utf8Sequence(p, 4, &cp);
    if (cp == '-' || cp == '\'') {
        *ignored = cp;
        return 0;
    }
    if (cp >= '0' && cp <= '9') {
        w[0] = {kU8Digit + (cp - '0'), 0, 0};
        return 1;
    }
    if (Utf8Symbol(cp)) {
        w[0] = {kU8Symbol + (cp == kBrokenSequence ? 0xFFFFF : cp), 0, 0};
        return 1;
    }
    if (cp < 0x80) { // an ASCII letter: no mark, no ligature, no table to search
        uint32_t lower = cp | 0x20;
        w[0] = {kU8Letter + (lower - 'a'), 0, static_cast<uint8_t>(lower != cp)};
        return 1;
    }
    uint32_t lower = plat::FoldCase(cp);
    uint8_t upper = lower != cp;
    uint32_t mark;
    uint32_t base = plat::Decompose(lower, &mark);
    uint8_t accent = static_cast<uint8_t>(mark ? mark - 0x2FF : 0);
    char second = lower == 0xDF ? 's' : lower == 0xE6 || lower == 0x153 ? 'e' : 0;
    if (second) {
        base = lower == 0xDF ? 's' : lower == 0xE6 ? 'a' : 'o';
        accent = 0x80; // after every single letter with a mark
    }
    if (lower == 0xFE) { // thorn sorts after z
        w[0] = {kU8Letter + 26, 0, upper};
        return 1;
    }
    w[0] = {base >= 'a' && base <= 'z' ? kU8Letter + (base - 'a') : kU8Other + base, accent, upper};
    if (!second) return 1;
    w[1] = {kU8Letter + static_cast<uint32_t>(second - 'a'), accent, upper};
    return 2;
}

// One character's weights, two for a ligature; none for an ignorable one, given in *ignored.
int CharWeights(const BYTE*& p, Weight w[2], uint32_t* ignored) {
    if (g_codePage == CP_UTF8) return Utf8Weights(p, w, ignored);
    bool ignorable;
    BYTE c = *p;
    w[0] = NextWeight(p, &ignorable);
    if (ignorable) {
        *ignored = w[0].primary;
        return 0;
    }
    return SecondOfPair(c, w[0], &w[1]) ? 2 : 1;
}

// Walks a string's weights, skipping the ignorable characters.
struct Cursor {
    const BYTE* p;
    bool hasPending = false;
    Weight pending{};
    bool Next(Weight* w) {
        if (hasPending) {
            hasPending = false;
            *w = pending;
            return true;
        }
        while (*p) {
            Weight two[2];
            uint32_t ignored;
            int n = CharWeights(p, two, &ignored);
            if (n == 0) continue;
            *w = two[0];
            hasPending = n == 2;
            pending = two[1];
            return true;
        }
        return false;
    }
};

template <class F> int CompareLevel(LPCSTR a, LPCSTR b, F field) {
    Cursor ca{reinterpret_cast<const BYTE*>(a)}, cb{reinterpret_cast<const BYTE*>(b)};
    for (;;) {
        Weight wa, wb;
        bool ha = ca.Next(&wa), hb = cb.Next(&wb);
        if (!ha || !hb) return ha == hb ? 0 : (ha ? 1 : -1); // a prefix sorts first
        auto x = field(wa), y = field(wb);
        if (x != y) return x < y ? -1 : 1;
    }
}

// The ignorable characters with the number of weighted characters before each.
std::vector<std::pair<size_t, uint32_t>> Ignorables(LPCSTR s) {
    std::vector<std::pair<size_t, uint32_t>> out;
    size_t count = 0;
    for (const BYTE* p = reinterpret_cast<const BYTE*>(s); *p;) {
        Weight two[2];
        uint32_t ignored;
        int n = CharWeights(p, two, &ignored);
        if (n == 0)
            out.emplace_back(count, ignored);
        else
            count += static_cast<size_t>(n);
    }
    return out;
}

// Letters, digits, spaces, hyphens and apostrophes of ASCII alone: the names that the table
// orders as the Unicode collation algorithm's root order does.
bool PlainAscii(LPCSTR s) {
    for (const BYTE* p = reinterpret_cast<const BYTE*>(s); *p; ++p) {
        const BYTE c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == ' ' || c == '-' || c == '\''))
            return false;
    }
    return true;
}

// Level by level, each level only when all before it tie, so most comparisons end in the first.
// In 65001 names beyond plain ASCII go to the Unicode collation algorithm.
int Collate(LPCSTR a, LPCSTR b, bool caseSensitive) {
    a = a ? a : "";
    b = b ? b : "";
    // The same bytes tie at every level; walking them all three times is the slowest answer.
    if (std::strcmp(a, b) == 0) return 0;
    if (g_codePage == CP_UTF8 &&
        !(PlainAscii(a) && PlainAscii(b) && plat::CollatorKeepsAsciiOrder())) {
        if (int r = plat::CollateUnicode(a, b, caseSensitive)) return r;
    } else {
        if (int r = CompareLevel(a, b, [](const Weight& w) { return w.primary; })) return r;
        if (int r = CompareLevel(a, b, [](const Weight& w) { return w.accent; })) return r;
        if (caseSensitive)
            if (int r = CompareLevel(a, b, [](const Weight& w) { return w.upper; })) return r;
    }
    auto ia = Ignorables(a), ib = Ignorables(b);
    if (ia != ib) return ia < ib ? -1 : 1;
    return 0;
}

// ---- wsprintfA

constexpr int kWsprintfMax = 1024;

struct Out {
    char* dst;
    int len = 0;
    void Put(char c) {
        if (len < kWsprintfMax - 1) dst[len++] = c;
    }
};

void PutField(Out& out, const char* text, int n, int width, bool left, char pad) {
    if (!left)
        for (int i = n; i < width; ++i)
            out.Put(pad);
    for (int i = 0; i < n; ++i)
        out.Put(text[i]);
    if (left)
        for (int i = n; i < width; ++i)
            out.Put(' ');
}

} // namespace

namespace plat {
UINT CodePage() {
    return g_codePage;
}
} // namespace plat

extern "C" {

void PlatSetCodePage(UINT codePage) {
    g_codePage = codePage == 932 || codePage == CP_UTF8 ? codePage : 1252;
}
UINT GetACP(void) {
    return g_codePage;
}

BOOL PlatAsciiNamesCollateAsBytes(void) {
    return g_codePage != CP_UTF8 || plat::CollatorKeepsAsciiOrder() ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE c) {
    return LeadByte(c) ? TRUE : FALSE;
}

LPSTR CharNextA(LPCSTR p) {
    if (!p) return nullptr;
    if (!*p) return const_cast<LPSTR>(p);
    if (g_codePage == CP_UTF8) {
        uint32_t cp;
        return const_cast<LPSTR>(p + plat::Utf8Sequence(reinterpret_cast<const BYTE*>(p), 4, &cp));
    }
    if (LeadByte(static_cast<BYTE>(*p)) && p[1]) return const_cast<LPSTR>(p + 2);
    return const_cast<LPSTR>(p + 1);
}

LPSTR CharPrevA(LPCSTR start, LPCSTR p) {
    if (!start || !p || p <= start) return const_cast<LPSTR>(start);
    LPCSTR q = start;
    for (;;) {
        LPCSTR next = CharNextA(q);
        if (next >= p || next == q) return const_cast<LPSTR>(q);
        q = next;
    }
}

// In 65001 every character whose other case has the same length is mapped in place.
void MapUtf8Case(LPSTR s, uint32_t (*map)(uint32_t)) {
    for (char* p = s; *p;) {
        uint32_t cp;
        int n = plat::Utf8Sequence(reinterpret_cast<const BYTE*>(p), 4, &cp);
        if (cp != kBrokenSequence) utf8::Encode(map(cp), p);
        p += n;
    }
}

// A pointer below 64 KiB is a single character in the low byte, as Windows has it.
LPSTR CharLowerA(LPSTR s) {
    if (IS_INTRESOURCE(s))
        return reinterpret_cast<LPSTR>(
            static_cast<ULONG_PTR>(Lower1252(static_cast<BYTE>(reinterpret_cast<ULONG_PTR>(s)))));
    if (g_codePage == CP_UTF8) {
        MapUtf8Case(s, plat::LowerCase);
        return s;
    }
    for (char* p = s; *p; p = CharNextA(p)) {
        if (LeadByte(static_cast<BYTE>(*p)) && p[1]) continue;
        *p = static_cast<char>(Lower1252(static_cast<BYTE>(*p)));
    }
    return s;
}

LPSTR CharUpperA(LPSTR s) {
    if (IS_INTRESOURCE(s))
        return reinterpret_cast<LPSTR>(
            static_cast<ULONG_PTR>(Upper1252(static_cast<BYTE>(reinterpret_cast<ULONG_PTR>(s)))));
    if (g_codePage == CP_UTF8) {
        MapUtf8Case(s, plat::UpperCase);
        return s;
    }
    for (char* p = s; *p; p = CharNextA(p)) {
        if (LeadByte(static_cast<BYTE>(*p)) && p[1]) continue;
        *p = static_cast<char>(Upper1252(static_cast<BYTE>(*p)));
    }
    return s;
}

LPSTR lstrcpyA(LPSTR dest, LPCSTR src) {
    if (!dest || !src) return nullptr;
    return std::strcpy(dest, src);
}

LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int max) {
    if (!dest || max <= 0) return dest;
    int i = 0;
    if (src)
        for (; i < max - 1 && src[i]; ++i)
            dest[i] = src[i];
    dest[i] = 0;
    return dest;
}

LPSTR lstrcatA(LPSTR dest, LPCSTR src) {
    if (!dest || !src) return nullptr;
    return std::strcat(dest, src);
}

int lstrlenA(LPCSTR s) {
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
    return Collate(a, b, true);
}
int lstrcmpiA(LPCSTR a, LPCSTR b) {
    return Collate(a, b, false);
}

int wsprintfA(LPSTR out, LPCSTR format, ...) {
    if (!out || !format) return 0;
    va_list ap;
    va_start(ap, format);
    Out o{out};
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            o.Put(*f);
            continue;
        }
        ++f;
        bool left = false, hash = false;
        char pad = ' ';
        for (;; ++f) {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                pad = '0';
            else if (*f == '#')
                hash = true;
            else
                break;
        }
        int width = 0, precision = -1;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        if (*f == '.') {
            precision = 0;
            ++f;
            while (*f >= '0' && *f <= '9')
                precision = precision * 10 + (*f++ - '0');
        }
        while (*f == 'l' || *f == 'h')
            ++f; // LONG is 32 bits here, as on Windows
        char buf[40];
        switch (*f) {
        case 's': {
            const char* s = va_arg(ap, const char*);
            if (!s) s = "(null)";
            int n = static_cast<int>(std::strlen(s));
            if (precision >= 0 && n > precision) n = precision;
            PutField(o, s, n, width, left, ' ');
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(ap, int));
            PutField(o, &c, 1, width, left, ' ');
            break;
        }
        case 'd':
        case 'i': {
            int v = va_arg(ap, int);
            unsigned long long mag =
                v < 0 ? 0ull - static_cast<long long>(v) : static_cast<unsigned long long>(v);
            int n = 0;
            char digits[24];
            do {
                digits[n++] = static_cast<char>('0' + mag % 10);
                mag /= 10;
            } while (mag);
            int len = 0;
            if (v < 0 && pad == '0' && !left) {
                o.Put('-');
                --width;
            } else if (v < 0)
                buf[len++] = '-';
            while (n < precision)
                digits[n++] = '0';
            while (n)
                buf[len++] = digits[--n];
            PutField(o, buf, len, width, left, left ? ' ' : pad);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned v = va_arg(ap, unsigned);
            unsigned base = *f == 'u' ? 10 : 16;
            const char* set = *f == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            char digits[24];
            int n = 0;
            do {
                digits[n++] = set[v % base];
                v /= base;
            } while (v);
            while (n < precision)
                digits[n++] = '0';
            int len = 0;
            if (hash && base == 16) {
                buf[len++] = '0';
                buf[len++] = *f;
            }
            while (n)
                buf[len++] = digits[--n];
            PutField(o, buf, len, width, left, left ? ' ' : pad);
            break;
        }
        case '\0':
            --f;
            break;
        default: // %% and unknown types print the character itself
            o.Put(*f);
            break;
        }
    }
    va_end(ap);
    out[o.len] = 0;
    return o.len;
}

} // extern "C"
