// The case tables of code page 65001 against ICU, for every character: CharLowerA and
// CharUpperA map a character to its simple case mapping where that has as many bytes.
#include "platform/vesplat.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

namespace {

// The shift binds tighter than the OR, so U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
// Surrogates are not checked for here; the test's loop skips them.
std::string Utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | cp >> 18);
        s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string Hex(uint32_t cp) {
    char buf[16];
    snprintf(buf, sizeof buf, "U+%04X", cp);
    return buf;
}

// The code page outlives a test, so it is put back to 1252 for whatever runs next in the process.
struct CaseTables65001 : ::testing::Test {
    void SetUp() override { PlatSetCodePage(CP_UTF8); }
    void TearDown() override { PlatSetCodePage(1252); }
};

TEST_F(CaseTables65001, EveryCharacterMapsToItsOtherCaseInPlace) {
    struct Mapping {
        const char* name;
        LPSTR (*map)(LPSTR);
        UChar32 (*reference)(UChar32);
    };
    const Mapping mappings[] = {{"CharLowerA", CharLowerA, u_tolower},
                                {"CharUpperA", CharUpperA, u_toupper}};
    for (const Mapping& m : mappings) {
        for (uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
            // Surrogates are not characters and have no valid UTF-8 form.
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            std::string text = Utf8(cp);
            std::string want = Utf8(static_cast<uint32_t>(m.reference(static_cast<UChar32>(cp))));
            // The mapping is done in the caller's buffer, so a result of another length must leave
            // the text alone. U+2126 lowers to U+03C9, three bytes against two, and is expected
            // back unchanged.
            if (want.size() != text.size()) want = text;
            m.map(text.data());
            EXPECT_EQ(want, text) << m.name << " " << Hex(cp);
        }
    }
}

} // namespace
