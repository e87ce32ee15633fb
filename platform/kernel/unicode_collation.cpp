// Code page 65001's order: the Unicode collation algorithm through ICU's collator, for the root
// locale or the one the process's LC_COLLATE names. Hyphen and apostrophe are ignored, as the
// code pages' own order ignores them; lstrcmpA breaks the ties they leave.
#include "platform/internal.h"

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Collators {
    std::string locale;             // the ICU locale they were made for ("" the root)
    UCollator* sensitive = nullptr; // tertiary strength: case counts
    UCollator* insensitive = nullptr;
    bool asciiAsRoot = true; // letters, digits and the space of ASCII keep the root's order
    ~Collators() {
        if (sensitive) ucol_close(sensitive);
        if (insensitive) ucol_close(insensitive);
    }
};

// "de_DE.UTF-8" is ICU's "de_DE"; C and POSIX are the root.
std::string ProcessLocale() {
    const char* name = std::setlocale(LC_COLLATE, nullptr);
    std::string s = name ? name : "";
    s = s.substr(0, s.find_first_of(".@"));
    return s == "C" || s == "POSIX" ? std::string() : s;
}

bool PlainAscii(UChar32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

// Whether a tailoring reorders anything beginning with an ASCII letter, digit or space.
bool TailorsAscii(const UCollator* c) {
    UErrorCode status = U_ZERO_ERROR;
    USet* set = ucol_getTailoredSet(c, &status);
    if (U_FAILURE(status)) return true;
    bool ascii = false;
    for (int32_t i = 0; i < uset_getItemCount(set) && !ascii; ++i) {
        UChar32 first = 0, last = 0;
        UChar text[64];
        UErrorCode itemStatus = U_ZERO_ERROR;
        if (uset_getItem(set, i, &first, &last, text, 64, &itemStatus) > 0) {
            ascii = PlainAscii(text[0]);
            continue;
        }
        for (UChar32 cp = first; cp <= last && cp < 0x80 && !ascii; ++cp)
            ascii = PlainAscii(cp);
    }
    uset_close(set);
    return ascii;
}

void Open(Collators* c, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* base = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) return;
    int32_t length = 0;
    const UChar* rules = ucol_getRules(base, &length);
    std::u16string all(reinterpret_cast<const char16_t*>(rules), static_cast<size_t>(length));
    all += u"&[last tertiary ignorable]='-'=''";
    UParseError where;
    c->sensitive =
        ucol_openRules(reinterpret_cast<const UChar*>(all.data()), static_cast<int32_t>(all.size()),
                       UCOL_ON, UCOL_TERTIARY, &where, &status);
    ucol_close(base);
    if (U_FAILURE(status)) {
        if (c->sensitive) ucol_close(c->sensitive);
        c->sensitive = nullptr;
        return;
    }
    c->insensitive = ucol_clone(c->sensitive, &status);
    if (U_SUCCESS(status)) ucol_setStrength(c->insensitive, UCOL_SECONDARY);
    c->asciiAsRoot = !TailorsAscii(c->sensitive);
}

// Made on first use and again when the process's locale changes.
Collators& Current() {
    static std::unique_ptr<Collators> c;
    std::string locale = ProcessLocale();
    if (!c || locale != c->locale) {
        c = std::make_unique<Collators>();
        c->locale = locale;
        Open(c.get(), locale);
        if (!c->sensitive && !locale.empty()) Open(c.get(), ""); // a locale ICU does not know
    }
    return *c;
}

} // namespace

namespace plat {

int CollateUnicode(const char* a, const char* b, bool caseSensitive) {
    Collators& c = Current();
    UCollator* collator = caseSensitive ? c.sensitive : c.insensitive;
    if (!collator) { // no ICU data: at least an order
        int r = std::strcmp(a, b);
        return (r > 0) - (r < 0);
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(collator, a, -1, b, -1, &status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

bool CollatorKeepsAsciiOrder() {
    return Current().asciiAsRoot;
}

} // namespace plat
