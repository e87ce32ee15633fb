// The pieces under the entry points: NDS names, LDAP names and filter values, filters.
#include "client/codepage.h"
#include "client/dn.h"
#include "client/filter.h"
#include "client/names.h"

#include <gtest/gtest.h>

using namespace vesc;

namespace {

// Flattens a parsed name into one string so that a table row can state the whole result:
// ".Bob.Acme" becomes "abs/0|:Bob|:Acme". The part before the slash is the kind of name, the
// number after it is the count of trailing dots, and each component follows as type:value with an
// empty type when none was written. Root is tested first, so it hides the absolute flag.
std::string Show(const ParsedName& p) {
    std::string s = p.root ? "root" : p.absolute ? "abs" : "rel";
    s += '/';
    s += std::to_string(p.up);
    for (const auto& c : p.parts) {
        s += "|" + c.type + ":" + c.value;
        // Further type and value pairs of the same component, joined by '+' as in the name itself:
        // "CN=Bob+UID=bob" shows as "|CN:Bob+UID:bob".
        for (const auto& v : c.more)
            s += "+" + v.type + ":" + v.value;
    }
    return s;
}

TEST(NdsNames, ParseIntoComponentsWithTypesEscapesAndDots) {
    struct Case {
        const char* name;
        NWDSCCODE rc;
        const char* parsed;
    };
    // Types are uppercased and must be known, so "QQ=Bob" is refused, while values keep their
    // case. Trailing dots count levels up and need a relative name with a component: "Bob.." gives
    // 2, but ".a." and "..." are illegal. An escaped separator is plain text, which is why "J\\.
    // Smith.Acme" has two components and not three.
    const Case cases[] = {
        {"Bob", 0, "rel/0|:Bob"},
        {"CN=Bob.OU=Sales.O=Acme", 0, "rel/0|CN:Bob|OU:Sales|O:Acme"},
        {"cn=Bob.ou=Sales", 0, "rel/0|CN:Bob|OU:Sales"},
        {".Bob.Acme", 0, "abs/0|:Bob|:Acme"},
        {"Bob..", 0, "rel/2|:Bob"},
        {"J\\. Smith.Acme", 0, "rel/0|:J. Smith|:Acme"},
        {"a\\=b\\+c\\\\d", 0, "rel/0|:a=b+c\\d"},
        {"CN=x\\.y", 0, "rel/0|CN:x.y"},
        {"[Root]", 0, "root/0"},
        {"[root]", 0, "root/0"},
        {"", 0, "rel/0"},
        {"Bob\\", ERR_ILLEGAL_DS_NAME, ""},
        {"a..b", ERR_ILLEGAL_DS_NAME, ""},
        {".a.", ERR_ILLEGAL_DS_NAME, ""},
        {"...", ERR_ILLEGAL_DS_NAME, ""},
        {"QQ=Bob", ERR_ILLEGAL_DS_NAME, ""},
        {"C-N=Bob", ERR_ILLEGAL_DS_NAME, ""},
        {"=Bob", ERR_ATTR_TYPE_EXPECTED, ""},
        {"CN=", 0, "rel/0|CN:"}, // an empty value, which only a type can write
        {"CN=Bob+UID=bob.Acme", 0, "rel/0|CN:Bob+UID:bob|:Acme"},
        {"cn=Bob+uid=bob+ou=x", 0, "rel/0|CN:Bob+UID:bob+OU:x"},
        {"CN=Bob+bob", ERR_ILLEGAL_DS_NAME, ""}, // the values of several are told by their types
        {"Bob+UID=bob", ERR_ILLEGAL_DS_NAME, ""},
        {"CN=Bob+", ERR_ILLEGAL_DS_NAME, ""},
        {"CN=Bob+QQ=x", ERR_ILLEGAL_DS_NAME, ""},
        {"CN==x", ERR_ILLEGAL_DS_NAME, ""},
        {"a+b", ERR_ILLEGAL_DS_NAME, ""},
    };
    for (const Case& c : cases) {
        ParsedName p;
        EXPECT_EQ(c.rc, ParseName(c.name, p)) << c.name;
        // The parsed column is empty in the failing rows, because the contents of the result
        // matter only when parsing succeeds.
        if (c.rc == 0) {
            EXPECT_EQ(c.parsed, Show(p)) << c.name;
        }
    }
    ParsedName p;
    // The length limit is inclusive: 256 characters pass and 257 give an error of their own, not
    // the general illegal-name code.
    EXPECT_EQ(0, ParseName(std::string(256, 'a'), p));
    EXPECT_EQ(ERR_DN_TOO_LONG, ParseName(std::string(257, 'a'), p));
}

TEST(NdsNames, EscapingRoundTrips) {
    // The values are those that would change meaning if written raw: separators, the backslash, a
    // value made of dots alone, the root's own name, spaces at either end and control characters.
    // The last one is built with its length because a plain literal would stop at the NUL.
    const std::string values[] = {"plain",       "J. Smith",
                                  "a=b",         "1+1",
                                  "back\\slash", "..",
                                  "Z\xFCrich",   " lead",
                                  "trail ",      " ",
                                  "[Root]",      "tab\there",
                                  "two\nlines",  std::string("nul\0x", 5)};
    for (const std::string& v : values) {
        // Each value is written twice in one name, typed and then typeless, so both forms have to
        // survive beside a real separator.
        std::string name = FormatComponent({"CN", v}, true) + "." + FormatComponent({"", v}, false);
        // A name is one line of text.
        for (unsigned char c : name)
            EXPECT_FALSE(c < 0x20 || c == 0x7F) << name;
        ParsedName p;
        ASSERT_EQ(0, ParseName(name, p)) << name;
        // A dot left unescaped would split the value and give more than two components.
        ASSERT_EQ(2u, p.parts.size()) << name;
        EXPECT_EQ(v, p.parts[0].value);
        EXPECT_EQ("CN", p.parts[0].type);
        EXPECT_EQ(v, p.parts[1].value);
    }
    // An empty value is written by its type alone, in a typeless name too.
    EXPECT_EQ("CN=.Acme", FormatName({{"CN", ""}, {"", "Acme"}}, false));
}

// \u{...} writes a character by its code point; a component stays ANSI when the code page
// shows every character, and is coded (UTF-8) when it holds one it cannot.
TEST(NdsNames, CodePointsNameWhatTheCodePageCannotShow) {
    struct Case {
        int page;
        const char* name;
        NWDSCCODE rc;
        const char* value; // as parsed
        bool coded;
        const char* formatted;
    };
    // One coded character turns the whole component into UTF-8: in the fifth row the raw byte 0xFC
    // is stored as C3 BC, and formatting turns it back into 0xFC because 1252 can show it. Output
    // uses uppercase hex padded to four digits, so 10d returns as 010D. Surrogates, values above
    // 10FFFF, and more than six digits are refused.
    const Case cases[] = {
        {1252, "Jos\\u{0107}", 0, "Jos\xC4\x87", true, "Jos\\u{0107}"},
        {1252, "jos\\u{10d}", 0, "jos\xC4\x8D", true, "jos\\u{010D}"},
        {1252, "Bob\\u{200B}", 0, "Bob\xE2\x80\x8B", true, "Bob\\u{200B}"},
        {1252, "Bob\\u{E0001}", 0, "Bob\xF3\xA0\x80\x81", true, "Bob\\u{E0001}"},
        {1252, "a\\.\\u{202E}\xFC", 0, "a.\xE2\x80\xAE\xC3\xBC", true, "a\\.\\u{202E}\xFC"},
        {1252, "\\u{FC}rich", 0, "\xFCrich", false, "\xFCrich"}, // 1252 has it
        {1252, "\\u{41}", 0, "A", false, "A"},
        {65001, "Jos\\u{0107}", 0, "Jos\xC4\x87", false, "Jos\xC4\x87"},
        {65001, "Bob\\u{200b}", 0, "Bob\xE2\x80\x8B", true, "Bob\\u{200B}"},
        {932, "\x95\x5C\\u{0107}", 0, "\xE8\xA1\xA8\xC4\x87", true, "\x95\x5C\\u{0107}"},
        {1252, "\\u", 0, "u", false, "u"}, // a backslash before u alone still escapes it
        {1252, "\\u{}", ERR_ILLEGAL_DS_NAME, "", false, ""},
        {1252, "\\u{A}", 0, "\n", true, "\\u{000A}"}, // a control is never written raw
        {65001, "a\\u{7F}", 0, "a\x7F", true, "a\\u{007F}"},
        {1252, "\\u{D800}", ERR_ILLEGAL_DS_NAME, "", false, ""},
        {1252, "\\u{110000}", ERR_ILLEGAL_DS_NAME, "", false, ""},
        {1252, "\\u{0000041}", ERR_ILLEGAL_DS_NAME, "", false, ""},
        {1252, "\\u{12", ERR_ILLEGAL_DS_NAME, "", false, ""},
        {1252, "\\u{g}", ERR_ILLEGAL_DS_NAME, "", false, ""},
        {1252, "C\\u{4E}=x", ERR_ILLEGAL_DS_NAME, "", false, ""}, // never in a type
    };
    for (const Case& c : cases) {
        // The code page is shared state that both parsing and formatting consult, so it must be
        // set before either. Success returns the page number itself.
        ASSERT_EQ(c.page, SetCodePage(c.page));
        ParsedName p;
        // The added component shows that the closing brace also ends the code: what follows must
        // still be split at the dot, giving two parts.
        ASSERT_EQ(c.rc, ParseName(std::string(c.name) + ".x", p)) << c.name;
        if (c.rc) continue;
        ASSERT_EQ(2u, p.parts.size()) << c.name;
        EXPECT_EQ(c.value, p.parts[0].value) << c.name;
        EXPECT_EQ(c.coded, p.parts[0].coded) << c.name;
        EXPECT_EQ(c.formatted, FormatComponent(p.parts[0], false)) << c.name;
        std::string utf8;
        EXPECT_TRUE(ValueUtf8(p.parts[0], utf8));
        ParsedName q;
        // The formatted text is parsed again behind a type. Value and coded flag must both return,
        // or a name handed out once would not lead to the same entry later.
        ASSERT_EQ(0, ParseName("CN=" + FormatComponent(p.parts[0], true), q)) << c.name;
        EXPECT_EQ(c.value, q.parts[0].value) << c.name;
        EXPECT_EQ(c.coded, q.parts[0].coded) << c.name;
    }
    // The page outlives this test, and later ones compare bytes in 1252, so it is put back.
    ASSERT_EQ(1252, SetCodePage(1252));
}

TEST(NdsNames, DoubleByteTrailBytesAreNotEscapesOrDots) {
    ASSERT_EQ(932, SetCodePage(932));
    // 0x95 0x5C is one character whose trail byte is the backslash.
    const std::string value = "\x95\x5C\x8E\x52";
    ParsedName p;
    EXPECT_EQ(0, ParseName(value + ".Acme", p));
    ASSERT_EQ(2u, p.parts.size());
    // A parser that went byte by byte would take 0x5C for an escape and drop it; the pair has to
    // be stepped over as a whole.
    EXPECT_EQ(value, p.parts[0].value);
    EXPECT_EQ(value, EscapeValue(value));
    EXPECT_EQ(ERR_ILLEGAL_DS_NAME, ParseName("ab\x95", p)); // a lead byte without its trail
    ASSERT_EQ(1252, SetCodePage(1252));
    EXPECT_EQ("\x95\\\\\x8E\x52", EscapeValue(value)); // in 1252 the same bytes are four chars
}

TEST(LdapNames, ParseAndEscape) {
    struct Case {
        const char* dn;
        bool ok;
        std::vector<std::pair<std::string, std::string>> rdns; // first AVA of each
    };
    // Types are lowercased and spaces around separators dropped, but an escaped space belongs to
    // the value: "\\23hash\\20" is "#hash " with its blank. Only the first unescaped '=' separates
    // type from value. An empty string is a valid name with no components, whereas a trailing
    // comma promises one that is missing. After '#' the digits must be hex and come in pairs.
    const Case cases[] = {
        {"cn=Bob,ou=Sales,o=Acme", true, {{"cn", "Bob"}, {"ou", "Sales"}, {"o", "Acme"}}},
        {"CN=Bob , OU = Sales", true, {{"cn", "Bob"}, {"ou", "Sales"}}},
        {"cn=Smith\\, John,o=Acme", true, {{"cn", "Smith, John"}, {"o", "Acme"}}},
        {"cn=\\23hash\\20,o=x", true, {{"cn", "#hash "}, {"o", "x"}}},
        {"cn=Z\\C3\\BCrich", true, {{"cn", "Z\xC3\xBCrich"}}},
        {"cn=a+sn=b,o=x", true, {{"cn", "a"}, {"o", "x"}}},
        {"cn=a=b,o=x", true, {{"cn", "a=b"}, {"o", "x"}}},
        {"", true, {}},
        {"cn=", true, {{"cn", ""}}},
        {"1.1.1=,o=x", true, {{"1.1.1", ""}, {"o", "x"}}},
        {"cn=#04024869,o=x", true, {{"cn", "#04024869"}, {"o", "x"}}},
        {"cn=#0402486", false, {}},
        {"cn=#zz", false, {}},
        {"cn=Lu\\C4", false, {}}, // not UTF-8 once unescaped
        {"cn=Lu\\C4\\8D", true, {{"cn", "Lu\xC4\x8D"}}},
        {"=x", false, {}},
        {"cn=a\\", false, {}},
        {"cn=a\\4", false, {}},
        {"cn=a,", false, {}},
        {"cn=a\"b", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<Rdn> rdns;
        EXPECT_EQ(c.ok, ParseDn(c.dn, rdns)) << c.dn;
        if (!c.ok) continue;
        // The loop below indexes the expected list by the parsed size, so a mismatch has to stop
        // the test here.
        ASSERT_EQ(c.rdns.size(), rdns.size()) << c.dn;
        for (size_t i = 0; i < rdns.size(); ++i) {
            EXPECT_EQ(c.rdns[i].first, rdns[i][0].type) << c.dn;
            EXPECT_EQ(c.rdns[i].second, rdns[i][0].value) << c.dn;
        }
        // What we format parses back to the same names.
        std::vector<Rdn> again;
        ASSERT_TRUE(ParseDn(FormatDn(rdns), again)) << FormatDn(rdns);
        // Normalized forms are compared because the spelling may change: "CN=Bob , OU = Sales"
        // comes back without its spaces and capitals. This also covers the second pair of
        // "cn=a+sn=b", which the loop above does not look at.
        EXPECT_EQ(NormalizeDn(rdns), NormalizeDn(again));
    }
    // '#' is escaped here as the first character and the space as the last, the places where they
    // would be read as syntax or trimmed.
    EXPECT_EQ("\\#a\\,b\\+c\\=d\\\\\\<\\>\\;\\\"e\\ ", EscapeDnValue("#a,b+c=d\\<>;\"e "));
    EXPECT_EQ("\\00x", EscapeDnValue(std::string("\0x", 2)));
    // A BER value is written back as it came, not as a string that starts with '#'.
    std::vector<Rdn> ber;
    ASSERT_TRUE(ParseDn("cn=#04024869,o=x", ber));
    EXPECT_EQ("cn=#04024869,o=x", FormatDn(ber));
    EXPECT_EQ(NormalizeDn({{{"cn", "BOB"}}}), NormalizeDn({{{"CN", "bob"}}}));
    // Case folding reaches beyond ASCII: C3 9C and C3 BC are the capital and small form of one
    // letter, so two spellings of a name compare equal.
    EXPECT_EQ(NormalizeDn({{{"ou", "Z\xC3\x9Crich"}}}), NormalizeDn({{{"ou", "z\xC3\xBCrich"}}}));
}

TEST(LdapFilters, EveryValueIsEscaped) {
    // The ten characters include the final NUL, hence the explicit length. Each special one
    // becomes a backslash and two hex digits.
    EXPECT_EQ("a\\2ab\\28c\\29d\\5ce\\00", EscapeFilterValue(std::string("a*b(c)d\\e\0", 10)));
    ClassMap classes;
    // Runs a token list through both stages, parsing to a Filter and then writing LDAP text. It
    // uses EXPECT because gtest's ASSERT macros return without a value, which a function returning
    // a string cannot do.
    auto build = [&](std::vector<NWDSFilterCursor::Token> t) {
        Filter f;
        EXPECT_EQ(0, ParseFilter(t, f));
        std::string out;
        EXPECT_TRUE(LdapFilter(f, classes, out));
        return out;
    };
    using T = NWDSFilterCursor::Token;
    // One class name widens to an OR over the LDAP classes the map gives for it. The parentheses
    // in the token list add none to the output, since grouping is already in the tree.
    EXPECT_EQ("(|(objectClass=User)(objectClass=inetorgperson))",
              build({{FTOK_LPAREN, 0, ""},
                     {FTOK_ANAME, 20, "Object Class"},
                     {FTOK_EQ, 0, ""},
                     {FTOK_AVAL, 3, "User"},
                     {FTOK_RPAREN, 0, ""},
                     {FTOK_END, 0, ""}}));
    // A class the map does not know is searched under its own text, still inside an OR. Escaping
    // keeps "*)(cn=*" a single value; raw, it would close the comparison and open another. The
    // attribute name is matched whatever its case.
    EXPECT_EQ("(|(|(objectClass=Group)(objectClass=groupofnames)(objectClass=groupofuniquenames)"
              "(objectClass=posixgroup))(|(objectClass=\\2a\\29\\28cn=\\2a)))",
              build({T{FTOK_ANAME, 20, "Object Class"}, T{FTOK_EQ, 0, ""}, T{FTOK_AVAL, 3, "Group"},
                     T{FTOK_OR, 0, ""}, T{FTOK_ANAME, 20, "object class"}, T{FTOK_EQ, 0, ""},
                     T{FTOK_AVAL, 3, "*)(cn=*"}, T{FTOK_END, 0, ""}}));
    // NOT applies to the one comparison after it, and Surname is translated to sn. The asterisk in
    // "a*" is matched literally, not as a wildcard.
    EXPECT_EQ("(&(cn=a\\2a)(!(sn=b)))",
              build({T{FTOK_ANAME, 0, "CN"}, T{FTOK_EQ, 0, ""}, T{FTOK_AVAL, 3, "a*"},
                     T{FTOK_AND, 0, ""}, T{FTOK_NOT, 0, ""}, T{FTOK_ANAME, 0, "Surname"},
                     T{FTOK_EQ, 0, ""}, T{FTOK_AVAL, 3, "b"}, T{FTOK_END, 0, ""}}));
}

TEST(LdapFilters, MalformedTokenStreamsAreRefused) {
    using T = NWDSFilterCursor::Token;
    // In order: no tokens at all, an end with nothing before it, a parenthesis left open, a
    // comparison without its operator, an OR without a right side, a complete comparison without
    // the end token, and a closing parenthesis that was never opened.
    const std::vector<std::vector<T>> bad = {
        {},
        {T{FTOK_END, 0, ""}},
        {T{FTOK_LPAREN, 0, ""}, T{FTOK_ANAME, 0, "CN"}, T{FTOK_EQ, 0, ""}, T{FTOK_AVAL, 0, "x"},
         T{FTOK_END, 0, ""}},
        {T{FTOK_ANAME, 0, "CN"}, T{FTOK_AVAL, 0, "x"}, T{FTOK_END, 0, ""}},
        {T{FTOK_ANAME, 0, "CN"}, T{FTOK_EQ, 0, ""}, T{FTOK_AVAL, 0, "x"}, T{FTOK_OR, 0, ""},
         T{FTOK_END, 0, ""}},
        {T{FTOK_ANAME, 0, "CN"}, T{FTOK_EQ, 0, ""}, T{FTOK_AVAL, 0, "x"}},
        {T{FTOK_RPAREN, 0, ""}, T{FTOK_END, 0, ""}},
    };
    for (const auto& t : bad) {
        Filter f;
        EXPECT_EQ(ERR_BAD_SYNTAX, ParseFilter(t, f)) << t.size();
    }
    // Two hundred nested openings must come back as an ordinary syntax error rather than exhaust
    // the stack.
    std::vector<T> deep;
    for (int i = 0; i < 200; ++i)
        deep.push_back({FTOK_LPAREN, 0, ""});
    Filter f;
    EXPECT_EQ(ERR_BAD_SYNTAX, ParseFilter(deep, f));
}

TEST(CodePages, ConvertLossyButNeverBroken) {
    ASSERT_EQ(1252, SetCodePage(1252));
    bool lossy = false;
    EXPECT_EQ("Z\xFCrich", Utf8ToAnsi("Z\xC3\xBCrich", &lossy));
    EXPECT_FALSE(lossy);
    // Three bytes form one character, so one '?' replaces them. The literal is split because a hex
    // escape takes in every hex digit that follows, and 'b' is one.
    EXPECT_EQ("a?b", Utf8ToAnsi("a\xE5\xB1\xB1"
                                "b",
                                &lossy));
    EXPECT_TRUE(lossy);
    EXPECT_EQ("a?", Utf8ToAnsi("a\xC3", nullptr)); // cut short
    // One '?' for each character that cannot be shown, invisible ones included; a broken
    // sequence takes only its own bytes.
    const std::pair<std::string, std::string> lossyCases[] = {
        {"\xE2"
         "ABC",
         "?ABC"},
        {"\xC3(x", "?(x"},
        {"\xE2\x82"
         "A",
         "?A"},
        {"Bob\xF3\xA0\x80\x81", "Bob?"}, // a tag character
        {"A\xE2\x80\x8B"
         "B",
         "A?B"}, // zero-width space
        {"\xE2\x80\xAE"
         "abc",
         "?abc"},                    // right-to-left override
        {"x\xEF\xBB\xBFy", "x?y"},   // zero-width no-break space
        {"\xF0\x9F\x98\x80!", "?!"}, // not in the code page
        {"\xC0\xAF", "??"},          // overlong
        {"a\xC2\xAD"
         "b",
         "a?b"}, // a soft hyphen, which the code page has but nobody sees
    };
    for (const auto& [in, want] : lossyCases) {
        // Reset for each case, so that a true flag can only come from this conversion.
        bool lost = false;
        EXPECT_EQ(want, Utf8ToAnsi(in, &lost)) << in;
        EXPECT_TRUE(lost) << in;
    }
    std::string back;
    EXPECT_TRUE(AnsiToUtf8("Z\xFCrich", back));
    EXPECT_EQ("Z\xC3\xBCrich", back);
    // An unknown page returns 0 and leaves the current one in force, so a failed call does not
    // disturb later conversions.
    EXPECT_EQ(0, SetCodePage(424242));
    EXPECT_EQ(1252, CurrentCodePage());
}

// In 65001 the conversion is the identity for what can be shown; the rule for the rest holds.
TEST(CodePages, Utf8AsTheAnsiCodePage) {
    ASSERT_EQ(65001, SetCodePage(65001));
    // 0xE5 starts a UTF-8 sequence, yet it is no lead byte in the double-byte sense. Parsing can
    // go byte by byte here, as UTF-8 never uses the codes of '.' or '\\' inside a longer
    // character.
    EXPECT_FALSE(IsLeadByte(0xE5));
    const char* const shown[] = {"\xC5\x81ukasz",
                                 "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7",
                                 "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",
                                 "\xE5\x96\xB6\xE6\xA5\xAD\xE9\x83\xA8",
                                 "Zo\xC3\xAB",
                                 "\xF0\x9F\x98\x80!"};
    // Names in several scripts, and one character of four bytes, must pass both directions
    // unchanged and without the lossy flag.
    for (const char* name : shown) {
        bool lossy = false;
        EXPECT_EQ(name, Utf8ToAnsi(name, &lossy));
        EXPECT_FALSE(lossy) << name;
        std::string back;
        EXPECT_TRUE(AnsiToUtf8(name, back));
        EXPECT_EQ(name, back);
    }
    const std::pair<std::string, std::string> lossyCases[] = {
        {"A\xE2\x80\x8B"
         "B",
         "A?B"}, // zero-width space
        {"\xE2\x80\xAE"
         "abc",
         "?abc"},
        {"a\xC2\xAD"
         "b",
         "a?b"},
        {"\xE5\x96"
         "z",
         "?z"}, // a broken sequence
        {"\xC0\xAF", "??"},
    };
    for (const auto& [in, want] : lossyCases) {
        bool lost = false;
        EXPECT_EQ(want, Utf8ToAnsi(in, &lost)) << in;
        EXPECT_TRUE(lost) << in;
    }
    std::string back;
    // This direction refuses a sequence cut short instead of replacing it with '?': the caller
    // gets false.
    EXPECT_FALSE(AnsiToUtf8("a\xE5\x96", back));
    // Folding works on characters, not bytes: the Cyrillic capital D0 A0 becomes D1 80, so even
    // the first byte of a sequence can change.
    EXPECT_EQ(
        FoldAnsi(
            "\xC5\x81UKASZ \xCE\x95\xCE\x9B\xCE\x88\xCE\x9D\xCE\x97 \xD0\x94\xD0\xA0 Zo\xC3\x8B"),
        "\xC5\x82ukasz \xCE\xB5\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7 \xD0\xB4\xD1\x80 zo\xC3\xAB");
    ASSERT_EQ(1252, SetCodePage(1252));
    // The same bytes that passed unchanged in 65001 now lose their first letter, which shows that
    // the switch back took effect.
    EXPECT_EQ("?ukasz", Utf8ToAnsi("\xC5\x81ukasz"));
}

} // namespace
