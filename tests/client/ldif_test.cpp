// The LDIF reader: what RFC 2849 allows, and the faults it must refuse with their line.
#include "client/ldif.h"

#include <gtest/gtest.h>

using namespace vesc;

namespace {

// The version line and the first record end in CRLF, the second record in LF alone, so one text
// must be able to mix both endings.
TEST(Ldif, ReadsFoldedBase64CommentedRecords) {
    // Unfolding removes the line break and exactly one space: "cn=Bob," and " o=Acme" join without
    // a gap, while the two spaces before "of two" leave one in the value. A folded comment takes
    // its continuation line with it.
    const char* text = "version: 1\r\n"
                       "# a comment\r\n"
                       "#  folded comment\r\n"
                       " still the comment\r\n"
                       "dn: cn=Bob,\r\n"
                       " o=Acme\r\n"
                       "objectClass: person\r\n"
                       "cn:: Qm9i\r\n"
                       "description: first line\r\n"
                       "  of two\r\n"
                       "sn;lang-en: Builder\r\n"
                       "\r\n"
                       "\r\n"
                       "dn:: Y249WsO8cmljaA==\n"
                       "changetype: add\n"
                       "objectClass: organizationalUnit\n"
                       "empty:\n"
                       "\n";
    std::vector<LdifRecord> r;
    std::string error;
    ASSERT_TRUE(ReadLdif(text, r, error)) << error;
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ("cn=Bob,o=Acme", r[0].dn);
    // A record's line is that of its dn, counted before unfolding: the version line and three
    // comment lines precede this one.
    EXPECT_EQ(5, r[0].line);
    using A = std::vector<std::pair<std::string, std::string>>;
    // Names come back lowercased and without options, so "sn;lang-en" becomes "sn". Values keep
    // their case, and the pairs keep the order of the text.
    EXPECT_EQ((A{{"objectclass", "person"},
                 {"cn", "Bob"},
                 {"description", "first line of two"},
                 {"sn", "Builder"}}),
              r[0].attributes);
    EXPECT_EQ("cn=Z\xC3\xBCrich", r[1].dn);
    EXPECT_EQ(14, r[1].line);
    // "changetype: add" is accepted but not stored as an attribute; a name with nothing after its
    // colon gives an empty value.
    EXPECT_EQ((A{{"objectclass", "organizationalUnit"}, {"empty", ""}}), r[1].attributes);
    // A byte-order mark before the version line, as some editors write.
    ASSERT_TRUE(ReadLdif("\xEF\xBB\xBFversion: 1\ndn: o=a\nobjectClass: x\n", r, error)) << error;
    // The vector still held two records before this read, so index 0 shows they were replaced. The
    // end of the text closes a record without a blank line.
    EXPECT_EQ("o=a", r.at(0).dn);
}

TEST(Ldif, RefusesFaultsNamingTheLine) {
    struct Case {
        std::string text;
        const char* message; // contains
    };
    // In the last case each half fits the limit alone; only the unfolded line, 12 characters of
    // name and colons plus both halves, exceeds it.
    const Case cases[] = {
        {"dn: o=a\nobjectClass: x\ncn:: ###\n", "line 3: broken base64"},
        {"dn: o=a\nobjectClass: x\ncn:: QQ=\n", "line 3: broken base64"},
        {"dn: o=a\nobjectClass: x\ncn:: Q=Q=\n", "line 3: broken base64"},
        {"dn: o=a\nobjectClass x\n", "line 2: expected 'name: value'"},
        {"dn: o=a\n\nobjectClass: x\n", "line 3: a record must start with dn"},
        {" continued\n", "line 1: continuation line"},
        {"dn: o=a\nobjectClass: x\ndn: o=b\n", "line 3: second dn"},
        {"dn: o=a\nchangetype: delete\n", "line 2: only content records"},
        {"dn: o=a\njpegPhoto:< file:///etc/passwd\n", "line 2: values read from URLs"},
        {"version: 2\n", "line 1: unsupported LDIF version"},
        {"dn: o=a\nbad name: x\n", "line 2: bad attribute name"},
        {"dn: o=a\nobjectClass: x\ncn: Caf\xE9\n", "line 3: the value of 'cn' is not valid UTF-8"},
        // A name in another character set stays wrong in base64: say what a DN must be.
        {"dn: o=Caf\xE9\n",
         "line 1: the dn is not valid UTF-8: a distinguished name must be UTF-8"},
        {"dn:: bz1DYWbp\n", "line 1: the base64 dn is not valid UTF-8: a distinguished name"},
        // Lines that end in CR alone are one line to LF: said so, not quoted whole.
        {"dn: o=a\robjectClass: x\r\rdn: o=b\r", "line 1: a carriage return inside the line"},
        {"# old\rdn: o=a\robjectClass: x\r", "line 1: a carriage return inside the line"},
        {"dn: o=a\nobjectClass: x\ncn: " + std::string(kLdifLineLimit, 'x') + "\n",
         "line 3: longer than 1 MB"},
        {"dn: o=a\nobjectClass: x\njpegPhoto:: " + std::string(kLdifLineLimit / 2, 'Q') + "\n " +
             std::string(kLdifLineLimit / 2, 'Q') + "\n",
         "line 3: a folded line longer than 1 MB"},
    };
    for (const Case& c : cases) {
        std::vector<LdifRecord> r;
        std::string error;
        // The text is cut to 80 characters because two cases run to the size of the line limit.
        EXPECT_FALSE(ReadLdif(c.text, r, error)) << c.text.substr(0, 80);
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
        // A fault discards earlier records too: "dn: o=a" is already closed by the blank line when
        // the third line fails.
        EXPECT_TRUE(r.empty());
    }
}

TEST(Ldif, Base64DecodesEveryPadding) {
    // Each row is the encoded text and its bytes. The space inside "QUJD RA==" is skipped, as
    // folded or wrapped data needs.
    const char* cases[][2] = {
        {"", ""}, {"QQ==", "A"}, {"QUI=", "AB"}, {"QUJD", "ABC"}, {"QUJD RA==", "ABCD"}};
    for (auto& c : cases) {
        std::string out;
        EXPECT_TRUE(DecodeBase64(c[0], out)) << c[0];
        EXPECT_EQ(c[1], out);
    }
    std::string out;
    // Three characters without padding are an incomplete group, a single character before "==="
    // holds only 6 bits, and nothing may follow the padding.
    EXPECT_FALSE(DecodeBase64("QUJ", out));
    EXPECT_FALSE(DecodeBase64("Q===", out));
    EXPECT_FALSE(DecodeBase64("QQ==QUJD", out));
}

} // namespace
