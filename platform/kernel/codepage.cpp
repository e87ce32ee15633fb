// Conversions between the ANSI code page (1252, 932) or UTF-8 and UTF-16.
#include "platform/internal.h"
#include "platform/utf8.h"

#include <iconv.h>

#include <cstring>
#include <string>

namespace {

// Converts text in both directions between UTF-16 and code page 1252, 932 or UTF-8. Each of the
// two exported functions resolves the code page, checks its arguments, converts the whole input
// into a temporary string, and only then compares its length with the caller's buffer. A size
// query therefore does the same work as a real conversion, and a buffer that is too short is left
// unwritten. Characters with no mapping are replaced and never stop a conversion.
constexpr DWORD kInsufficientBuffer = 122;
constexpr DWORD kInvalidParameter = 87;

// 0x80-0x9F of code page 1252; the five holes map to the C1 controls as Windows does.
const uint16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint16_t From1252(BYTE c) {
    return c >= 0x80 && c < 0xA0 ? k1252High[c - 0x80] : c;
}

// Returns the byte, or -1 when 1252 has none. The table is searched backwards, so U+0081 gives
// 0x81 through its hole, but U+0080 gives -1 because slot 0 holds U+20AC.
int To1252(uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] == u) return 0x80 + i;
    return -1;
}

// One character of 932 through the C library's converter; false when it has no mapping.
bool Iconv932(const char* from, const char* to, const char* in, size_t inLen, char* out,
              size_t* outLen) {
    // Opened once and kept for the life of the process. If opening fails, every character sent
    // that way is reported as unmapped.
    static iconv_t toUtf16 = iconv_open("UTF-16LE", "CP932");
    static iconv_t fromUtf16 = iconv_open("CP932", "UTF-16LE");
    iconv_t cd = std::strcmp(from, "CP932") == 0 ? toUtf16 : fromUtf16;
    (void)to;
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Resets the converter, which is shared between calls, so that a failed conversion leaves no
    // state behind for the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    size_t il = inLen, ol = *outLen;
    // Leftover input counts as failure too. On entry *outLen is the room in out, on success the
    // bytes written.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
    *outLen = *outLen - ol;
    return true;
}

bool Lead932(BYTE c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

void DecodeAnsi(UINT cp, const BYTE* s, size_t n, std::u16string& out) {
    for (size_t i = 0; i < n;) {
        BYTE c = s[i];
        if (cp == 932) {
            // A lead byte that ends the input is tried alone, fails and becomes one middle dot. An
            // unmapped pair also gives one dot for its two bytes.
            size_t len = Lead932(c) && i + 1 < n ? 2 : 1;
            char buf[8];
            size_t ol = sizeof buf;
            if (c < 0x80)
                out.push_back(c);
            else if (Iconv932("CP932", "UTF-16LE", reinterpret_cast<const char*>(s + i), len, buf,
                              &ol) &&
                     ol == 2)
                out.push_back(static_cast<char16_t>(static_cast<BYTE>(buf[0]) |
                                                    static_cast<BYTE>(buf[1]) << 8));
            else
                out.push_back(u'\u30FB'); // no mapping: the katakana middle dot Windows uses
            i += len;
        } else {
            out.push_back(From1252(c));
            ++i;
        }
    }
}

void DecodeUtf8(const BYTE* s, size_t n, std::u16string& out) {
    for (size_t i = 0; i < n;) {
        uint32_t u = 0;
        i += utf8::Sequence(s + i, n - i, &u);
        if (u == utf8::kBroken) {
            out.push_back(u'\uFFFD');
            continue;
        }
        if (u >= 0x10000) {
            u -= 0x10000;
            // For U+1F600 the remainder is 0xF600, which gives 0xD83D and then 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + (u >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (u & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(u));
        }
    }
}

UINT Resolve(UINT cp) {
    return cp == CP_ACP ? plat::CodePage() : cp;
}

} // namespace

extern "C" {

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, uint16_t* dst,
                        int dstLen) {
    UINT cp = Resolve(codePage);
    if (!src || dstLen < 0 || (cp != 1252 && cp != 932 && cp != CP_UTF8)) {
        SetLastError(kInvalidParameter);
        return 0;
    }
    // A negative length takes in the terminator, so "abc" with -1 yields 4 units. With an explicit
    // length no terminator is added.
    size_t n = srcLen < 0 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
    std::u16string w;
    const BYTE* s = reinterpret_cast<const BYTE*>(src);
    if (cp == CP_UTF8)
        DecodeUtf8(s, n, w);
    else
        DecodeAnsi(cp, s, n, w);
    // The size query comes before the check of dst, so dst may be null here.
    if (dstLen == 0) return static_cast<int>(w.size());
    if (!dst || w.size() > static_cast<size_t>(dstLen)) {
        SetLastError(kInsufficientBuffer);
        return 0;
    }
    std::memcpy(dst, w.data(), w.size() * 2);
    return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const uint16_t* src, int srcLen, LPSTR dst,
                        int dstLen, LPCSTR defaultChar, BOOL* usedDefault) {
    UINT cp = Resolve(codePage);
    if (!src || dstLen < 0 || (cp != 1252 && cp != 932 && cp != CP_UTF8)) {
        SetLastError(kInvalidParameter);
        return 0;
    }
    size_t n = 0;
    if (srcLen < 0) {
        while (src[n])
            ++n;
        ++n;
    } else {
        n = static_cast<size_t>(srcLen);
    }
    std::string out;
    bool defaulted = false;
    // Only the first byte of defaultChar is used; null or an empty string means '?'.
    const char fallback = defaultChar && *defaultChar ? *defaultChar : '?';
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = src[i];
        bool pair =
            u >= 0xD800 && u <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF;
        // Also steps over the low half, so an unmappable pair yields one fallback, not two.
        if (pair) u = 0x10000 + ((u - 0xD800) << 10) + (src[++i] - 0xDC00);
        if (cp == CP_UTF8) {
            // A lone surrogate becomes U+FFFD and does not count as a use of the default
            // character.
            utf8::Append(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u, out);
            continue;
        }
        if (cp == 1252) {
            int c = To1252(u);
            if (c < 0) {
                out.push_back(fallback);
                defaulted = true;
            } else {
                out.push_back(static_cast<char>(c));
            }
            continue;
        }
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        char buf[8];
        size_t ol = sizeof buf;
        uint16_t unit = static_cast<uint16_t>(u);
        char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        // The range test must come first: unit has lost the high bits, so U+1F600 would otherwise
        // be converted as 0xF600.
        if (u < 0x10000 && Iconv932("UTF-16LE", "CP932", in, 2, buf, &ol)) {
            out.append(buf, ol);
        } else {
            out.push_back(fallback);
            defaulted = true;
        }
    }
    // Set before the length checks, so size queries and calls with a short buffer report it too.
    if (usedDefault) *usedDefault = defaulted ? TRUE : FALSE;
    if (dstLen == 0) return static_cast<int>(out.size());
    if (!dst || out.size() > static_cast<size_t>(dstLen)) {
        SetLastError(kInsufficientBuffer);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
}

} // extern "C"
