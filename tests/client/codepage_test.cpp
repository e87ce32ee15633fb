// The client's tables beyond Latin-1, against ICU: which characters are folded for name
// comparison, and which are shown as '?' because they draw nothing.
#include "client/codepage.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

using namespace vesc;

namespace {

std::string Utf8(uint32_t cp) {
    std::string s;
    AppendUtf8(cp, s);
    return s;
}

std::string Hex(uint32_t cp) {
    char buf[16];
    snprintf(buf, sizeof buf, "U+%04X", cp);
    return buf;
}

// Latin-1's letters, Latin Extended-A, modern Greek and Cyrillic: each folds to its simple case
// folding wherever that has two bytes of UTF-8 too, and stays as it is otherwise.
TEST(CodePageFolding, TwoByteLettersFoldAsUnicodeDoes) {
    const std::pair<uint32_t, uint32_t> blocks[] = {
        {0x00C0, 0x00FF}, {0x0100, 0x017F}, {0x0386, 0x03CE}, {0x0400, 0x04FF}};
    for (auto [first, last] : blocks) {
        for (uint32_t cp = first; cp <= last; ++cp) {
            uint32_t folded =
                static_cast<uint32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
            uint32_t want = folded >= 0x80 && folded < 0x800 ? folded : cp;
            std::string text = "x" + Utf8(cp) + "Y";
            EXPECT_EQ("x" + Utf8(want) + "y", FoldUtf8(text)) << Hex(cp);
        }
    }
}

TEST(CodePageFolding, TheSameNameInAnyCaseFoldsAlike) {
    const std::pair<const char*, const char*> pairs[] = {
        {"\xC5\x81UKASZ", "\xC5\x82ukasz"},                   // Łukasz
        {"\xCE\x8C\xCE\xA3\xCE\xA0\xCE\xA1\xCE\x9F\xCE\xA3",  // ΌΣΠΡΟΣ
         "\xCF\x8C\xCF\x83\xCF\x80\xCF\x81\xCE\xBF\xCF\x82"}, // όσπρος, final sigma
        {"\xD0\x81\xD0\x96\xD0\x98\xD0\x9A", "\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA"}, // ЁЖИК
        {"\xD3\x80\xD3\x81", "\xD3\x8F\xD3\x82"},                                 // palochka, Ӂ
        {"\xC3\x85SA \xC5\xB8", "\xC3\xA5sa \xC3\xBF"},                           // Åsa Ÿ
    };
    for (const auto& [upper, lower] : pairs)
        EXPECT_EQ(FoldUtf8(lower), FoldUtf8(upper)) << upper;
}

// What draws nothing is shown as '?' in every code page, 65001 too, so that a name never looks
// like another it is not; its neighbours are shown as they are.
TEST(CodePageInvisible, DefaultIgnorableCharactersAreShownAsQuestionMarks) {
    ASSERT_EQ(65001, SetCodePage(65001));
    for (uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        bool invisible =
            u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
        std::string text = "Bob" + Utf8(cp);
        bool lossy = false;
        std::string shown = Utf8ToAnsi(text, &lossy);
        if (invisible) {
            EXPECT_EQ("Bob?", shown) << Hex(cp);
            EXPECT_TRUE(lossy) << Hex(cp);
        } else if (cp < 0xE0000) { // what 65001 can show at all
            EXPECT_EQ(text, shown) << Hex(cp);
            EXPECT_FALSE(lossy) << Hex(cp);
        }
    }
    ASSERT_EQ(1252, SetCodePage(1252));
}

} // namespace
