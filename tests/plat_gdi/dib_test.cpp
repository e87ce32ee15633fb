/*
 * Checks conversion between device bitmaps and DIB memory in both directions: GetDIBits and
 * SetDIBits on a Canvas, and CreateDIBitmapFromPacked on blocks built byte by byte. Header and
 * PackedDib build the inputs, and the expected bytes and colours are written out by hand, so row
 * order, padding, nibble order and colour tables are each pinned down. Bad depths, mismatched
 * sizes, short data and extreme dimensions must be refused with 0 or a null handle. Where a test
 * reads back into the same Info16, the colour table filled by the earlier call is the one the
 * later call uses.
 */
#include "canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// BITMAPINFO declares room for a single colour, so this gives GetDIBits space for a full 8-bit
// table behind the header. It is passed by casting its address to BITMAPINFO*.
struct Info16 {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
};

// The rest of the header and the table start as zero, which means uncompressed BI_RGB. A clrUsed
// of 0 stands for the full table of the given depth.
Info16 Header(int w, int h, int bpp, DWORD clrUsed = 0) {
    Info16 i{};
    i.h.biSize = sizeof(BITMAPINFOHEADER);
    i.h.biWidth = w;
    i.h.biHeight = h;
    i.h.biPlanes = 1;
    i.h.biBitCount = static_cast<WORD>(bpp);
    i.h.biClrUsed = clrUsed;
    return i;
}

// RGBQUAD stores blue first while a COLORREF has red in its low byte, so the fields are taken by
// name and not copied as a block.
COLORREF Quad(const RGBQUAD& q) {
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

TEST(PlatGdiDib, FourBitsRoundTripThroughGetAndSet) {
    // 5 x 2 (an odd width: the last byte of a row holds one pixel), top row then bottom row
    const COLORREF picture[2][5] = {
        {RGB(255, 0, 0), RGB(0, 0, 128), RGB(192, 192, 192), RGB(0, 0, 0), RGB(255, 255, 255)},
        {RGB(250, 5, 5), RGB(128, 128, 0), RGB(0, 255, 255), RGB(130, 126, 128), RGB(0, 128, 0)}};
    Canvas cv(5, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            SetPixel(cv.dc, x, y, picture[y][x]);
    // Asking for 18 colours at 4 bits goes past the 16 the depth can index, which lets the test
    // see what happens to the surplus entries.
    Info16 info = Header(5, 2, 4, 18);
    BYTE bits[8];
    // The filler shows that the call writes the padding too: the last byte of each row must come
    // back as 0x00, not 0xEE.
    std::memset(bits, 0xEE, sizeof bits);
    ASSERT_EQ(GetDIBits(cv.dc, cv.bitmap, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS),
              2);
    // These are COLORREF values, 0x00BBGGRR, so 0x000080 is dark red. Light grey is entry 7 and
    // dark grey entry 8.
    const COLORREF vga[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                              0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                              0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Quad(info.colours[i]), vga[i]) << i;
    EXPECT_EQ(Quad(info.colours[16]), 0u); // asked for 18: the rest are zero
    EXPECT_EQ(Quad(info.colours[17]), 0u);
    // bottom row first, high nibble = left pixel, rows padded to 4 bytes (nearest colours)
    const BYTE want[8] = {0x93, 0xE8, 0x20, 0x00, 0x94, 0x70, 0xF0, 0x00};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bits[i], want[i]) << i;

    // The fill colour is in neither the picture nor the table, so a pixel that SetDIBits missed
    // would not pass for a copied one.
    Canvas copy(5, 2, RGB(1, 2, 3));
    ASSERT_EQ(SetDIBits(copy.dc, copy.bitmap, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS),
              2);
    EXPECT_EQ(copy.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(copy.At(2, 0), RGB(192, 192, 192));
    EXPECT_EQ(copy.At(0, 1), RGB(255, 0, 0)); // (250,5,5) came back as its nearest colour
    EXPECT_EQ(copy.At(3, 1), RGB(128, 128, 128));
    EXPECT_EQ(copy.At(4, 1), RGB(0, 128, 0));
    // and again: exact VGA colours are now a fixed point
    BYTE again[8];
    GetDIBits(copy.dc, copy.bitmap, 0, 2, again, reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    EXPECT_EQ(std::memcmp(again, bits, 8), 0);
}

TEST(PlatGdiDib, TablesAndHeaderWithoutBits) {
    Canvas cv(3, 3);
    Info16 info = Header(3, 3, 8);
    BYTE untouched = 0x5A;
    // With null bits the call still fills in biSizeImage and the colour table.
    ASSERT_NE(GetDIBits(cv.dc, cv.bitmap, 0, 3, nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS),
              0);
    EXPECT_EQ(untouched, 0x5A);
    EXPECT_EQ(info.h.biSizeImage, 12u); // 3 bytes padded to 4, 3 rows
    EXPECT_EQ(Quad(info.colours[1]), RGB(128, 0, 0));
    // The 8-bit table is not the 4-bit one extended: entry 8 is a pale green here and dark grey
    // there. Colours occupy entries 0 to 19 and the rest are zero.
    EXPECT_EQ(Quad(info.colours[8]), RGB(192, 220, 192));
    EXPECT_EQ(Quad(info.colours[19]), RGB(255, 255, 255));
    for (int i = 20; i < 256; ++i)
        ASSERT_EQ(Quad(info.colours[i]), 0u) << i;

    // A bit count of 0 turns the call into a query that writes the bitmap's own size and depth
    // into the header.
    Info16 query = Header(0, 0, 0);
    GetDIBits(cv.dc, cv.bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&query),
              DIB_RGB_COLORS);
    EXPECT_EQ(query.h.biWidth, 3);
    EXPECT_EQ(query.h.biHeight, 3);
    EXPECT_EQ(query.h.biBitCount, 32);

    Info16 bad = Header(3, 3, 7);
    BYTE bits[64];
    EXPECT_EQ(GetDIBits(cv.dc, cv.bitmap, 0, 3, bits, reinterpret_cast<BITMAPINFO*>(&bad),
                        DIB_RGB_COLORS),
              0);
    EXPECT_EQ(
        GetDIBits(cv.dc, nullptr, 0, 3, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
        0);
    // The header's width of 4 differs from the bitmap's 3, and SetDIBits must refuse this and not
    // crop.
    Info16 wrongSize = Header(4, 3, 8);
    EXPECT_EQ(SetDIBits(cv.dc, cv.bitmap, 0, 3, bits, reinterpret_cast<BITMAPINFO*>(&wrongSize),
                        DIB_RGB_COLORS),
              0);
}

TEST(PlatGdiDib, TwentyFourAndOneBitRows) {
    Canvas cv(2, 2);
    SetPixel(cv.dc, 0, 0, RGB(10, 20, 30));
    SetPixel(cv.dc, 1, 1, RGB(0, 0, 0));
    Info16 info = Header(2, 2, 24);
    BYTE bits[16];
    ASSERT_EQ(GetDIBits(cv.dc, cv.bitmap, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS),
              2);
    // bottom row: white, black; top row: (10,20,30) as blue, green, red; then white
    const BYTE want[16] = {255, 255, 255, 0, 0, 0, 0, 0, 30, 20, 10, 255, 255, 255, 0, 0};
    for (int i = 0; i < 16; ++i) {
        // Two 24-bit pixels take 6 bytes of an 8-byte row, and the two padding bytes are left
        // unchecked.
        if (i % 8 < 6) {
            EXPECT_EQ(bits[i], want[i]) << i;
        }
    }
    Info16 mono = Header(2, 2, 1);
    BYTE m[8] = {};
    GetDIBits(cv.dc, cv.bitmap, 0, 2, m, reinterpret_cast<BITMAPINFO*>(&mono), DIB_RGB_COLORS);
    // The high bit is the left pixel and a set bit is white, so white then black is binary 10, or
    // 0x80. Each row takes 4 bytes, which puts the top row at m[4].
    EXPECT_EQ(m[0], 0x80); // bottom row: white, black
    EXPECT_EQ(m[4], 0x40); // top row: dark (nearest black), white
}

// Lays out header, colour table and rows with no gaps. A core header has no colour count, so its
// table has 1 << bpp entries and the colours argument is ignored.
std::vector<BYTE> PackedDib(bool core, int bpp, int w, int h, int colours,
                            const std::vector<BYTE>& rows) {
    std::vector<BYTE> d;
    // resize and copy: GCC 12 at -O3 takes an insert at the end for an overflowing move
    auto put = [&](const void* p, size_t n) {
        size_t at = d.size();
        d.resize(at + n);
        std::memcpy(d.data() + at, p, n);
    };
    if (core) {
        BITMAPCOREHEADER c{sizeof c, static_cast<WORD>(w), static_cast<WORD>(h), 1,
                           static_cast<WORD>(bpp)};
        put(&c, sizeof c);
        for (int i = 0; i < (1 << bpp); ++i) {
            // The casts keep the low byte: index 200 gives red 200, green 400 - 256 = 144 and blue
            // 600 - 512 = 88, as the last case expects.
            RGBTRIPLE t{static_cast<BYTE>(i * 3), static_cast<BYTE>(i * 2), static_cast<BYTE>(i)};
            put(&t, sizeof t);
        }
    } else {
        Info16 i = Header(w, h, bpp, static_cast<DWORD>(colours));
        put(&i.h, sizeof i.h);
        for (int k = 0; k < colours; ++k) {
            RGBQUAD q{static_cast<BYTE>(k * 3), static_cast<BYTE>(k * 2), static_cast<BYTE>(k), 0};
            put(&q, sizeof q);
        }
    }
    put(rows.data(), rows.size());
    return d;
}

TEST(PlatGdiDib, PackedDibsOfBothHeaderKinds) {
    struct Case {
        bool core;
        int bpp, w, h, colours;
        std::vector<BYTE> rows;
        COLORREF topLeft, bottomRight; // colour index i is RGB(i, 2i, 3i)
    } cases[] = {
        {false, 8, 2, 2, 4, {1, 2, 0, 0, 3, 0, 0, 0}, RGB(3, 6, 9), RGB(2, 4, 6)},
        {false, 4, 3, 1, 16, {0x5A, 0xB0, 0, 0}, RGB(5, 10, 15), RGB(11, 22, 33)},
        {true, 4, 2, 2, 16, {0x12, 0, 0, 0, 0x34, 0, 0, 0}, RGB(3, 6, 9), RGB(2, 4, 6)},
        {true, 8, 1, 1, 256, {200, 0, 0, 0}, RGB(200, 144, 88), RGB(200, 144, 88)},
    };
    // Rows are stored bottom first. In the first case the second group of four bytes is the top
    // row, so the top left pixel is index 3, RGB(3, 6, 9).
    for (const auto& c : cases) {
        auto dib = PackedDib(c.core, c.bpp, c.w, c.h, c.colours, c.rows);
        HBITMAP bmp = CreateDIBitmapFromPacked(dib.data(), dib.size());
        ASSERT_NE(bmp, nullptr) << c.core << " " << c.bpp;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        EXPECT_EQ(GetPixel(dc, 0, 0), c.topLeft) << c.core << " " << c.bpp;
        EXPECT_EQ(GetPixel(dc, c.w - 1, c.h - 1), c.bottomRight) << c.core << " " << c.bpp;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
        // every truncation of the data is refused, never read past
        for (size_t n = 0; n < dib.size(); ++n) {
            std::vector<BYTE> cut(dib.begin(), dib.begin() + static_cast<long>(n));
            ASSERT_EQ(CreateDIBitmapFromPacked(cut.data(), cut.size()), nullptr) << n;
        }
    }
    // Seventeen colours are more than 4 bits can index.
    auto tooManyColours = PackedDib(false, 4, 1, 1, 17, {0, 0, 0, 0});
    EXPECT_EQ(CreateDIBitmapFromPacked(tooManyColours.data(), tooManyColours.size()), nullptr);
    EXPECT_EQ(CreateDIBitmapFromPacked(nullptr, 100), nullptr);
}

// Dimensions at the edges of int and of the pixel cap (2^26): refused, or a bitmap whose row size
// GetObjectA states without overflowing (2^26 pixels of 32 bits are 2^31 bits).
TEST(PlatGdiDib, PackedDibsAtTheLimitsOfTheirDimensions) {
    struct Case {
        int w, h;
        bool made;
    } cases[] = {
        {1, INT_MIN, false}, {1, INT_MIN + 1, false}, // 2^31 - 1 rows, top-down
        {INT_MIN, 1, false}, {65536, 65536, false},   {(1 << 26) + 1, 1, false},
        {1 << 26, 1, true},  {1 << 26, -1, true},
    };
    // INT_MIN has no positive counterpart in an int, and 65536 x 65536 is 2^32, which would wrap
    // to 0 in 32 bits. A height of -1 means one top-down row, so bmHeight reads 1 for both bitmaps
    // that are made.
    for (const Case& c : cases) {
        // one bit a pixel, a row of data for what is made, a few bytes for what is refused
        size_t rowBytes = c.made ? (size_t{1} << 26) / 8 : 4;
        auto dib = PackedDib(false, 1, c.w, c.h, 2, std::vector<BYTE>(rowBytes, 0xFF));
        HBITMAP bmp = CreateDIBitmapFromPacked(dib.data(), dib.size());
        ASSERT_EQ(bmp != nullptr, c.made) << c.w << " x " << c.h;
        if (!bmp) continue;
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, c.w);
        EXPECT_EQ(bm.bmHeight, 1);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        // 2^26 pixels of 4 bytes are 2^28 bytes, which fits an int although the count in bits does
        // not.
        EXPECT_EQ(bm.bmWidthBytes, 1 << 28);
        DeleteObject(bmp);
    }
}

} // namespace
