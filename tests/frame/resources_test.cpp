// The library's own resources: every bitmap with its size and depth, found through the instance
// handle, and the pixels that the controls rely on.
#include "tests/support/library.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class Resources : public ves_test::LibraryTest {};

// One row per bitmap with the values expected of it; the corner also serves as the colour that a
// blank picture would consist of.
struct BitmapCase {
    UINT id;
    int width, height, bits;
    COLORREF corner; // top-left pixel: the background
};

const BitmapCase kBitmaps[] = {
    {1, 18, 17, 8, RGB(255, 255, 255)},  {16, 16, 16, 8, RGB(255, 255, 255)},
    {2, 18, 17, 8, RGB(255, 255, 255)},  {3, 18, 17, 8, RGB(255, 255, 255)},
    {4, 18, 17, 8, RGB(255, 255, 255)},  {5, 18, 17, 8, RGB(255, 255, 255)},
    {6, 16, 16, 8, RGB(128, 0, 128)},    {7, 16, 16, 8, RGB(255, 255, 255)},
    {8, 16, 16, 8, RGB(255, 255, 255)},  {9, 16, 16, 8, RGB(255, 255, 255)},
    {10, 16, 16, 8, RGB(255, 255, 255)}, {11, 16, 16, 8, RGB(255, 255, 255)},
    {12, 17, 16, 8, RGB(255, 255, 255)}, {101, 8, 8, 4, RGB(128, 128, 128)},
    {102, 9, 9, 4, RGB(128, 128, 128)},  {103, 9, 9, 4, RGB(128, 128, 128)},
};

// Asks the module for its resource table through the exported PlatModuleResources and searches it
// in order. Null means either that the module exports no such function or that no entry has both
// the type and the id.
const PlatResource* FindResource(HMODULE module, UINT type, UINT id) {
    auto proc = reinterpret_cast<PlatResourcesProc>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(module, "PlatModuleResources")));
    if (!proc) return nullptr;
    size_t count = 0;
    const PlatResource* table = proc(&count);
    for (size_t i = 0; i < count; ++i)
        if (table[i].type == type && table[i].id == id) return &table[i];
    return nullptr;
}

// Reads a loaded bitmap's pixels through a memory device context.
class Pixels {
  public:
    // Takes over the bitmap: the destructor deletes it, so the caller must not.
    explicit Pixels(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)), bitmap_(bitmap) {
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Pixels() {
        // The old bitmap goes back first, because a bitmap still selected into a DC cannot be
        // deleted.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    COLORREF operator()(int x, int y) const { return GetPixel(dc_, x, y); }

  private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

TEST_F(Resources, EveryBitmapIsAPackedDibOfItsSizeAndDepth) {
    for (const BitmapCase& c : kBitmaps) {
        SCOPED_TRACE(c.id);
        const PlatResource* r = FindResource(library_, PLAT_RES_BITMAP, c.id);
        ASSERT_NE(r, nullptr);
        BITMAPINFOHEADER h;
        // Guards the copy below, which reads a full header from the resource.
        ASSERT_GE(r->size, sizeof h);
        std::memcpy(&h, r->data, sizeof h);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
        // A biClrUsed of 0 stands for the full palette of the depth: 256 entries at 8 bits, 16 at
        // 4 bits.
        uint32_t colours = h.biClrUsed ? h.biClrUsed : 1u << c.bits;
        // Rows are padded to 32 bits: 18 pixels at 8 bits are 144 bits, rounded up to 5 words or
        // 20 bytes; 9 pixels at 4 bits are 36 bits and take 8 bytes. An 18x17 bitmap with 256
        // colours is thus 40 + 1024 + 340 = 1404 bytes.
        size_t stride = ((c.width * c.bits + 31) / 32) * 4;
        EXPECT_EQ(r->size, 40 + colours * 4 + stride * c.height);

        HBITMAP bitmap = LoadBitmapA(library_, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(bitmap, nullptr);
        BITMAP bm{};
        ASSERT_TRUE(GetObjectA(bitmap, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        Pixels px(bitmap);
        EXPECT_EQ(px(0, 0), c.corner);
    }
}

TEST_F(Resources, DotPatternIsACheckerboardWithWhiteBottomLeft) {
    Pixels px(LoadBitmapA(library_, MAKEINTRESOURCEA(101)));
    // White falls where x + 7 - y is even: (0,7), the bottom left, gives 0, while the top left
    // gives 7 and is gray, which agrees with the corner in the table.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(px(x, y), (x + 7 - y) % 2 == 0 ? RGB(255, 255, 255) : RGB(128, 128, 128))
                << x << "," << y;
}

TEST_F(Resources, ButtonBoxesHaveAGrayFrameABlackSignAndAWhiteInside) {
    for (UINT id : {102u, 103u}) {
        SCOPED_TRACE(id);
        const bool plus = id == 103;
        Pixels px(LoadBitmapA(library_, MAKEINTRESOURCEA(id)));
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                // The frame is tested before the sign, and the sign spans 2 to 6 only, so a white
                // pixel stays between them at 1 and 7. Id 103 adds the upright bar in column 4 to
                // the bar that both share in row 4.
                COLORREF want = RGB(255, 255, 255);
                if (x == 0 || y == 0 || x == 8 || y == 8)
                    want = RGB(128, 128, 128);
                else if ((y == 4 && x >= 2 && x <= 6) || (plus && x == 4 && y >= 2 && y <= 6))
                    want = RGB(0, 0, 0);
                EXPECT_EQ(px(x, y), want) << x << "," << y;
            }
        }
    }
}

// Every bitmap as the library loads it, scaled up to a PNG in the build tree to be looked at
// (tests/frame/pictures/bitmapN.png).
TEST_F(Resources, EveryBitmapIsWrittenScaledUpAsAPicture) {
    const char* binary = std::getenv("VES_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const std::filesystem::path dir = std::filesystem::path(binary) / "tests/frame/pictures";
    std::filesystem::create_directories(dir);
    constexpr int kScale = 12;
    for (const BitmapCase& c : kBitmaps) {
        SCOPED_TRACE(c.id);
        HBITMAP bitmap = LoadBitmapA(library_, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(bitmap, nullptr);
        Pixels px(bitmap);
        // Each bitmap pixel becomes a 12x12 block, so an 18x17 bitmap gives a picture of 216x204;
        // dividing by kScale below finds the source pixel again.
        const int w = c.width * kScale, h = c.height * kScale;
        std::vector<uint32_t> image(static_cast<size_t>(w) * h);
        bool oneColour = true;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                COLORREF colour = px(x / kScale, y / kScale);
                oneColour = oneColour && colour == c.corner;
                // COLORREF is 0x00BBGGRR, the buffer 0x00RRGGBB
                image[static_cast<size_t>(y) * w + x] =
                    (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
            }
        }
        EXPECT_FALSE(oneColour); // a picture, not an empty background
        const std::filesystem::path file = dir / ("bitmap" + std::to_string(c.id) + ".png");
        // A picture left by an earlier run would let the size check pass even if nothing were
        // written now.
        std::filesystem::remove(file);
        ASSERT_TRUE(PlatWritePngBuffer(image.data(), w, h, file.c_str()));
        EXPECT_GT(std::filesystem::file_size(file), 0u);
    }
}

TEST_F(Resources, UnknownIdsAndOtherModulesHaveNoBitmap) {
    // Neither 13 nor 104 is in the table, though each directly follows an id that is.
    EXPECT_EQ(LoadBitmapA(library_, MAKEINTRESOURCEA(13)), nullptr);
    EXPECT_EQ(LoadBitmapA(library_, MAKEINTRESOURCEA(104)), nullptr);
    HMODULE platform = GetModuleHandleA("PLATFORM.DLL");
    ASSERT_NE(platform, nullptr);
    // Id 1 exists in the library, so a null here shows that the lookup keeps to the module it is
    // given.
    EXPECT_EQ(LoadBitmapA(platform, MAKEINTRESOURCEA(1)), nullptr);
}

} // namespace
