// UTF-8 sequences, case mappings and letter decompositions for code page 65001.
#include "platform/internal.h"
#include "platform/utf8.h"

#include <algorithm>
#include <iterator>

namespace {

// Maps single code points through tables: a case run holds code points that share one delta, and a
// decomposition splits a letter into a base and one mark. The case functions answer ASCII by
// arithmetic and search the runs for the rest, and folding chains the two. A code point that no
// entry covers comes back unchanged. Both searches are binary, so runs must stay sorted by first
// and decompositions by cp.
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
    // A stride of 2 serves alternating letters: from first 0x100, 0x102 is mapped and 0x101 is
    // returned as it is.
    if (cp > r.last || (cp - r.first) % static_cast<uint32_t>(r.stride) != 0) return cp;
    return static_cast<uint32_t>(static_cast<int32_t>(cp) + r.delta);
}

} // namespace

namespace plat {

int Utf8Sequence(const BYTE* s, size_t n, uint32_t* cp) {
    return static_cast<int>(utf8::Sequence(s, n, cp));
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
