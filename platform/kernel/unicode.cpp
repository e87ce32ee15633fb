// UTF-8 sequences, case mappings and letter decompositions for code page 65001.
#include "platform/internal.h"

#include <algorithm>
#include <iterator>

namespace {

struct CaseRun {
    uint32_t first, last;
    int32_t delta, stride;
};

struct Decomposition {
    uint32_t cp, base, mark;
};

#include "platform/kernel/unicode_tables.inc"

template <size_t N> uint32_t MapCase(const CaseRun (&runs)[N], uint32_t cp) {
    auto it = std::upper_bound(std::begin(runs), std::end(runs), cp,
                               [](uint32_t v, const CaseRun& r) { return v < r.first; });
    if (it == std::begin(runs)) return cp;
    const CaseRun& r = *--it;
    if (cp > r.last || (cp - r.first) % static_cast<uint32_t>(r.stride) != 0) return cp;
    return static_cast<uint32_t>(static_cast<int32_t>(cp) + r.delta);
}

} // namespace

namespace plat {

int Utf8Sequence(const BYTE* s, size_t n, uint32_t* cp) {
    BYTE c = s[0];
    int want = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    *cp = kBrokenSequence;
    if (want == 0) return 1;
    // The second byte's range leaves out overlong forms, surrogates and values past U+10FFFF.
    BYTE lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    BYTE hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    uint32_t v = want == 1 ? c : c & (0x7Fu >> want);
    int i = 1;
    for (; i < want && static_cast<size_t>(i) < n; ++i) {
        BYTE d = s[i];
        if (i == 1 ? d < lo || d > hi : (d & 0xC0) != 0x80) break;
        v = v << 6 | (d & 0x3F);
    }
    if (i == want) *cp = v;
    return i;
}

int EncodeUtf8(uint32_t cp, char out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | cp >> 6);
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | cp >> 12);
        out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | cp >> 18);
    out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

uint32_t LowerCase(uint32_t cp) {
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    return MapCase(kLowerRuns, cp);
}

uint32_t UpperCase(uint32_t cp) {
    if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
    return MapCase(kUpperRuns, cp);
}

uint32_t FoldCase(uint32_t cp) {
    // through the upper case, so that final sigma meets sigma
    return LowerCase(UpperCase(cp));
}

uint32_t Decompose(uint32_t cp, uint32_t* mark) {
    auto it = std::lower_bound(std::begin(kDecompositions), std::end(kDecompositions), cp,
                               [](const Decomposition& d, uint32_t v) { return d.cp < v; });
    if (it == std::end(kDecompositions) || it->cp != cp) {
        *mark = 0;
        return cp;
    }
    *mark = it->mark;
    return it->base;
}

} // namespace plat
