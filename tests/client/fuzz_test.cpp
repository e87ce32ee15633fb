// Randomised mutations of LDIF text and of NDS and LDAP names, a few seconds each: the readers
// never crash (the sanitizer build watches), and what they accept formats back to itself.
#include "client/codepage.h"
#include "client/dn.h"
#include "client/ldif.h"
#include "client/names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

using namespace vesc;

namespace {

// Feeds randomly damaged LDIF text, NDS names and LDAP DNs to the parsers and checks that what
// they accept survives formatting and a second parse. Each test takes a sample or seed, passes it
// through Mutate inside ForAWhile, drops what is rejected and compares the two parses. The
// generators have fixed seeds, so a run repeats the same inputs in the same order; only how many
// fit in the time differs.
constexpr auto kBudget = std::chrono::milliseconds(1500);

std::string Mutate(std::string s, std::mt19937& rng) {
    // Holds a zero byte in the middle, so its length has to come from sizeof less the terminator;
    // strlen would stop early and lose the high bytes.
    static const char special[] = "\n\r :=,+.\\#<>\"=;*()\0\x81\xFC\xC3";
    int ops = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < ops; ++k) {
        // May equal the size, so that inserts can also append; the cases that read or erase at
        // this place check for that first.
        size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 6) {
        case 0:
            if (!s.empty() && at < s.size()) s[at] = static_cast<char>(rng());
            break;
        case 1:
            s.insert(at, 1, special[rng() % (sizeof special - 1)]);
            break;
        case 2:
            if (at < s.size()) s.erase(at, 1 + rng() % 8);
            break;
        case 3:
            if (at < s.size()) s.insert(at, s.substr(at, 1 + rng() % 16));
            break;
        case 4:
            s.resize(at);
            break;
        default:
            // A line break with a blank continues an LDIF line, and a double colon announces a
            // base64 value.
            s.insert(at, rng() % 2 ? "\n " : "::");
        }
    }
    return s;
}

// Writes every field that the round trip must keep, so two parses compare as strings: a relative
// name with up 1 and the part CN=Bob gives "r1|CN=Bob".
std::string Show(const ParsedName& p) {
    std::string s = p.root ? "R" : p.absolute ? "A" : "r";
    s += std::to_string(p.up);
    for (const auto& c : p.parts)
        s += "|" + c.type + "=" + c.value;
    return s;
}

// The inverse of ParseName: a leading dot for an absolute name, dots between the parts, and one
// trailing dot for each level of up.
std::string Format(const ParsedName& p) {
    if (p.root) return "[Root]";
    std::string s = p.absolute ? "." : "";
    for (size_t i = 0; i < p.parts.size(); ++i) {
        if (i) s += ".";
        s += FormatComponent(p.parts[i], true);
    }
    return s + std::string(static_cast<size_t>(p.up), '.');
}

// Stops at the time budget or after 2,000,000 rounds. A return or a failed ASSERT inside f leaves
// that round only, and the loop goes on.
template <typename F> void ForAWhile(F f) {
    auto end = std::chrono::steady_clock::now() + kBudget;
    for (int i = 0; i < 2000000 && std::chrono::steady_clock::now() < end; ++i)
        f(i);
}

TEST(Fuzz, LdifReaderSurvivesMutations) {
    std::ifstream in(std::string(VES_TEST_SOURCE_DIR) + "/examples/acme.ldif");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string sample = ss.str();
    // An unopened sample would be empty, and the modulo by its size below would divide by zero.
    ASSERT_FALSE(sample.empty());
    std::mt19937 rng(12345);
    int accepted = 0;
    ForAWhile([&](int) {
        // A slice of the sample keeps each run fast and the mutations dense.
        size_t from = rng() % sample.size();
        std::string text = Mutate(sample.substr(from, 200 + rng() % 1500), rng);
        std::vector<LdifRecord> records;
        std::string error;
        if (!ReadLdif(text, records, error)) {
            // A refusal has to name the line and hand out no records, not even those read before
            // the bad one.
            EXPECT_NE(std::string::npos, error.find("line ")) << error;
            EXPECT_TRUE(records.empty());
            return;
        }
        ++accepted;
        for (const auto& r : records) {
            EXPECT_EQ(r.attributes.size(), r.attributeLines.size());
            std::vector<Rdn> rdns, again;
            // The LDIF reader may accept a record whose DN does not parse; such a record has
            // nothing to round-trip.
            if (!ParseDn(r.dn, rdns)) continue;
            ASSERT_TRUE(ParseDn(FormatDn(rdns), again)) << r.dn;
            EXPECT_EQ(NormalizeDn(rdns), NormalizeDn(again)) << r.dn;
        }
    });
    // If every slice were refused, the checks above would never have run.
    EXPECT_GT(accepted, 0);
}

TEST(Fuzz, NameParserSurvivesMutationsAndRoundTrips) {
    const std::vector<std::string> seeds = {"CN=Bob.OU=Sales.O=Acme",
                                            "J\\. Smith.Sales.Acme",
                                            ".Alice.Sales.Acme",
                                            "Admin..",
                                            "[Root]",
                                            "a\\=b\\+c\\\\d.e",
                                            "\x95\x5C.x",
                                            "Jos\\u{0107}.CN=\\u{E0001}b",
                                            "CN=Bob+UID=b1.CN=.evil\\u{A}x.\\ Lead\\ "};
    // In 932 the seed bytes 95 5C are one character whose second byte equals a backslash; in 1252
    // that byte is a backslash of its own and escapes the dot.
    for (int cp : {1252, 932}) {
        ASSERT_EQ(cp, SetCodePage(cp));
        std::mt19937 rng(cp);
        ForAWhile([&](int i) {
            std::string name = Mutate(seeds[static_cast<size_t>(i) % seeds.size()], rng);
            ParsedName p;
            if (ParseName(name, p) != 0) return;
            std::string again = Format(p);
            ParsedName q;
            ASSERT_EQ(0, ParseName(again, q)) << name << " -> " << again;
            EXPECT_EQ(Show(p), Show(q)) << name << " -> " << again;
        });
    }
    // The code page is set without a context and outlasts the loop, so it is put back for later
    // tests.
    SetCodePage(1252);
}

TEST(Fuzz, DnParserSurvivesMutationsAndRoundTrips) {
    const std::vector<std::string> seeds = {"cn=Bob,ou=Sales,o=Acme", "cn=Smith\\, J,o=x",
                                            "cn=\\23a\\20,dc=x+uid=y", "o=Z\\C3\\BCrich"};
    std::mt19937 rng(99);
    ForAWhile([&](int i) {
        std::string dn = Mutate(seeds[static_cast<size_t>(i) % seeds.size()], rng);
        std::vector<Rdn> rdns, again;
        if (!ParseDn(dn, rdns)) return;
        ASSERT_TRUE(ParseDn(FormatDn(rdns), again)) << dn << " -> " << FormatDn(rdns);
        // Compares normalized forms, since the formatted text may spell an escape differently from
        // the input.
        EXPECT_EQ(NormalizeDn(rdns), NormalizeDn(again)) << dn;
    });
}

} // namespace
