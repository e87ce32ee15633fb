// The order in which a listing shows siblings, written out independently of the browser's own
// comparison, for the tests to check it against.
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <cstdint>

namespace browser_test {

// Class order values by class identifier 0 ... 12; an identifier of 13 or more is its own.
inline int OrderOf(uint32_t classId) {
    static const int kOrderValue[13] = {0, 1, 3, 4, 5, 6, 10, 7, 8, 9, 11, 12, 2};
    return classId < 13 ? kOrderValue[classId] : (int)classId;
}

// Names the code page's collation orders as their bytes: ASCII letters, digits and spaces.
inline bool BytesOrder(const char* s) {
    for (; *s; ++s)
        if (!((*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z') || (*s >= '0' && *s <= '9') ||
              *s == ' '))
            return false;
    return true;
}

// Whether the key (a, an) is greater than (b, bn): order values first, then the names with A
// to Z folded to lower case, byte by byte as unsigned values, or by the code page's collation
// where either holds more than ASCII letters, digits and spaces.
inline bool KeyGreater(int a, const char* an, int b, const char* bn) {
    if (a != b) return a > b;
    if (!BytesOrder(an) || !BytesOrder(bn)) return lstrcmpiA(an, bn) > 0;
    for (size_t k = 0;; ++k) {
        unsigned ca = (unsigned char)an[k], cb = (unsigned char)bn[k];
        if (ca >= 'A' && ca <= 'Z') ca = ca - 'A' + 'a';
        if (cb >= 'A' && cb <= 'Z') cb = cb - 'A' + 'a';
        if (ca != cb) return ca > cb;
        if (ca == 0) return false;
    }
}

} // namespace browser_test
