/*
 * Draws into surfaces of a few pixels and compares the result with pictures written out in the
 * tests, then checks how GDI objects and device contexts live and die. Most tests draw on a
 * Canvas, whose Picture shows black as '#', white as '.' and other colours as '?'. The surface
 * tests wrap a plain pixel vector in a plat::Surface instead, so they can read the stored values
 * and the count of writes directly. A brush has to be deselected from its DC before it can be
 * deleted, which sets the order of the cleanup lines. System colours are shared by the whole
 * process, so the test that changes them also resets them.
 */
#include "canvas.h"
#include "platform/internal.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;

TEST(PlatGdiPatBlt, EdgesAreExclusiveAndNegativeExtentsMirror) {
    // A negative extent runs back from the start pixel and includes it: x 3 with width -3 covers
    // columns 1 to 3, and y 2 with height -2 covers rows 1 and 2, the same area as the first case.
    struct Case {
        int x, y, w, h;
        Rows want;
    } cases[] = {
        {1, 1, 3, 2, {"......", ".###..", ".###..", "......"}},
        {3, 2, -3, -2, {"......", ".###..", ".###..", "......"}}, // mirrored around (3,2)
        {4, 3, 5, 5, {"......", "......", "......", "....##"}},   // cut at the surface
        {-2, -2, 3, 3, {"#.....", "......", "......", "......"}},
        {2, 1, 0, 3, {"......", "......", "......", "......"}},
        {10, 10, 2, 2, {"......", "......", "......", "......"}},
    };
    for (const auto& c : cases) {
        Canvas cv(6, 4);
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        // The call succeeds even where nothing is drawn, as with a width of 0 or a start at
        // (10,10) outside the 6x4 canvas.
        EXPECT_TRUE(PatBlt(cv.dc, c.x, c.y, c.w, c.h, PATCOPY));
        EXPECT_EQ(cv.Picture(), c.want) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

TEST(PlatGdiBlt, RasterOperationsCombinePatternSourceAndDestination) {
    // The three colours differ in every channel, so an operation that takes the wrong operand
    // gives a visibly wrong value. For red, S | D is 55 | 0F = 5F and S & D is 05.
    const COLORREF D = RGB(0x0F, 0xF0, 0x33), S = RGB(0x55, 0x0F, 0xF0), P = RGB(0xA0, 0x3C, 0x81);
    struct Case {
        DWORD rop;
        COLORREF want;
    } cases[] = {
        {SRCCOPY, S},
        {SRCPAINT, S | D},
        {SRCAND, S & D},
        {SRCINVERT, S ^ D},
        {PATCOPY, P},
        {PATINVERT, P ^ D},
        {DSTINVERT, ~D & 0xFFFFFF},
        {BLACKNESS, 0},
        {WHITENESS, 0xFFFFFF},
        {0x00B8074A, ((P ^ D) & S) ^ P}, // a less common one: source selects pattern or destination
    };
    // For 0x00B8074A a source bit of 1 keeps the destination and 0 takes the pattern: in red, D
    // 0F, S 55 and P A0 give 05 from the destination and A0 from the pattern, together A5.
    for (const auto& c : cases) {
        Canvas src(1, 1, S), dst(1, 1, D);
        HBRUSH pat = CreateSolidBrush(P);
        HGDIOBJ old = SelectObject(dst.dc, pat);
        EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.At(0, 0), c.want) << std::hex << c.rop;
        SelectObject(dst.dc, old);
        DeleteObject(pat);
    }
    // These four need no source, so both calls must give the same pixel.
    for (DWORD rop : {PATINVERT, DSTINVERT, BLACKNESS, WHITENESS}) {
        Canvas dst(1, 1, D);
        HBRUSH pat = CreateSolidBrush(P);
        HGDIOBJ old = SelectObject(dst.dc, pat);
        PatBlt(dst.dc, 0, 0, 1, 1, rop);
        // BitBlt still wants a source DC, which is all that none is for; its content has no part
        // in the result.
        Canvas ref(1, 1, D), none(1, 1);
        HGDIOBJ o2 = SelectObject(ref.dc, pat);
        BitBlt(ref.dc, 0, 0, 1, 1, none.dc, 0, 0, rop);
        EXPECT_EQ(dst.At(0, 0), ref.At(0, 0)) << std::hex << rop; // PatBlt agrees with BitBlt
        // The pattern is selected into two DCs and has to leave both before it is deleted.
        SelectObject(ref.dc, o2);
        SelectObject(dst.dc, old);
        DeleteObject(pat);
    }
    Canvas dst(1, 1);
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 1, 1, SRCCOPY)); // PatBlt has no source
}

TEST(PlatGdiBlt, ClippedToBothSurfaces) {
    // All black, so each '#' in the expected pictures marks a pixel that was really copied.
    Canvas src(3, 3, RGB(0, 0, 0));
    struct Case {
        int x, y, w, h, sx, sy;
        Rows want;
    } cases[] = {
        {1, 1, 3, 3, 0, 0, {".....", ".###.", ".###.", ".###.", "....."}},
        {1, 1, 5, 5, 0, 0, {".....", ".###.", ".###.", ".###.", "....."}}, // source ends at 3
        {-1, -1, 3, 3, 0, 0, {"##...", "##...", ".....", ".....", "....."}},
        {3, 3, 3, 3, 0, 0, {".....", ".....", ".....", "...##", "...##"}},
        {0, 0, 3, 3, -2, -2, {".....", ".....", "..#..", ".....", "....."}}, // source starts at 0
        {0, 0, 3, 3, 5, 5, {".....", ".....", ".....", ".....", "....."}},
        {9, 9, 3, 3, 0, 0, {".....", ".....", ".....", ".....", "....."}},
    };
    // Clipping on one side shifts nothing on the other: from source (-2,-2) only destination (2,2)
    // meets a source pixel, namely (0,0). A copy that misses either surface altogether still
    // returns TRUE.
    for (const auto& c : cases) {
        Canvas dst(5, 5);
        EXPECT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY));
        EXPECT_EQ(dst.Picture(), c.want) << c.x << "," << c.y << " from " << c.sx << "," << c.sy;
    }
}

TEST(PlatGdiBlt, OverlappingCopyOnOneSurface) {
    Canvas cv(4, 4);
    SetPixel(cv.dc, 0, 0, 0);
    // moves down-right by one, as a scroll does: the moved pixel must not be copied again
    BitBlt(cv.dc, 1, 1, 3, 3, cv.dc, 0, 0, SRCCOPY);
    // A plain loop from the top left would read (1,1) after having written it and leave a black
    // diagonal; only one moved pixel may appear.
    EXPECT_EQ(cv.Picture(), (Rows{"#...", ".#..", "....", "...."}));
    BitBlt(cv.dc, 0, 0, 3, 3, cv.dc, 1, 1, SRCCOPY); // and back up-left
    EXPECT_EQ(cv.Picture(), (Rows{"#...", "....", "....", "...."}));
    SetPixel(cv.dc, 3, 0, 0);
    BitBlt(cv.dc, 1, 0, 3, 1, cv.dc, 0, 0, SRCCOPY); // within one row
    // Columns 0 to 2 moved to 1 to 3: column 1 turns black from column 0, and the black pixel set
    // at column 3 is overwritten by the white of column 2.
    EXPECT_EQ(cv.Picture(), (Rows{"##..", "....", "....", "...."}));
}

// Makes an 8x8 brush, white but for one black pixel, so the place of each tile can be read from
// the drawing. The caller has to delete the brush.
HBRUSH OnePixelPattern(int px, int py) {
    Canvas pat(8, 8);
    SetPixel(pat.dc, px, py, 0);
    return CreatePatternBrush(pat.bitmap);
}

TEST(PlatGdiPatternBrush, FollowsTheBrushOrigin) {
    HBRUSH brush = OnePixelPattern(0, 0); // the bitmap may go once the brush is made
    // The pattern repeats every 8 pixels from the origin, in both directions: origin (-1,9) puts
    // black at x 7 and 15 and at y 1 and 9.
    struct Case {
        int orgX, orgY;
        std::vector<POINT> black;
    } cases[] = {
        {0, 0, {{0, 0}, {8, 0}, {0, 8}, {8, 8}}},
        {3, 2, {{3, 2}, {11, 2}, {3, 10}, {11, 10}}},
        {-1, 9, {{7, 1}, {15, 1}, {7, 9}, {15, 9}}},
    };
    for (const auto& c : cases) {
        Canvas cv(16, 12);
        SetBrushOrgEx(cv.dc, c.orgX, c.orgY, nullptr);
        POINT org;
        GetBrushOrgEx(cv.dc, &org);
        EXPECT_EQ(org.x, c.orgX);
        HGDIOBJ old = SelectObject(cv.dc, brush);
        PatBlt(cv.dc, 0, 0, 16, 12, PATCOPY);
        SelectObject(cv.dc, old);
        // Collected row by row and left to right, so the expected points must be listed in that
        // same order.
        std::vector<POINT> got;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                if (cv.At(x, y) == 0) got.push_back({x, y});
        // Stops on a different count, since the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.black.size()) << c.orgX << "," << c.orgY;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.black[i].x);
            EXPECT_EQ(got[i].y, c.black[i].y);
        }
    }
    DeleteObject(brush);
}

TEST(PlatGdiPatternBrush, AlignsToTheClientAreaOfASurfaceDC) {
    // a DC whose logical origin sits at (5,3) of its surface: the pattern follows logical
    // coordinates, so the marked pixel is at logical (0,0) = surface (5,3)
    std::vector<uint32_t> pixels(16 * 12, 0xFFFFFF);
    plat::Surface s{pixels.data(), 16, 12, 0};
    HDC dc = plat::MakeSurfaceDC(nullptr, &s, POINT{5, 3}, {RECT{0, 0, 16, 12}});
    HBRUSH brush = OnePixelPattern(0, 0);
    SelectObject(dc, brush);
    // Logical (-5,-3) is the surface's top left, so the fill covers all 192 pixels, each written
    // once.
    PatBlt(dc, -5, -3, 16, 12, PATCOPY);
    EXPECT_EQ(s.writes, 16 * 12);
    // The marked pixel repeats 8 further right at (13,3) and 8 further down at (5,11). Were the
    // pattern tied to the surface instead, pixel (0,0) would be black.
    EXPECT_EQ(pixels[3 * 16 + 5], 0u);
    EXPECT_EQ(pixels[3 * 16 + 13], 0u);
    EXPECT_EQ(pixels[11 * 16 + 5], 0u);
    EXPECT_EQ(pixels[0], 0xFFFFFFu);
    // Selecting another brush releases the pattern brush, so that it can be deleted after the DC
    // is gone.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    plat::FreeSurfaceDC(dc);
    EXPECT_FALSE(plat::IsLiveDC(dc));
    DeleteObject(brush);
}

TEST(PlatGdiSurfaceDC, DrawsOnlyInsideTheClipUnion) {
    std::vector<uint32_t> pixels(6 * 4, 0xFFFFFF);
    plat::Surface s{pixels.data(), 6, 4, 0};
    // two overlapping clip rectangles: an inverting fill must still touch each pixel once
    HDC dc = plat::MakeSurfaceDC(nullptr, &s, POINT{0, 0}, {RECT{0, 0, 3, 2}, RECT{2, 1, 5, 3}});
    PatBlt(dc, 0, 0, 6, 4, DSTINVERT);
    Rows got;
    for (int y = 0; y < 4; ++y) {
        std::string row;
        for (int x = 0; x < 6; ++x)
            row += pixels[y * 6 + x] == 0 ? '#' : '.';
        got.push_back(row);
    }
    // Each rectangle has 6 pixels and they share (2,1), so the union has 11. Inverting that pixel
    // twice would bring it back to white and show as a gap in the second row.
    EXPECT_EQ(got, (Rows{"###...", "#####.", "..###.", "......"}));
    EXPECT_EQ(s.writes, 11);
    // The pixel is on the surface but outside both rectangles, and reading is clipped just as
    // drawing is.
    EXPECT_EQ(GetPixel(dc, 5, 0), CLR_INVALID);
    plat::FreeSurfaceDC(dc);
}

TEST(PlatGdiFocusRect, InvertsAlternatePixelsAndTwiceRestores) {
    Canvas cv(7, 5, RGB(10, 200, 30));
    std::vector<COLORREF> before = cv.Pixels();
    // Right and bottom are exclusive, so the border runs through columns 1 to 5 and rows 1 to 4.
    // Of its pixels those with an even x + y change, which is why row 2 has none: (1,2) and (5,2)
    // are both odd.
    RECT r{1, 1, 6, 5};
    EXPECT_TRUE(DrawFocusRect(cv.dc, &r));
    Rows got = cv.Picture();
    for (auto& row : got)
        for (char& ch : row)
            ch = ch == '?' ? '.' : ch;
    // inverted (10,200,30) is not white or black: mark the changed pixels
    Rows changed;
    std::vector<COLORREF> after = cv.Pixels();
    for (int y = 0; y < 5; ++y) {
        std::string row;
        for (int x = 0; x < 7; ++x)
            row += after[y * 7 + x] != before[y * 7 + x] ? 'x' : '.';
        changed.push_back(row);
    }
    EXPECT_EQ(changed, (Rows{".......", ".x.x.x.", ".......", ".x...x.", "..x.x.."}));
    // Each channel becomes 255 minus itself: 10, 200, 30 turn into 245, 55, 225.
    EXPECT_EQ(cv.At(1, 1), RGB(245, 55, 225));
    // The second call inverts the same pixels again, which is how a focus rectangle is taken away
    // without saving what lay under it.
    DrawFocusRect(cv.dc, &r);
    EXPECT_EQ(cv.Pixels(), before);
}

TEST(PlatGdiRectangle, PenOutlineAndBrushInterior) {
    Canvas cv(6, 5);
    HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(cv.dc, gray);
    // The default black pen draws the outline on columns and rows 1 to 4, which leaves 2 and 3 for
    // the gray brush, shown as '?'.
    Rectangle(cv.dc, 1, 1, 5, 5);
    EXPECT_EQ(cv.Picture(), (Rows{"......", ".####.", ".#??#.", ".#??#.", ".####."}));
    SelectObject(cv.dc, GetStockObject(NULL_PEN));
    Canvas cv2(6, 5);
    SelectObject(cv2.dc, GetStockObject(NULL_PEN));
    SelectObject(cv2.dc, gray);
    Rectangle(cv2.dc, 1, 1, 5, 5); // without a pen the fill is one smaller
    EXPECT_EQ(cv2.Picture(), (Rows{"......", ".???..", ".???..", ".???..", "......"}));
    // The gray brush is selected into both canvases, so each gets another brush before the
    // deletion.
    SelectObject(cv2.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(cv.dc, old);
    DeleteObject(gray);
}

TEST(PlatGdiObjects, BadHandlesGiveClearResults) {
    Canvas cv(2, 2);
    // The address of a local variable serves as a handle that is not null but was never handed
    // out, so the calls have to recognise it as unknown and fail.
    int junk = 0;
    auto* bogus = reinterpret_cast<HGDIOBJ>(&junk);
    EXPECT_FALSE(DeleteObject(bogus));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(SelectObject(cv.dc, bogus), nullptr);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(bogus), GetStockObject(BLACK_BRUSH)), nullptr);
    EXPECT_EQ(GetObjectType(bogus), 0u);
    EXPECT_FALSE(PatBlt(reinterpret_cast<HDC>(bogus), 0, 0, 1, 1, PATCOPY));
    EXPECT_FALSE(BitBlt(cv.dc, 0, 0, 1, 1, reinterpret_cast<HDC>(bogus), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(cv.dc, -1, 0), CLR_INVALID);
    // The canvas is 2 wide, so x 2 is the first column outside it.
    EXPECT_EQ(GetPixel(cv.dc, 2, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(cv.dc, 0, 5, 0), CLR_INVALID);
    EXPECT_EQ(FillRect(cv.dc, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);

    // a brush in use cannot be deleted; once deselected it can, and then it is gone
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(cv.dc, b);
    EXPECT_EQ(old, GetStockObject(WHITE_BRUSH)); // the previous brush comes back
    EXPECT_FALSE(DeleteObject(b));
    // Putting the old brush back returns b, which shows that the refused deletion left it
    // selected.
    EXPECT_EQ(SelectObject(cv.dc, old), b);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(GetObjectType(b), 0u);
    EXPECT_EQ(SelectObject(cv.dc, b), nullptr);
    EXPECT_FALSE(DeleteObject(b));

    // stock objects survive deletion
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    EXPECT_TRUE(DeleteObject(black));
    EXPECT_EQ(GetObjectType(black), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), black);

    // a bitmap is in one memory DC at a time
    HDC other = CreateCompatibleDC(cv.dc);
    EXPECT_EQ(GetObjectType(other), static_cast<DWORD>(OBJ_MEMDC));
    // The refused selection gives null, and the bitmap stays in cv.dc, as the next check shows.
    EXPECT_EQ(SelectObject(other, cv.bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(cv.bitmap)); // selected into cv.dc
    EXPECT_TRUE(DeleteDC(other));
    // A second deletion of the same handle reports failure, since the DC is no longer known.
    EXPECT_FALSE(DeleteDC(other));
    EXPECT_EQ(GetObjectType(other), 0u);
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(bogus)), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(cv.dc, -1, 4), nullptr);
    EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
}

TEST(PlatGdiObjects, StockObjectsAndTheDefaultPalette) {
    struct Case {
        int index;
        DWORD type;
    } cases[] = {{WHITE_BRUSH, OBJ_BRUSH},  {NULL_BRUSH, OBJ_BRUSH},   {BLACK_PEN, OBJ_PEN},
                 {NULL_PEN, OBJ_PEN},       {SYSTEM_FONT, OBJ_FONT},   {DEFAULT_GUI_FONT, OBJ_FONT},
                 {ANSI_VAR_FONT, OBJ_FONT}, {DEFAULT_PALETTE, OBJ_PAL}};
    for (const auto& c : cases)
        EXPECT_EQ(GetObjectType(GetStockObject(c.index)), c.type) << c.index;
    // Index 9 is a gap in the stock numbering, between NULL_PEN at 8 and OEM_FIXED_FONT at 10.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);

    auto pal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    WORD count = 0;
    // For a palette GetObjectA gives only the number of entries, a WORD, hence the result of 2
    // bytes.
    EXPECT_EQ(GetObjectA(pal, sizeof count, &count), 2);
    EXPECT_EQ(count, 20);
    PALETTEENTRY e[20];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 20, e), 20u);
    // COLORREF keeps red in the low byte, so 0x000080 is dark red and 0xF0FBFF is red FF, green
    // FB, blue F0.
    const COLORREF want[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                               0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
                               0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(RGB(e[i].peRed, e[i].peGreen, e[i].peBlue), want[i]) << i;
    // Five entries are asked for from 18 on, but only 18 and 19 exist, so the count returned is 2.
    EXPECT_EQ(GetPaletteEntries(pal, 18, 5, e), 2u);

    Canvas cv(1, 1);
    EXPECT_EQ(GetDeviceCaps(cv.dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(cv.dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(cv.dc, LOGPIXELSY), 96);
    // GDI answers -1 here for devices with more than 8 bits per pixel.
    EXPECT_EQ(GetDeviceCaps(cv.dc, NUMCOLORS), -1);
    EXPECT_EQ(GetNearestColor(cv.dc, RGB(1, 2, 3)), RGB(1, 2, 3));
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(cv.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(GetBkMode(cv.dc), OPAQUE);

    // the count of live objects leaves out stock objects and system colour brushes
    const long live = PlatLiveGdiObjects();
    GetSysColorBrush(COLOR_INFOBK);
    DeleteObject(GetStockObject(GRAY_BRUSH));
    EXPECT_EQ(PlatLiveGdiObjects(), live);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HDC dc = CreateCompatibleDC(nullptr);
    // One brush and one memory DC make the two.
    EXPECT_EQ(PlatLiveGdiObjects(), live + 2);
    DeleteObject(brush);
    DeleteDC(dc);
    EXPECT_EQ(PlatLiveGdiObjects(), live);
}

TEST(PlatGdiMonochrome, TextAndBackgroundColoursApply) {
    // a 1-bit bitmap: set bits are white; copied to colour they take the DC's background
    const BYTE bits[] = {0xA0, 0x00}; // row padded to 16 bits: 1 0 1 0
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, mono);
    Canvas dst(4, 1);
    SetTextColor(dst.dc, RGB(200, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 200));
    BitBlt(dst.dc, 0, 0, 4, 1, src, 0, 0, SRCCOPY);
    // Set bits, pixels 0 and 2, take the background blue, and clear bits, pixels 1 and 3, the text
    // red.
    EXPECT_EQ(dst.Pixels(), (std::vector<COLORREF>{RGB(0, 0, 200), RGB(200, 0, 0), RGB(0, 0, 200),
                                                   RGB(200, 0, 0)}));
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(mono);
}

} // namespace

namespace {

TEST(PlatGdiSysColorBrush, FollowsTheSchemeAndSurvivesDeletion) {
    HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), window);
    // COLOR_COUNT is one past the last valid index, so no brush exists for it.
    EXPECT_EQ(GetSysColorBrush(COLOR_COUNT), nullptr);
    EXPECT_TRUE(DeleteObject(window)); // owned by the system: stays
    Canvas cv(2, 1, RGB(1, 1, 1));
    RECT r{0, 0, 1, 1};
    FillRect(cv.dc, &r, window);
    EXPECT_EQ(cv.At(0, 0), GetSysColor(COLOR_WINDOW));
    int index = COLOR_WINDOW;
    COLORREF pink = RGB(250, 200, 210);
    ASSERT_TRUE(SetSysColors(1, &index, &pink));
    // The handle fetched before the change is used again: the brush looks up the scheme's colour
    // and keeps no copy of the old one.
    FillRect(cv.dc, &r, window);
    EXPECT_EQ(cv.At(0, 0), pink);
    // a class-brush style value (index + 1) is the system colour too
    RECT r2{1, 0, 2, 1};
    // The offset of 1 is the window class convention, which keeps colour index 0 apart from a null
    // brush.
    FillRect(cv.dc, &r2, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
    EXPECT_EQ(cv.At(1, 0), pink);
    // The scheme is shared by the process, so the pink would otherwise reach the tests that run
    // after this one.
    PlatResetSysColors();
    FillRect(cv.dc, &r, window);
    EXPECT_NE(cv.At(0, 0), pink);
    EXPECT_EQ(cv.At(0, 0), GetSysColor(COLOR_WINDOW));
}

} // namespace

namespace {

TEST(PlatGdiSurfaceDC, GeometryStateAndSurfaceFills) {
    std::vector<uint32_t> a(4 * 4, 0xFFFFFF), b(8 * 2, 0xFFFFFF);
    plat::Surface sa{a.data(), 4, 4, 0}, sb{b.data(), 8, 2, 0};
    // No such window exists; the DC only has to carry the value and give it back through DCWindow.
    auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));
    HDC dc = plat::MakeSurfaceDC(window, &sa, POINT{1, 1}, {RECT{0, 0, 4, 4}});
    EXPECT_EQ(plat::DCWindow(dc), window);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
    EXPECT_FALSE(DeleteDC(dc)); // a window's DC goes back through its window
    SetPixel(dc, 0, 0, 0);
    // Logical (0,0) lies at the origin (1,1), which is index 5 in a surface 4 wide.
    EXPECT_EQ(a[1 * 4 + 1], 0u);
    // moved to another surface, origin and clip
    plat::SetSurfaceDCGeometry(dc, &sb, POINT{4, 0}, {RECT{4, 0, 6, 2}});
    SetPixel(dc, 1, 1, 0);
    // The new origin (4,0) puts logical (1,1) at surface (5,1), index 13 in a surface 8 wide.
    EXPECT_EQ(b[1 * 8 + 5], 0u);
    // Logical (2,1) is surface (6,1), and the clip's right edge of 6 is exclusive. The refused
    // pixel is not counted as a write.
    EXPECT_EQ(SetPixel(dc, 2, 1, 0), CLR_INVALID); // outside the new clip
    EXPECT_EQ(sb.writes, 1);
    // state back to a fresh DC's
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    SelectObject(dc, brush);
    SetTextColor(dc, RGB(9, 9, 9));
    SetBkColor(dc, RGB(8, 8, 8));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
    SetBrushOrgEx(dc, 3, 3, nullptr);
    // Also deselects the brush, without which the deletion below would be refused.
    plat::ResetDCState(dc);
    EXPECT_TRUE(DeleteObject(brush)); // no longer selected
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_LEFT | TA_TOP));
    POINT org;
    GetBrushOrgEx(dc, &org);
    EXPECT_EQ(org.x, 0);
    // SelectObject returns the font that was selected before, so this reads the font the reset
    // left in the DC.
    HGDIOBJ font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(font, GetStockObject(SYSTEM_FONT));
    plat::FreeSurfaceDC(dc);
    EXPECT_FALSE(plat::IsLiveDC(dc));
    EXPECT_EQ(plat::DCWindow(dc), nullptr);
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);

    // FillSurface clips to the surface and counts what it wrote
    plat::FillSurface(&sa, RECT{2, 2, 9, 9}, RGB(0, 0, 255));
    // One write comes from the first SetPixel; the rectangle is cut to columns and rows 2 and 3,
    // which adds 4.
    EXPECT_EQ(sa.writes, 1 + 4);
    // The surface stores 0x00RRGGBB, so blue is the low byte here, although the COLORREF passed in
    // has it in the third byte.
    EXPECT_EQ(a[3 * 4 + 3], 0x0000FFu);
    EXPECT_EQ(a[1 * 4 + 2], 0xFFFFFFu);
}

} // namespace
