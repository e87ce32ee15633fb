// UTF-8 sequences, read and written the one way for the platform and the directory client,
// which link neither each other nor a library of the other's: so the code stands here, whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace utf8 {

constexpr uint32_t kBroken = 0xFFFFFFFF;

// The bytes of the sequence at s (n > 0 of them at most) and its code point: a whole character,
// or the longest broken prefix (at least one byte, code point kBroken), so that a bad lead byte
// never swallows the characters after it.
inline size_t Sequence(const unsigned char* s, size_t n, uint32_t* cp) {
    unsigned char c = s[0];
    size_t want = c < 0x80                 ? 1
                  : c >= 0xC2 && c <= 0xDF ? 2
                  : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4
                                           : 0;
    *cp = kBroken;
    if (want == 0) return 1;
    // The second byte's range leaves out overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    uint32_t v = want == 1 ? c : c & (0x7Fu >> want);
    size_t i = 1;
    for (; i < want && i < n; ++i) {
        unsigned char d = s[i];
        if (i == 1 ? d < lo || d > hi : (d & 0xC0) != 0x80) break;
        v = v << 6 | (d & 0x3F);
    }
    if (i == want) *cp = v;
    return i;
}

// Writes a code point's sequence to out; gives its length.
inline int Encode(uint32_t cp, char out[4]) {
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

inline void Append(uint32_t cp, std::string& out) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(Encode(cp, bytes)));
}

} // namespace utf8
