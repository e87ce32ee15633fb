/*
 * Draws text on small canvases and checks GDI text output, font metrics and PNG writing by reading
 * the pixels back. The text cases draw through a canvas's dc, then count colours, compare two
 * canvases or reduce the picture to its inked box; expected numbers for the built-in font follow
 * from its 7 by 16 cell. The code page is state shared outside the canvases, so the tests that
 * change it put 1252 back before they end. The PNG case uses no canvas: a pixel buffer goes out to
 * a file and comes back through libpng.
 */
#include "canvas.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const COLORREF kRed = RGB(255, 0, 0);

// The bounding box of pixels that are not white.
RECT Inked(const Canvas& cv) {
    // Starts inside out, so the first inked pixel sets all four sides. A blank canvas returns
    // {width, height, 0, 0}, which has left and top beyond right and bottom.
    RECT r{cv.width, cv.height, 0, 0};
    for (int y = 0; y < cv.height; ++y)
        for (int x = 0; x < cv.width; ++x)
            if (cv.At(x, y) != RGB(255, 255, 255)) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                // Right and bottom are exclusive, as in other RECTs: a lone pixel at (3, 2) gives
                // {3, 2, 4, 3}.
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST(PlatGdiSystemFont, MetricsAndExtents) {
    Canvas cv(1, 1);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(cv.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAscent, 13);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 7);
    char face[32];
    // The returned length leaves out the terminator: "System" is 6.
    EXPECT_EQ(GetTextFaceA(cv.dc, sizeof face, face), 6);
    EXPECT_STREQ(face, "System");
    // The width is the count times 7, and the count rules, not the terminator: "abc" with length 1
    // is 7 wide. Empty text has no width but still the full height of 16. Bytes above 0x7F are
    // single characters in 1252, so two of them take 14.
    struct Case {
        const char* text;
        int length;
        LONG cx;
    } cases[] = {{"abc", 3, 21}, {"", 0, 0}, {"abc", 1, 7}, {"\xE9\xFF", 2, 14}};
    for (const auto& c : cases) {
        SIZE sz{};
        ASSERT_TRUE(GetTextExtentPoint32A(cv.dc, c.text, c.length, &sz));
        EXPECT_EQ(sz.cx, c.cx) << c.text;
        EXPECT_EQ(sz.cy, 16);
    }
    SIZE sz;
    // Null text with a nonzero count must be refused rather than measured as empty.
    EXPECT_FALSE(GetTextExtentPointA(cv.dc, nullptr, 3, &sz));
    PlatSetCodePage(932);
    // One cell for 'a' and two for the pair: 7 + 14 = 21. Read as 1252 the same three bytes would
    // also give 21, one cell each.
    GetTextExtentPointA(cv.dc, "a\x82\xA0", 3, &sz); // a double-byte character takes two cells
    PlatSetCodePage(1252);
    EXPECT_EQ(sz.cx, 21);
}

TEST(PlatGdiText, OpaqueModeFillsTheCellsAndTransparentDoesNot) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        // The cell drawn at (1, 1) covers x 1 to 7 and y 1 to 16, which leaves a white margin on
        // all sides to catch stray drawing.
        Canvas cv(16, 18);
        SetBkColor(cv.dc, kRed);
        SetBkMode(cv.dc, mode);
        ASSERT_TRUE(TextOutA(cv.dc, 1, 1, "A", 1));
        int black = 0, red = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 16; ++x) {
                COLORREF c = cv.At(x, y);
                bool inCell = x >= 1 && x < 8 && y >= 1 && y < 17;
                if (!inCell) {
                    ASSERT_EQ(c, RGB(255, 255, 255)) << x << "," << y;
                }
                black += c == 0;
                red += c == kRed;
            }
        EXPECT_GT(black, 10);
        // The cell has 7 * 16 = 112 pixels. In opaque mode red and black must add up to exactly
        // that, so a blended edge pixel of a third colour would fail too.
        EXPECT_EQ(red, mode == OPAQUE ? 7 * 16 - black : 0);
    }
}

// The built-in font keeps the glyphs of 1252: what it lacks is drawn as '?', one per character,
// in the cells the character takes. The reference is the same font drawing 1252 text.
TEST(PlatGdiSystemFont, CharactersWithoutAGlyphShowAQuestionMark) {
    struct Case {
        UINT codePage;
        const char* text;
        const char* as1252; // what it must look like, drawn in 1252
        LONG cx;
    } cases[] = {
        {932, "\x82\xA0", "?", 14}, // a double-byte character: two cells, the mark in the first
        {932, "\xB1", "?", 7},      // half-width kana
        {1252, "\x01", "?", 7},
        {1252, "\x80", "?", 7}, // the euro sign: no glyph in the font
        {65001,
         "\xC5\x81"
         "ukasz",
         "?ukasz", 42},                                // Ł
        {65001, "Zo\xC3\xAB", "Zo\xEB", 21},           // ë is a glyph of 1252
        {65001, "\xE5\x96\xB6\xE6\xA5\xAD", "??", 14}, // two kanji: a cell each
        {65001,
         "a\xF0\x9F\x98\x80"
         "b",
         "a?b", 21},                     // four bytes, one character
        {65001, "\xE2\x82\xAC", "?", 7}, // the euro sign again
        {65001,
         "a\xE5\x96"
         "z",
         "a?z", 21}, // a broken sequence is one character
    };
    for (const auto& c : cases) {
        // The code page must be in force for both the drawing and the measuring, and back at 1252
        // before the reference is drawn: "Zo\xEB" is valid 1252 but a broken sequence in UTF-8.
        PlatSetCodePage(c.codePage);
        Canvas got(50, 16);
        SetBkMode(got.dc, TRANSPARENT);
        TextOutA(got.dc, 0, 0, c.text, lstrlenA(c.text));
        SIZE sz{};
        GetTextExtentPoint32A(got.dc, c.text, lstrlenA(c.text), &sz);
        PlatSetCodePage(1252);
        Canvas want(50, 16);
        SetBkMode(want.dc, TRANSPARENT);
        TextOutA(want.dc, 0, 0, c.as1252, lstrlenA(c.as1252));
        // Picture and width are checked apart because the picture can't show an empty cell: the
        // double-byte character has the same ink as a lone '?' but measures 14 instead of 7.
        EXPECT_EQ(got.Picture(), want.Picture()) << c.codePage << " " << c.text;
        EXPECT_EQ(sz.cx, c.cx) << c.codePage << " " << c.text;
    }
    Canvas letter(8, 16), mark(8, 16);
    SetBkMode(letter.dc, TRANSPARENT);
    SetBkMode(mark.dc, TRANSPARENT);
    TextOutA(letter.dc, 0, 0, "\xE9", 1); // a Latin-1 letter has its own glyph, not the mark
    TextOutA(mark.dc, 0, 0, "?", 1);
    EXPECT_NE(letter.Picture(), mark.Picture());
}

TEST(PlatGdiText, AlignmentPlacesTheCell) {
    // The cell of "ab" is 14 by 16 with the baseline 13 below its top. Right-aligned at x 20 it
    // starts at 20 - 14 = 6; centred at 10 it starts at 10 - 7 = 3; on a baseline at y 15 its top
    // is 15 - 13 = 2; with its bottom at 18 the top is 18 - 16 = 2.
    struct Case {
        UINT align;
        int x, y;
        RECT cell;
    } cases[] = {
        {TA_LEFT | TA_TOP, 2, 1, {2, 1, 16, 17}},
        {TA_RIGHT | TA_TOP, 20, 0, {6, 0, 20, 16}},
        {TA_CENTER | TA_BASELINE, 10, 15, {3, 2, 17, 18}},
        {TA_LEFT | TA_BOTTOM, 0, 18, {0, 2, 14, 18}},
    };
    for (const auto& c : cases) {
        Canvas cv(24, 20);
        // The background mode is left opaque, so the whole cell is painted and the inked box is
        // the cell, not just the strokes of the letters.
        SetBkColor(cv.dc, kRed);
        SetTextAlign(cv.dc, c.align);
        EXPECT_EQ(GetTextAlign(cv.dc), c.align);
        TextOutA(cv.dc, c.x, c.y, "ab", 2);
        RECT got = Inked(cv);
        EXPECT_EQ(got.left, c.cell.left) << c.align;
        EXPECT_EQ(got.top, c.cell.top) << c.align;
        EXPECT_EQ(got.right, c.cell.right) << c.align;
        EXPECT_EQ(got.bottom, c.cell.bottom) << c.align;
    }
}

TEST(PlatGdiText, ExtTextOutOpaqueAndClippedRectangles) {
    Canvas cv(20, 20);
    SetBkColor(cv.dc, kRed);
    // ETO_OPAQUE fills the rectangle whatever the background mode. Transparent mode keeps the text
    // from filling its own cells, so red can come only from the rectangle.
    SetBkMode(cv.dc, TRANSPARENT);
    RECT r{3, 2, 9, 12};
    // "WWW" at the origin would cover 21 by 16. With clipping, nothing may show outside the 6 by
    // 10 rectangle, and the fill reaches all its edges, so the inked box equals r.
    ASSERT_TRUE(ExtTextOutA(cv.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "WWW", 3, nullptr));
    RECT got = Inked(cv);
    EXPECT_EQ(got.left, 3);
    EXPECT_EQ(got.top, 2);
    EXPECT_EQ(got.right, 9);
    EXPECT_EQ(got.bottom, 12);
    int black = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            COLORREF c = cv.At(x, y);
            ASSERT_TRUE(c == kRed || c == 0) << x << "," << y;
            black += c == 0;
        }
    // Without this the test would also pass if the fill were drawn and the text lost.
    EXPECT_GT(black, 0);
    // without text it is a plain fill in the background colour
    Canvas fill(4, 4);
    SetBkColor(fill.dc, kRed);
    // Right and bottom are excluded: (2, 3) is the last pixel filled and column 3 stays white.
    RECT f{1, 1, 3, 4};
    ExtTextOutA(fill.dc, 0, 0, ETO_OPAQUE, &f, nullptr, 0, nullptr);
    EXPECT_EQ(fill.At(1, 1), kRed);
    EXPECT_EQ(fill.At(2, 3), kRed);
    EXPECT_EQ(fill.At(3, 1), RGB(255, 255, 255));
    // per-character advances move the characters
    Canvas spaced(40, 16);
    // The first advance puts the second 'I' at x 20 instead of 7. With the font's own advances
    // both letters would end by x 14, so ink at column 20 or beyond shows that the array was used.
    const INT dx[2] = {20, 7};
    SetBkMode(spaced.dc, TRANSPARENT);
    ExtTextOutA(spaced.dc, 0, 0, 0, nullptr, "II", 2, dx);
    EXPECT_GE(Inked(spaced).right, 21);
}

TEST(PlatGdiText, TabsExpandFromTheOrigin) {
    Canvas cv(1, 1);
    const INT one[] = {20};
    const INT list[] = {10, 30};
    // A tab moves to the next stop strictly beyond the current position. Eight letters end at 56,
    // exactly on a default stop, so their tab goes on to 112 and 'b' ends at 119. A single stop
    // repeats: with 20, "a\tb\tc" goes 7, 20, 27, 40, 47. A list is used in order: with 10 and 30
    // it goes 7, 10, 17, 30, 37.
    struct Case {
        const char* text;
        int count;
        const INT* stops;
        int width;
    } cases[] = {
        {"a\tb", 0, nullptr, 63}, // 8 average widths = 56
        {"\t", 0, nullptr, 56},   {"abcdefgh\tb", 0, nullptr, 119}, {"a\tb", 1, one, 27},
        {"a\tb\tc", 1, one, 47},  {"a\tb\tc", 2, list, 37},         {"abc", 0, nullptr, 21},
    };
    for (const auto& c : cases) {
        DWORD e = GetTabbedTextExtentA(cv.dc, c.text, lstrlenA(c.text), c.count, c.stops);
        EXPECT_EQ(LOWORD(e), c.width) << c.text;
        EXPECT_EQ(HIWORD(e), 16);
    }
    // drawn, the gap a tab opens is filled in opaque mode and the result is the extent
    Canvas out(80, 16);
    SetBkColor(out.dc, kRed);
    // The last argument is the origin the stops count from, here the same 4 as the start. The tab
    // therefore ends at 4 + 56 = 60 and 'b' at 67, while the returned width of 63 leaves the
    // origin out.
    LONG r = TabbedTextOutA(out.dc, 4, 0, "a\tb", 3, 0, nullptr, 4);
    EXPECT_EQ(LOWORD(r), 63);
    EXPECT_EQ(HIWORD(r), 16);
    // Column 40 lies in the gap between 'a', which ends at 11, and 'b', which starts at 60.
    EXPECT_EQ(out.At(40, 5), kRed);
    EXPECT_EQ(Inked(out).right, 67);
}

BOOL DrawHelloProc(HDC dc, LPARAM data, int length) {
    // The LPARAM carries the caller's array of three ints, filled with the kind of DC, its text
    // colour and the length passed on. The text goes to (0, 0) of the DC handed in; GrayStringA
    // places it at the final position.
    auto* seen = reinterpret_cast<int*>(data);
    seen[0] = static_cast<int>(GetObjectType(dc));
    seen[1] = static_cast<int>(GetTextColor(dc));
    seen[2] = length;
    return TextOutA(dc, 0, 0, "H", 1);
}

// The checkerboard goes with the text, not with the surface: text drawn one pixel further is
// the same picture one pixel further, as a scroll moves it.
TEST(PlatGdiGrayString, DrawsTheTextPixelsThroughACheckerboardOfItsOwn) {
    // The sums of the coordinates are even, odd and even. A checkerboard fixed to the surface
    // would swap its dots at (3, 0) and fail there.
    const POINT origins[] = {{2, 0}, {3, 0}, {3, 1}};
    for (const POINT& o : origins) {
        SCOPED_TRACE(testing::Message() << "at " << o.x << "," << o.y);
        Canvas plain(12, 18);
        SetBkMode(plain.dc, TRANSPARENT);
        TextOutA(plain.dc, o.x, o.y, "H", 1);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        int seen[3] = {};
        Canvas viaProc(12, 18);
        ASSERT_TRUE(GrayStringA(viaProc.dc, blue, DrawHelloProc, reinterpret_cast<LPARAM>(seen), 1,
                                o.x, o.y, 8, 16));
        EXPECT_EQ(seen[0], OBJ_MEMDC);
        EXPECT_EQ(seen[1], 0);
        EXPECT_EQ(seen[2], 1);
        Canvas direct(12, 18);
        // Without a callback the data is the text itself, and a width and height of 0 leave the
        // size to be measured from it. The picture must equal the one drawn through the callback.
        ASSERT_TRUE(GrayStringA(direct.dc, blue, nullptr, reinterpret_cast<LPARAM>("H"), 1, o.x,
                                o.y, 0, 0));
        int drawn = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool ink = plain.At(x, y) == 0;
                // Offsets left of or above the origin are negative, and the test against 0 still
                // holds: for origin (3, 0), pixel (0, 0) gives -3 % 2 = -1, not a dot.
                const bool dot = (x - o.x + y - o.y) % 2 == 0;
                COLORREF want = ink && dot ? RGB(0, 0, 255) : RGB(255, 255, 255);
                ASSERT_EQ(viaProc.At(x, y), want) << x << "," << y;
                ASSERT_EQ(direct.At(x, y), want) << x << "," << y;
                drawn += want != RGB(255, 255, 255);
            }
        EXPECT_GT(drawn, 4);
        DeleteObject(blue);
    }
}

// What a face draws and measures: a line of text and its metrics.
std::vector<COLORREF> Specimen(HFONT font, TEXTMETRICA* tm) {
    Canvas cv(200, 30);
    // The previous font is selected again before returning, so the caller can delete the one it
    // passed in.
    HGDIOBJ old = SelectObject(cv.dc, font);
    GetTextMetricsA(cv.dc, tm);
    SetBkMode(cv.dc, TRANSPARENT);
    TextOutA(cv.dc, 2, 2, "Sales Agnes 0123 Wq", 19);
    SelectObject(cv.dc, old);
    return cv.Pixels();
}

// The default face opened from its installed file is the face fontconfig finds for the name.
TEST(PlatGdiTrueType, TheInstalledDefaultFaceIsFontconfigsFace) {
    // The test sets and then unsets this variable itself, which would lose a value already in the
    // environment.
    if (std::getenv("FONTCONFIG_FILE")) GTEST_SKIP() << "fontconfig is configured here";
    for (int weight : {FW_NORMAL, FW_BOLD})
        for (const char* name : {"DejaVu Sans", ""}) {
            HFONT installed =
                CreateFontA(-13, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, name);
            // The order matters: the first font is created with the variable unset, the second
            // with it set, and it is unset again before the next round creates its first font.
            setenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf", 1); // fontconfig answers
            HFONT found =
                CreateFontA(-13, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, name);
            unsetenv("FONTCONFIG_FILE");
            TEXTMETRICA a{}, b{};
            std::vector<COLORREF> pa = Specimen(installed, &a), pb = Specimen(found, &b);
            EXPECT_TRUE(pa == pb) << weight << " '" << name << "' draws differently";
            EXPECT_EQ(a.tmHeight, b.tmHeight);
            EXPECT_EQ(a.tmAveCharWidth, b.tmAveCharWidth);
            EXPECT_EQ(a.tmWeight, b.tmWeight);
            DeleteObject(installed);
            DeleteObject(found);
        }
}

TEST(PlatGdiTrueType, MetricsFollowTheRequestedHeight) {
    Canvas cv(120, 40);
    // A negative height asks for the em size, a positive one for the whole cell. That is why this
    // font is checked as tmHeight minus the internal leading, and cell24 by tmHeight itself.
    HFONT em20 =
        CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    HFONT cell24 = CreateFontA(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, nullptr);
    HFONT bold =
        CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    ASSERT_NE(em20, nullptr);
    HGDIOBJ old = SelectObject(cv.dc, em20);
    TEXTMETRICA tm{};
    GetTextMetricsA(cv.dc, &tm);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    EXPECT_GE(tm.tmAveCharWidth, 8);
    EXPECT_LE(tm.tmAveCharWidth, 14);
    char face[64];
    GetTextFaceA(cv.dc, sizeof face, face);
    EXPECT_STREQ(face, "DejaVu Sans");
    SIZE normal, wide;
    GetTextExtentPoint32A(cv.dc, "Hello", 5, &normal);
    EXPECT_EQ(normal.cy, tm.tmHeight);
    SetBkMode(cv.dc, TRANSPARENT);
    TextOutA(cv.dc, 2, 2, "Hello", 5);
    int grey = 0, black = 0;
    for (COLORREF c : cv.Pixels()) {
        grey += c != 0 && c != RGB(255, 255, 255);
        black += c == 0;
    }
    EXPECT_GT(black, 20);
    EXPECT_GT(grey, 10); // anti-aliased edges
    RECT ink = Inked(cv);
    EXPECT_GE(ink.left, 2);
    // The text starts at x 2, and one pixel beyond its extent is allowed for a blended edge.
    EXPECT_LE(ink.right, 2 + normal.cx + 1);
    SelectObject(cv.dc, bold);
    GetTextExtentPoint32A(cv.dc, "Hello", 5, &wide);
    EXPECT_GT(wide.cx, normal.cx);
    SelectObject(cv.dc, cell24);
    GetTextMetricsA(cv.dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 24, 1);
    // A font still selected into a DC must not be deleted, so the old one goes back first.
    SelectObject(cv.dc, old);
    for (HFONT f : {em20, cell24, bold})
        EXPECT_TRUE(DeleteObject(f));
    LOGFONTA lf{};
    lf.lfHeight = 16;
    lstrcpyA(lf.lfFaceName, "System");
    HFONT sys = CreateFontIndirectA(&lf);
    SelectObject(cv.dc, sys);
    GetTextMetricsA(cv.dc, &tm);
    EXPECT_EQ(tm.tmAveCharWidth, 7); // the built-in font by name
    SelectObject(cv.dc, old);
    DeleteObject(sys);
}

// What the file holds, read back by libpng as 0x00RRGGBB; empty when it does not read.
std::vector<uint32_t> ReadBack(const std::string& path, int* width, int* height) {
    // The structure must be zeroed and given its version before libpng reads the header. The
    // output sizes are written only on success, so a caller that starts them at 0 sees 0 after a
    // failure.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // The bytes B, G, R, A form 0xAARRGGBB in a little-endian uint32_t. The alpha is masked off
    // below because the pixels compared against have a zero top byte.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> px((size_t)image.width * image.height);
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
    for (uint32_t& p : px)
        p &= 0x00FFFFFF;
    *width = (int)image.width;
    *height = (int)image.height;
    return px;
}

TEST(PlatGdiPng, WritesThePixelsItIsGiven) {
    const char* dir = std::getenv("VES_BINARY_DIR");
    std::string path = std::string(dir ? dir : ".") + "/plat_gdi_png_test.png";
    // flat runs as windows have, and pixels that each differ in every channel
    const int w = 37, h = 23;
    std::vector<uint32_t> px((size_t)w * h);
    // Eight flat rows come first, then a pattern cut to one byte per channel. Pixel (1, 8) has red
    // 7 + 8 = 0x0F, green 88 + 3 = 0x5B and blue 8 + 5 = 0x0D, so it is 0x0F5B0D.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[(size_t)y * w + x] = y < 8 ? 0xC0C0C0u
                                          : (uint32_t)((x * 7 + y) & 0xFF) << 16 |
                                                (uint32_t)((y * 11 + x * 3) & 0xFF) << 8 |
                                                (uint32_t)((x * y + 5) & 0xFF);
    // Pure red in the first pixel and pure blue in the last expose swapped channels or rows
    // written bottom up.
    px[0] = 0xFF0000;
    px[(size_t)w * h - 1] = 0x0000FF;
    ASSERT_TRUE(PlatWritePngBuffer(px.data(), w, h, path.c_str()));
    int rw = 0, rh = 0;
    std::vector<uint32_t> back = ReadBack(path, &rw, &rh);
    std::remove(path.c_str());
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_TRUE(back == px) << "the file does not hold the pixels written";
    // A path that can't be opened and a null buffer are both reported by the return value.
    EXPECT_FALSE(PlatWritePngBuffer(px.data(), w, h, "/nonexistent-dir/x.png"));
    EXPECT_FALSE(PlatWritePngBuffer(nullptr, w, h, path.c_str()));
}

} // namespace
