// Spellings of one distinguished name: hex escapes and #-hex values with digits of either case
// name the same entry, so they parse to the same value and share one key.
#include "client/dn.h"

#include <gtest/gtest.h>

using namespace vesc;

namespace {

std::string KeyOf(const char* dn) {
    std::vector<Rdn> rdns;
    EXPECT_TRUE(ParseDn(dn, rdns)) << dn;
    return NormalizeDn(rdns);
}

TEST(DnSpellings, HexEscapesOfEitherCaseAreTheCharacter) {
    struct Case {
        const char* dn;
        const char* value; // the leaf's, unescaped
    };
    const Case cases[] = {
        {"cn=Ren\\c3\\a9,o=x", "Ren\xC3\xA9"},
        {"cn=Ren\\C3\\A9,o=x", "Ren\xC3\xA9"},
        {"cn=Ren\\c3\\A9,o=x", "Ren\xC3\xA9"},
        {"cn=Ren\\C3\\a9,o=x", "Ren\xC3\xA9"},
        {"cn=\\2c\\2C\\5c\\3d,o=x", ",,\\="},
        {"cn=a\\0d\\0A,o=x", "a\r\n"},
        {"cn=\\ef\\bf\\bd,o=x", "\xEF\xBF\xBD"},
        {"cn=\\fa\\FB,o=x", nullptr}, // either case, still not UTF-8
        {"cn=a\\4g,o=x", nullptr},    // half a pair
    };
    for (const Case& c : cases) {
        std::vector<Rdn> rdns;
        ASSERT_EQ(c.value != nullptr, ParseDn(c.dn, rdns)) << c.dn;
        if (!c.value) continue;
        EXPECT_EQ(c.value, rdns[0][0].value) << c.dn;
        EXPECT_FALSE(rdns[0][0].ber) << c.dn;
    }
}

TEST(DnSpellings, HashHexValuesKeepTheirTextAndFoldTheirDigits) {
    struct Case {
        const char* dn;
        const char* value; // the leaf's text, null when refused
    };
    const Case cases[] = {
        {"cn=#04024869,o=x", "#04024869"},
        {"cn=#0a0b0c,o=x", "#0a0b0c"},
        {"cn=#0A0B0C,o=x", "#0A0B0C"},
        {"cn=#0a0B0c,o=x", "#0a0B0c"},
        {"cn=#fF,o=x", "#fF"},
        {"cn=#0a0,o=x", nullptr},
        {"cn=#0g,o=x", nullptr},
        {"cn=#,o=x", nullptr},
    };
    for (const Case& c : cases) {
        std::vector<Rdn> rdns;
        ASSERT_EQ(c.value != nullptr, ParseDn(c.dn, rdns)) << c.dn;
        if (!c.value) continue;
        EXPECT_TRUE(rdns[0][0].ber) << c.dn;
        EXPECT_EQ(c.value, rdns[0][0].value) << c.dn;
        EXPECT_EQ(c.dn, FormatDn(rdns)) << "written back as it came";
    }
}

TEST(DnSpellings, SpellingsOfOneNameShareTheKeyAndOthersDoNot) {
    // Each row: spellings of one name; every row is another name than the rows before it.
    const std::vector<std::vector<const char*>> names = {
        {"cn=Ren\\c3\\a9,o=Acme", "CN=Ren\\C3\\A9,O=Acme", "cn=Ren\xC3\xA9,o=acme",
         "cn=REN\xC3\x89,o=Acme", "cn=ren\\C3\\89,o=ACME", "cn = Ren\\c3\\a9 , o = Acme"},
        {"cn=Rene,o=Acme", "cn=\\52ene,o=Acme", "cn=\\72ENE,o=Acme"},
        {"cn=#0a0b0c,o=Acme", "cn=#0A0B0C,o=Acme", "CN=#0a0B0C,O=ACME"},
        {"cn=#0a0b0d,o=Acme", "cn=#0A0B0D,o=Acme"},
        {"uid=#0a0b0c,o=Acme", "UID=#0A0B0C,o=Acme"},
        // A string that starts with '#' is not the BER value of the same digits.
        {"cn=\\230a0b0c,o=Acme", "cn=\\#0A0B0C,o=Acme"},
    };
    std::vector<std::string> keys;
    for (const auto& spellings : names) {
        std::string key = KeyOf(spellings[0]);
        for (const char* s : spellings)
            EXPECT_EQ(key, KeyOf(s)) << s << " and " << spellings[0];
        for (const std::string& other : keys)
            EXPECT_NE(other, key) << spellings[0];
        keys.push_back(key);
    }
}

} // namespace
