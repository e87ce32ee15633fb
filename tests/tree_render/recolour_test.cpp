// Key-colour replacement and the packed device-independent bitmap it works on.
#include "tree_fixture.h"

#include <cstring>

using namespace render_test;

namespace {

// Checks the helpers that size a bitmap's colour table, pack a bitmap into a global memory block,
// and replace one colour of a bitmap in place. The sizing tests feed tables of headers and depths
// to the helpers and compare counts and byte sizes worked out by hand. The recolouring tests read
// single pixels back, since RecolourBitmap is given only the new colour and takes the old one from
// the bottom-left pixel. The tests own the bitmaps and blocks they obtain and free them at the
// end.
class TreeRenderRecolour : public TreeFixture {};

TEST_F(TreeRenderRecolour, ColourTableSizesOfShortAndLongHeaders) {
    struct Case {
        bool shortForm;
        int bits;
        uint32_t used;
        uint32_t count;
        uint32_t bytes;
    };
    // Short headers have 3-byte table entries and long ones 4-byte entries: 16 colours take 48 or
    // 64 bytes. A nonzero used count replaces the full 2^bits, so 8 bits with 20 used gives 20
    // entries and 80 bytes. At 24 bits there is no table.
    const Case cases[] = {
        {true, 1, 0, 2, 6},       {true, 4, 0, 16, 48},  {true, 8, 0, 256, 768},
        {true, 24, 0, 0, 0},      {false, 4, 0, 16, 64}, {false, 8, 20, 20, 80},
        {false, 8, 0, 256, 1024}, {false, 24, 0, 0, 0},  {false, 4, 3, 3, 12},
    };
    for (const Case& c : cases) {
        // Sized and aligned for the long header, so either form can be read through the same
        // pointer; the leading size field, 12 or 40, tells them apart.
        alignas(BITMAPINFOHEADER) unsigned char raw[sizeof(BITMAPINFOHEADER)] = {};
        if (c.shortForm) {
            BITMAPCOREHEADER core{12, 4, 4, 1, (WORD)c.bits};
            std::memcpy(raw, &core, sizeof core);
        } else {
            BITMAPINFOHEADER h{};
            h.biSize = 40;
            h.biBitCount = (WORD)c.bits;
            h.biClrUsed = c.used;
            std::memcpy(raw, &h, sizeof h);
        }
        auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(raw);
        EXPECT_EQ(ColorCount(header), c.count) << c.shortForm << " " << c.bits;
        EXPECT_EQ(ColorTableSize(header), c.bytes) << c.shortForm << " " << c.bits;
    }
}

TEST_F(TreeRenderRecolour, PackedDibHeaderFollowsTheBitmapAndThePalette) {
    HBITMAP bitmap = SolidBitmap(10, 3, kWhite);
    // With no output buffer the call returns the number of entries in the palette.
    const UINT entries =
        GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 0, nullptr);
    ASSERT_GT(entries, 0u);
    struct Case {
        int bits;
        int expectedBits;
        DWORD image;
    };
    const int chosen = entries > 16 ? 8 : 4;
    // Rows are padded to 32 bits: 10 pixels at 4 bits are 40 bits, padded to 8 bytes, times 3 rows
    // is 24; at 8 bits, 80 bits become 12 bytes, giving 36. Depth 0 lets the palette size choose.
    const Case cases[] = {{4, 4, 24}, {8, 8, 36}, {0, chosen, chosen == 8 ? 36u : 24u}};
    for (const Case& c : cases) {
        HGLOBAL block = MakePackedDib(bitmap, c.bits, nullptr);
        ASSERT_NE(block, nullptr);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, 10);
        EXPECT_EQ(h->biHeight, 3);
        EXPECT_EQ(h->biPlanes, 1);
        EXPECT_EQ(h->biBitCount, c.expectedBits);
        EXPECT_EQ(h->biSizeImage, c.image);
        EXPECT_EQ(h->biClrUsed, entries);
        // At least, not exactly, because a global block may be larger than the size requested.
        EXPECT_GE(GlobalSize(block), 40 + ColorTableSize(h) + c.image);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    EXPECT_EQ(MakePackedDib(nullptr, 4, nullptr), nullptr);
    DeleteObject(bitmap);
}

// The widest bitmap the platform makes (2^26 pixels, from a crafted one-bit DIB): width x bits
// is 2^31 at 32 bits, which the image size must hold without overflowing; depths that no DIB has
// are refused.
TEST_F(TreeRenderRecolour, PackedDibSizeOfTheWidestBitmap) {
    const int width = 1 << 26;
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } head{};
    head.h.biSize = 40;
    head.h.biWidth = width;
    head.h.biHeight = 1;
    head.h.biPlanes = 1;
    head.h.biBitCount = 1;
    // One row of 2^26 one-bit pixels is 2^23 bytes, already a multiple of four, so no padding is
    // added.
    std::vector<BYTE> dib(sizeof head + width / 8);
    std::memcpy(dib.data(), &head, sizeof head);
    HBITMAP bitmap = CreateDIBitmapFromPacked(dib.data(), dib.size());
    ASSERT_NE(bitmap, nullptr);
    struct Case {
        int bits;
        uint64_t image; // 0: refused
    };
    // One row, so the size is width x bits / 8: at 32 bits 2^26 x 4 = 2^28 bytes.
    const Case cases[] = {{32, uint64_t{1} << 28},
                          {24, uint64_t{3} << 26},
                          {4, uint64_t{1} << 25},
                          {1, uint64_t{1} << 23},
                          {33, 0},
                          {-32, 0}};
    for (const Case& c : cases) {
        HGLOBAL block = MakePackedDib(bitmap, c.bits, nullptr);
        ASSERT_EQ(block != nullptr, c.image != 0) << c.bits;
        if (!block) continue;
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
        EXPECT_EQ(h->biWidth, width);
        EXPECT_EQ(h->biSizeImage, c.image) << c.bits;
        EXPECT_GE(GlobalSize(block), 40 + ColorTableSize(h) + c.image);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    DeleteObject(bitmap);
}

// A 4 x 2 bitmap of 4 bits per pixel: bottom row red, blue, red, white; top row black, red,
// white, gray.
HBITMAP KeyedBitmap() {
    // Header, table and pixels lie back to back, as a packed bitmap requires. The caller deletes
    // the returned bitmap.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[16];
        BYTE pixels[8];
    } dib{};
    dib.h.biSize = 40;
    dib.h.biWidth = 4;
    dib.h.biHeight = 2;
    dib.h.biPlanes = 1;
    dib.h.biBitCount = 4;
    dib.h.biClrUsed = 16;
    // RGBQUAD stores blue, green, red, the reverse of RGB().
    dib.colours[1] = RGBQUAD{0, 0, 255, 0};     // red
    dib.colours[2] = RGBQUAD{255, 0, 0, 0};     // blue
    dib.colours[3] = RGBQUAD{255, 255, 255, 0}; // white
    dib.colours[4] = RGBQUAD{128, 128, 128, 0}; // gray
    // rows bottom-up, high nibble first
    dib.pixels[0] = 0x12;
    dib.pixels[1] = 0x13;
    // Four pixels fill only 2 bytes, but rows are padded to 4, so the top row starts at byte 4.
    dib.pixels[4] = 0x01;
    dib.pixels[5] = 0x34;
    return CreateDIBitmapFromPacked(&dib, sizeof dib);
}

TEST_F(TreeRenderRecolour, TheBottomLeftColourIsReplacedEverywhere) {
    HBITMAP bitmap = KeyedBitmap();
    ASSERT_NE(bitmap, nullptr);
    // Pixel rows count from the top here, so y = 1 is the bottom row.
    ASSERT_EQ(BitmapPixel(bitmap, 0, 1), RGB(255, 0, 0));
    const COLORREF key = RGB(12, 200, 56);
    RecolourBitmap(bitmap, key);
    const COLORREF expected[2][4] = {
        {kBlack, key, kWhite, RGB(128, 128, 128)},
        {key, RGB(0, 0, 255), key, kWhite},
    };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(BitmapPixel(bitmap, x, y), expected[y][x]) << x << "," << y;
    DeleteObject(bitmap);
}

TEST_F(TreeRenderRecolour, WithoutMemoryTheBitmapStaysAsItWas) {
    HBITMAP bitmap = KeyedBitmap();
    // Set only after the bitmap exists, so that the failure falls within RecolourBitmap, and
    // cleared before the pixel is read.
    PlatFailAllocation(1, TRUE);
    RecolourBitmap(bitmap, RGB(0, 255, 0));
    PlatFailAllocation(0, FALSE);
    EXPECT_EQ(BitmapPixel(bitmap, 0, 1), RGB(255, 0, 0));
    DeleteObject(bitmap);
}

TEST_F(TreeRenderRecolour, DotPatternWhiteBecomesTheWindowColour) {
    HBITMAP dots = LoadBitmapA(g_library.moduleInstance, MAKEINTRESOURCEA(IDB_DOTPATTERN));
    ASSERT_NE(dots, nullptr);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(dots, sizeof bm, &bm));
    ASSERT_EQ(bm.bmWidth, 8);
    ASSERT_EQ(bm.bmHeight, 8);
    // The replaced colour comes from this corner, so it must be white for the white dots to
    // change.
    ASSERT_EQ(BitmapPixel(dots, 0, 7), kWhite);
    const COLORREF cream = RGB(255, 250, 200);
    RecolourBitmap(dots, cream);
    // The corner (0,7) has an odd sum, so the white squares are the odd ones; the gray ones must
    // stay.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(BitmapPixel(dots, x, y), ((x + y) % 2 == 1) ? cream : RGB(128, 128, 128))
                << x << "," << y;
    DeleteObject(dots);
}

} // namespace
