#include "platform/vesplat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct PlatGdiCodePage932 : ::testing::Test {
    void SetUp() override { PlatSetCodePage(932); }
    void TearDown() override { PlatSetCodePage(1252); }
};

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(PlatGdiCollation, CaseInsensitiveOrderIsAlphabetical) {
    // each list is in ascending lstrcmpiA order
    const std::vector<std::vector<const char*>> orders = {
        {"apple", "banana", "Cherry", "cherry2"},
        {"", "!", "0", "9", "a", "B", "c"}, // symbols, then digits, then letters
        {"\xE4pfel", "Zeta"},               // an accented letter is its base letter: a < z
        {"ab",
         "\xE1"
         "b",
         "ac"}, // accents only break ties
        {"resume", "r\xE9sum\xE9", "rt"},
        {"Abc", "abcd"},
        {"coop", "co-op", "cop"}, // hyphens count last
        {"x1", "x10", "x2"},
        {"strasse",
         "stra\xDF"
         "e",
         "strast"}, // sharp s and the ligatures are two letters
        {"ad", "ae", "\xE6", "af"},
        {"oe", "\x9C",
         "\x8C"
         "f"},
    };
    for (const auto& order : orders)
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            EXPECT_LT(lstrcmpiA(order[i], order[i + 1]), 0) << order[i] << " < " << order[i + 1];
            EXPECT_GT(lstrcmpiA(order[i + 1], order[i]), 0) << order[i + 1] << " > " << order[i];
        }
    const char* equal[][2] = {{"Apple", "aPPLE"}, {"\xC4rger", "\xE4RGER"}, {"", ""}};
    for (auto& e : equal)
        EXPECT_EQ(lstrcmpiA(e[0], e[1]), 0) << e[0] << " = " << e[1];
}

TEST(PlatGdiCollation, CaseSensitivePutsLowerBeforeUpperOnTies) {
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"a", "A", -1},    {"A", "b", -1},     {"apple", "Apple", -1},    {"Apple", "apple", 1},
        {"abc", "abc", 0}, {"ABC", "abd", -1}, {"Cherry", "cherry2", -1}, {"\xE9", "\xC9", -1},
        {"e", "\xC9", -1}, {"\xE9", "f", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sign(lstrcmpA(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
}

TEST(PlatGdiAnsiStrings, CopyLengthConcatAndCase) {
    char buf[8];
    EXPECT_EQ(lstrcpynA(buf, "abcdefghij", 5), buf);
    EXPECT_STREQ(buf, "abcd"); // max - 1 characters, terminated
    lstrcpynA(buf, "xy", 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA("abc"), 3);
    char cat[16] = "ab";
    lstrcatA(cat, "cd");
    EXPECT_STREQ(cat, "abcd");
    char mixed[] = "Hello \xC9t\xE9 \xD7";
    CharUpperA(mixed);
    EXPECT_STREQ(mixed, "HELLO \xC9T\xC9 \xD7"); // the multiplication sign has no case
    CharLowerA(mixed);
    EXPECT_STREQ(mixed, "hello \xE9t\xE9 \xD7");
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(
                  CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>('q')))),
              static_cast<ULONG_PTR>('Q'));
}

TEST(PlatGdiAnsiStrings, WsprintfFormats) {
    struct Case {
        std::string got, want;
    };
    char b[64];
    std::vector<Case> cases;
    auto add = [&](int n, const char* want) {
        cases.push_back({b, want});
        EXPECT_EQ(n, static_cast<int>(std::string(want).size())) << want;
    };
    add(wsprintfA(b, "%s-%d-%u", "ab", -12, 3000000000u), "ab--12-3000000000");
    add(wsprintfA(b, "%x %X %lx %c%%", 0xbeefu, 0xbeefu, 255u, 'Z'), "beef BEEF ff Z%");
    add(wsprintfA(b, "[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]");
    add(wsprintfA(b, "[%8s][%-4s][%.2s]", "abc", "x", "hello"), "[     abc][x   ][he]");
    add(wsprintfA(b, "%ld %lu %08lX", -5, 7u, 0xABCu), "-5 7 00000ABC");
    add(wsprintfA(b, "%d", -2147483647 - 1), "-2147483648");
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST_F(PlatGdiCodePage932, CharNextStepsOverDoubleByteCharacters) {
    // "a", a double-byte character, a half-width katakana, another double-byte character
    const char text[] = "a\x82\xA0\xB1\xE0\x40";
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    EXPECT_TRUE(IsDBCSLeadByte(0xFC));
    EXPECT_FALSE(IsDBCSLeadByte(0xA0));
    EXPECT_FALSE(IsDBCSLeadByte('a'));
    std::vector<int> offsets;
    for (const char* p = text; *p; p = CharNextA(p))
        offsets.push_back(static_cast<int>(p - text));
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(CharPrevA(text, text + 6) - text, 4);
    EXPECT_EQ(CharPrevA(text, text + 4) - text, 3);
    EXPECT_EQ(CharPrevA(text, text + 3) - text, 1);
    EXPECT_EQ(CharPrevA(text, text), text);
    // a lead byte at the end steps by one, never past the terminator
    const char cut[] = "\x82";
    EXPECT_EQ(CharNextA(cut), cut + 1);
    EXPECT_EQ(CharNextA(cut + 1), cut + 1);
    // trail bytes that look like letters are not case-mapped
    char s[] = "a\x82\x61";
    CharUpperA(s);
    EXPECT_STREQ(s, "A\x82\x61");
}

TEST(PlatGdiCodePage1252, NoLeadBytes) {
    for (int c = 0; c < 256; ++c)
        ASSERT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(c))) << c;
}

std::u16string Wide(UINT cp, const char* s) {
    int n = MultiByteToWideChar(cp, 0, s, -1, nullptr, 0);
    std::u16string w(static_cast<size_t>(n), u'\0');
    EXPECT_EQ(MultiByteToWideChar(cp, 0, s, -1, reinterpret_cast<uint16_t*>(w.data()), n), n);
    w.pop_back();
    return w;
}

std::string Narrow(UINT cp, const std::u16string& w, BOOL* usedDefault = nullptr) {
    const auto* src = reinterpret_cast<const uint16_t*>(w.data());
    int n =
        WideCharToMultiByte(cp, 0, src, static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, src, static_cast<int>(w.size()), s.data(), n, nullptr, usedDefault);
    return s;
}

TEST(PlatGdiConversions, AnsiAndUtf8RoundTrip) {
    EXPECT_EQ(Wide(CP_ACP, "\x80\xE9\x9F"), u"\u20AC\u00E9\u0178");
    EXPECT_EQ(Narrow(CP_ACP, u"\u20AC\u00E9\u0178"), "\x80\xE9\x9F");
    EXPECT_EQ(Wide(CP_UTF8, "\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u20AC\U0001F600");
    EXPECT_EQ(Narrow(CP_UTF8, u"\u20AC\U0001F600"), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Wide(CP_UTF8, "a\xC0\xAF"
                            "b"),
              u"a\uFFFD\uFFFD"
              "b"); // overlong forms are not decoded
    // A broken sequence is replaced by its longest well-formed start, as CharNext steps over it.
    const std::pair<const char*, std::u16string> broken[] = {
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xF0\x9F\x98z", u"\uFFFDz"},                     // cut short
        {"\xE2\x82\xE2\x82\xAC", u"\uFFFD\u20AC"},
    };
    for (const auto& [in, want] : broken)
        EXPECT_EQ(Wide(CP_UTF8, in), want) << in;
    BOOL defaulted = FALSE;
    EXPECT_EQ(Narrow(CP_ACP, u"a\u4E00", &defaulted), "a?");
    EXPECT_TRUE(defaulted);
    uint16_t small[2];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", 4, small, 2), 0);
    EXPECT_EQ(GetLastError(), 122u);
}

TEST_F(PlatGdiCodePage932, DoubleByteConversions) {
    EXPECT_EQ(Wide(CP_ACP, "a\x82\xA0\xB1"), u"a\u3042\uFF71");
    EXPECT_EQ(Narrow(CP_ACP, u"a\u3042\uFF71"), "a\x82\xA0\xB1");
}

} // namespace

namespace {

struct PlatGdiCodePage65001 : ::testing::Test {
    void SetUp() override { PlatSetCodePage(CP_UTF8); }
    void TearDown() override { PlatSetCodePage(1252); }
};

TEST_F(PlatGdiCodePage65001, CharNextAndCharPrevStepOverWholeSequences) {
    // the offsets where characters start; a broken sequence (its longest well-formed start, at
    // least one byte) counts as one character
    struct Case {
        const char* text;
        std::vector<int> starts;
    } cases[] = {
        {"abc", {0, 1, 2}},
        {"\xC5\x81"
         "u",
         {0, 2}},                                // Ł: two bytes
        {"\xE5\x96\xB6\xE6\xA5\xAD", {0, 3}},    // 営業: three bytes each
        {"a\xF0\x9F\x98\x80z", {0, 1, 5}},       // an emoji: four bytes
        {"\xCE\x95\xCE\xBB\xD0\x94", {0, 2, 4}}, // Greek and Cyrillic
        {"a\x80z", {0, 1, 2}},                   // a stray continuation byte
        {"\xE5\x96z", {0, 2}},                   // a cut three-byte sequence, then z
        {"\xF0\x9F\x98", {0}},                   // cut at the end of the string
        {"\xC0\xAF"
         "a",
         {0, 1, 2}},                        // an overlong form: byte by byte
        {"\xED\xA0\x80", {0, 1, 2}},        // a surrogate is not a character
        {"\xF4\x90\x80\x80", {0, 1, 2, 3}}, // past U+10FFFF
        {"\xFF\xC3\xA9", {0, 1}},           // a byte that never starts one, then é
    };
    for (const auto& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        std::vector<int> starts;
        for (const char* p = c.text; *p; p = CharNextA(p))
            starts.push_back(static_cast<int>(p - c.text));
        EXPECT_EQ(starts, c.starts) << c.text;
        EXPECT_EQ(CharNextA(end), end);
        std::vector<int> back;
        for (const char* p = end; p > c.text; p = CharPrevA(c.text, p))
            back.insert(back.begin(), static_cast<int>(CharPrevA(c.text, p) - c.text));
        EXPECT_EQ(back, c.starts) << c.text;
    }
    for (int b = 0; b < 256; ++b)
        ASSERT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b))) << b;
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

TEST_F(PlatGdiCodePage65001, CollationComparesCodePointsAndFoldsEveryCase) {
    // each list is in ascending lstrcmpiA order, written from the alphabet of each script
    const std::vector<std::vector<const char*>> orders = {
        {"Adam", "\xC5\x81ukasz", "Mark", "Zo\xC3\xAB", "zulu",
         "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7",
         "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",
         "\xE5\x96\xB6\xE6\xA5\xAD\xE9\x83\xA8"},
        {"!", "0", "a"},                   // symbols, digits, letters as in 1252
        {"lukasz", "\xC5\x82ukasz", "lz"}, // ł is an l with a mark: it only breaks the tie
        {"zoe", "zo\xC3\xAB", "zof"},
        {"strasse",
         "stra\xC3\x9F"
         "e",
         "strast"},                           // ß is two letters
        {"\xCE\xB1", "\xCE\xB2", "\xCF\x89"}, // α β ω
        {"\xD0\xB0", "\xD0\xB1", "\xD1\x8F"}, // а б я
        {"coop", "co-op", "cop"},             // hyphens count last
    };
    for (const auto& order : orders)
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            EXPECT_LT(lstrcmpiA(order[i], order[i + 1]), 0) << order[i] << " < " << order[i + 1];
            EXPECT_GT(lstrcmpiA(order[i + 1], order[i]), 0) << order[i + 1] << " > " << order[i];
        }
    struct Pair {
        const char *a, *b;
    } sameIgnoringCase[] = {
        {"\xC5\x82ukasz", "\xC5\x81ukasz"}, // łukasz Łukasz
        {"\xCE\xB5\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7",
         "\xCE\x95\xCE\x9B\xCE\x88\xCE\x9D\xCE\x97"},             // ελένη ΕΛΈΝΗ
        {"\xD0\xB4\xD0\xBC\xD0\xB8", "\xD0\x94\xD0\x9C\xD0\x98"}, // дми ДМИ
        {"\xCF\x83\xCF\x82", "\xCE\xA3\xCE\xA3"},                 // σς ΣΣ
        {"zo\xC3\xAB", "ZO\xC3\x8B"},
    };
    for (const auto& p : sameIgnoringCase) {
        EXPECT_EQ(lstrcmpiA(p.a, p.b), 0) << p.a << " " << p.b;
        EXPECT_LT(lstrcmpA(p.a, p.b), 0) << p.a << " " << p.b; // lower case first
    }
    EXPECT_NE(lstrcmpiA("lukasz", "\xC5\x81ukasz"), 0);
    EXPECT_NE(lstrcmpiA("\xE5\x96", "\xE5\x96\xB6"), 0); // a broken sequence is a character too
}

TEST_F(PlatGdiCodePage65001, AsciiNamesCompareAsIn1252) {
    struct Case {
        const char *a, *b;
        int sensitive, insensitive;
    } cases[] = {
        {"a", "A", -1, 0},
        {"A", "b", -1, -1},
        {"apple", "Apple", -1, 0},
        {"Apple", "apple", 1, 0},
        {"abc", "abc", 0, 0},
        {"ABC", "abd", -1, -1},
        {"Cherry", "cherry2", -1, -1},
        {"Zeta", "apple", 1, 1},
        {"x1", "x10", -1, -1},
        {"user00002", "user00010", -1, -1},
        {"[Root]", "[Root]", 0, 0},
        {"Big", "[Root]", 1, 1},
        {"co-op", "coop", 1, 1},
        {"Co-op", "co-op", 1, 0},
        {"", "a", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(lstrcmpA(c.a, c.b)), c.sensitive) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(lstrcmpiA(c.a, c.b)), c.insensitive) << c.a << " vs " << c.b;
    }
}

TEST_F(PlatGdiCodePage65001, CaseMappingKeepsEveryCharacterInPlace) {
    char s[] = "\xC5\x81UKASZ \xCE\x95\xCE\x9B\xCE\x88\xCE\x9D\xCE\x97 \xD0\x94\xD0\x9C "
               "\xE5\x96\xB6 \xE5\x96";
    CharLowerA(s);
    EXPECT_STREQ(s, "\xC5\x82ukasz \xCE\xB5\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7 \xD0\xB4\xD0\xBC "
                    "\xE5\x96\xB6 \xE5\x96");
    CharUpperA(s);
    EXPECT_STREQ(s, "\xC5\x81UKASZ \xCE\x95\xCE\x9B\xCE\x88\xCE\x9D\xCE\x97 \xD0\x94\xD0\x9C "
                    "\xE5\x96\xB6 \xE5\x96");
    EXPECT_EQ(Wide(CP_ACP, "\xC5\x81\xE5\x96\xB6"), u"\u0141\u55B6");
    EXPECT_EQ(Narrow(CP_ACP, u"\u0141\u55B6"), "\xC5\x81\xE5\x96\xB6");
}

} // namespace

// Names as French, Polish, German, Swedish and Turkish write them, in the order of the Unicode
// collation algorithm's root (each list ascending): an accented letter beside its base letter,
// whatever its case.
TEST_F(PlatGdiCodePage65001, NamesOrderByTheUnicodeCollationAlgorithm) {
    const std::vector<std::vector<const char*>> orders = {
        {"\xC3\x89lodie", "Eva", "Workstations", "Zo\xC3\xA9"},       // Élodie Eva … Zoé
        {"\xC3\x89quipe R&D", "Workstations"},                        // Équipe R&D
        {"cote", "cot\xC3\xA9", "c\xC3\xB4te", "c\xC3\xB4t\xC3\xA9"}, // cote coté côte côté
        {"Lech", "\xC5\x81ukasz", "Marek", "Zo\xC3\xAB"},             // Łukasz beside L
        {"\xC5\x9Awi\xC4\x99tek", "Tomasz",
         "\xC5\xBB"
         "aneta"},                                       // Świętek Tomasz Żaneta
        {"Mueller", "M\xC3\xBCller", "Muster"},          // Müller as u with a mark
        {"\xC3\x84rger", "Bauer", "\xC3\x96zil", "Zeh"}, // Ärger Bauer Özil Zeh
        {"\xC3\x85ngstr\xC3\xB6m", "Berg", "Zorn"},      // Ångström beside A
        {"Istanbul", "\xC4\xB0stanbul", "Izmir"},        // İ is I with a dot above
        {"iyi", "\xC4\xB1\x6C\xC4\xB1k", "jale"},        // ı has a letter of its own
    };
    for (const auto& order : orders)
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            EXPECT_LT(lstrcmpiA(order[i], order[i + 1]), 0) << order[i] << " < " << order[i + 1];
            EXPECT_GT(lstrcmpiA(order[i + 1], order[i]), 0) << order[i + 1] << " > " << order[i];
            EXPECT_LT(lstrcmpA(order[i], order[i + 1]), 0) << order[i] << " < " << order[i + 1];
        }
    // case alone: equal ignoring it, lower case first with it
    const char* cased[][2] = {{"\xC3\xA9lodie", "\xC3\x89LODIE"},
                              {"\xC5\x82ukasz", "\xC5\x81UKASZ"},
                              {"\xC3\xA5sa", "\xC3\x85SA"}};
    for (auto& c : cased) {
        EXPECT_EQ(lstrcmpiA(c[0], c[1]), 0) << c[0] << " " << c[1];
        EXPECT_LT(lstrcmpA(c[0], c[1]), 0) << c[0] << " " << c[1];
    }
}

// The process's LC_COLLATE, when it names a locale, chooses the tailoring: Danish puts aa (å)
// after z, even in names of ASCII letters alone, and Turkish ı before i. The locales are
// compiled into a folder of the test's own.
TEST_F(PlatGdiCodePage65001, TheProcessLocaleTailorsTheOrder) {
    const std::string dir = "/tmp/ves-locales-" + std::to_string(getpid());
    struct Case {
        const char *locale, *source, *before, *after;
    } cases[] = {
        {"da_DK.UTF-8", "da_DK", "Zorn", "Aarhus"},
        {"tr_TR.UTF-8", "tr_TR", "\xC4\xB1\x6C\xC4\xB1k", "iyi"},
    };
    for (const Case& c : cases) {
        const std::string make = "localedef -c -i " + std::string(c.source) + " -f UTF-8 " + dir +
                                 "/" + c.locale + " 2>/dev/null";
        ASSERT_EQ(std::system(("mkdir -p " + dir + " && " + make).c_str()), 0) << c.locale;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    for (const Case& c : cases) {
        ASSERT_NE(std::setlocale(LC_COLLATE, c.locale), nullptr) << c.locale;
        EXPECT_LT(lstrcmpiA(c.before, c.after), 0)
            << c.locale << ": " << c.before << " " << c.after;
        std::setlocale(LC_COLLATE, "C");
        EXPECT_GT(lstrcmpiA(c.before, c.after), 0) << "root: " << c.before << " " << c.after;
    }
    unsetenv("LOCPATH");
    std::system(("rm -rf " + dir).c_str());
}
