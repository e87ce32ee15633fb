// The client's folding and its invisible characters beyond Latin-1, against ICU: which
// characters compare alike in names, and which are shown as '?' because they draw nothing.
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

uint32_t Decode(const std::string& s) {
    uint32_t cp = 0;
    Utf8SequenceLength(s, &cp);
    return cp;
}

// Every character is folded as Unicode's simple case folding has it, wherever that keeps its
// length in UTF-8: two that fold alike fold to one form, and none folds into another's.
TEST(CodePageFolding, EveryCharacterFoldsAsUnicodeDoes) {
    for (uint32_t cp = 0x80; cp <= 0x1FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        uint32_t folded =
            static_cast<uint32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
        std::string mine = FoldUtf8(Utf8(cp));
        EXPECT_EQ(Utf8(cp).size(), mine.size()) << Hex(cp);
        EXPECT_EQ(folded, static_cast<uint32_t>(
                              u_foldCase(static_cast<UChar32>(Decode(mine)), U_FOLD_CASE_DEFAULT)))
            << Hex(cp) << " folds to " << Hex(Decode(mine));
        if (Utf8(folded).size() == Utf8(cp).size()) {
            EXPECT_EQ(FoldUtf8(Utf8(folded)), mine) << Hex(cp) << " and " << Hex(folded);
        }
    }
}

// In 1252 the letters of the code page fold with their other case.
TEST(CodePageFolding, The1252LettersFoldWithTheirOtherCase) {
    ASSERT_EQ(1252, SetCodePage(1252));
    for (int b = 0x41; b <= 0xFF; ++b) {
        std::string ansi(1, static_cast<char>(b)), utf8;
        if (!AnsiToUtf8(ansi, utf8) || utf8 == "?") continue;
        uint32_t cp = Decode(utf8);
        uint32_t folded =
            static_cast<uint32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
        bool lossy = false;
        std::string other = Utf8ToAnsi(Utf8(folded), &lossy);
        if (lossy || other.size() != 1) continue; // a fold the code page cannot show
        EXPECT_EQ(FoldAnsi(other), FoldAnsi(ansi)) << Hex(cp);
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
