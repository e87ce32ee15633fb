// TrueType text in 932 and 65001 against FreeType's own rendering of the same characters: what
// DejaVu Sans lacks comes from the CJK face fontconfig offers. The font set is fixed here, so
// that the face each character must come from is known.
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kZenHei[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// Runs before main, so before the platform first asks fontconfig.
const bool kFontSet = [] {
    // The process id keeps the configuration and font cache of runs side by side apart.
    std::string dir = "/tmp/ves-fallback-" + std::to_string(getpid());
    std::string conf = dir + ".conf";
    if (FILE* f = std::fopen(conf.c_str(), "w")) {
        // Only the two font directories are listed, and the Sharp and Mono families are rejected,
        // so that the plain Zen Hei face is the one left to supply CJK characters.
        std::fprintf(f,
                     "<?xml version=\"1.0\"?><fontconfig>"
                     "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                     "<dir>/usr/share/fonts/truetype/wqy</dir><cachedir>%s</cachedir>"
                     "<selectfont><rejectfont>"
                     "<pattern><patelt name=\"family\"><string>WenQuanYi Zen Hei "
                     "Sharp</string></patelt></pattern>"
                     "<pattern><patelt name=\"family\"><string>WenQuanYi Zen Hei "
                     "Mono</string></patelt></pattern>"
                     "</rejectfont></selectfont></fontconfig>\n",
                     dir.c_str());
        std::fclose(f);
    }
    // The 1 replaces any value inherited from the environment.
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    return true;
}();

struct Reference {
    FT_Library lib = nullptr;
    FT_Face dejavu = nullptr, zenhei = nullptr;
    Reference() {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, kDejaVu, 0, &dejavu);
        for (long i = 0; i < 3; ++i) { // the collection's plain face, by its name
            FT_Face f = nullptr;
            if (FT_New_Face(lib, kZenHei, i, &f) != 0) break;
            // The matching face stays open for the destructor to release; the others are closed at
            // once. The loop ends early if the collection has fewer faces.
            if (std::string(f->family_name) == "WenQuanYi Zen Hei" && !zenhei) {
                zenhei = f;
                continue;
            }
            FT_Done_Face(f);
        }
        // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel, so this is a 13 pixel
        // em, the same as the height of -13 given to CreateFontA.
        for (FT_Face f : {dejavu, zenhei})
            if (f) FT_Set_Char_Size(f, 0, 13 * 64, 72, 72);
    }
    ~Reference() {
        // Faces go before the library, since FT_Done_FreeType destroys the faces it still owns and
        // their pointers would then dangle.
        if (dejavu) FT_Done_Face(dejavu);
        if (zenhei) FT_Done_Face(zenhei);
        FT_Done_FreeType(lib);
    }
    // Black on white at integer pen positions from x = 0, the baseline at ascent.
    std::vector<COLORREF> Draw(const std::u32string& text, int width, int height, int ascent) {
        std::vector<COLORREF> px(static_cast<size_t>(width) * height, RGB(255, 255, 255));
        int pen = 0;
        for (char32_t cp : text) {
            // Glyph index 0 means the face lacks the character. The choice is made per character,
            // so one string can mix both faces.
            FT_Face f = FT_Get_Char_Index(dejavu, cp) ? dejavu : zenhei;
            // A glyph that cannot be loaded or rendered is skipped without moving the pen.
            if (FT_Load_Char(f, cp, FT_LOAD_DEFAULT) ||
                FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL))
                continue;
            const FT_Bitmap& b = f->glyph->bitmap;
            for (unsigned y = 0; y < b.rows; ++y)
                for (unsigned x = 0; x < b.width; ++x) {
                    int a = b.buffer[y * b.pitch + x];
                    int X = pen + f->glyph->bitmap_left + (int)x,
                        Y = ascent - f->glyph->bitmap_top + (int)y;
                    // Uncovered pixels keep what is there, and parts of a glyph outside the canvas
                    // are cut off, as with a negative bitmap_left at pen 0.
                    if (!a || X < 0 || Y < 0 || X >= width || Y >= height) continue;
                    // Blends black over white by coverage, rounding to nearest: a of 255 gives 0
                    // and a of 128 gives 127.
                    BYTE v = static_cast<BYTE>((255 * (255 - a) + 127) / 255);
                    px[static_cast<size_t>(Y) * width + X] = RGB(v, v, v);
                }
            // The advance is in 64ths of a pixel, and adding 32 rounds it: 480, or 7.5 pixels,
            // becomes 8.
            pen += static_cast<int>((f->glyph->advance.x + 32) >> 6);
        }
        return px;
    }
};

TEST(PlatGdiFallbackFaces, NamesInEveryScriptDrawAsTheFacesDrawThem) {
    ASSERT_TRUE(kFontSet);
    Reference ref;
    ASSERT_TRUE(ref.dejavu && ref.zenhei) << "fonts-dejavu-core and fonts-wqy-zenhei";
    // bytes is what TextOutA gets in the case's code page; text holds the same characters as code
    // points for the reference drawing.
    struct Case {
        UINT codePage;
        const char* bytes;
        std::u32string text;
    } cases[] = {
        {65001, "\xC5\x81ukasz", U"\u0141ukasz"},
        {65001, "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7", U"\u0395\u03BB\u03AD\u03BD\u03B7"},
        {65001, "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",
         U"\u0414\u043C\u0438\u0442\u0440\u0438\u0439"},
        {65001, "\xE5\x96\xB6\xE6\xA5\xAD\xE9\x83\xA8", U"\u55B6\u696D\u90E8"},
        {65001, "Zo\xC3\xAB", U"Zo\u00EB"},
        {65001, "Sales \xE5\x96\xB6", U"Sales \u55B6"},           // one line from two faces
        {932, "\x89\x63\x8B\xC6\x95\x94", U"\u55B6\u696D\u90E8"}, // RFC 2849 example 4's OU
        {1252, "Z\xFCrich", U"Z\u00FCrich"},
    };
    // A negative height asks for the em size and not the cell height. One font serves every code
    // page in the table.
    HFONT font =
        CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    for (const auto& c : cases) {
        // Set before measuring and drawing, because it decides how TextOutA splits the bytes into
        // characters.
        PlatSetCodePage(c.codePage);
        Canvas cv(120, 20);
        HGDIOBJ old = SelectObject(cv.dc, font);
        SetBkMode(cv.dc, TRANSPARENT);
        SetTextColor(cv.dc, RGB(0, 0, 0));
        TEXTMETRICA tm{};
        GetTextMetricsA(cv.dc, &tm);
        TextOutA(cv.dc, 0, 0, c.bytes, lstrlenA(c.bytes));
        // Canvas restores only its bitmap, so the font is taken out here, before the DC goes and
        // the font is deleted after the loop.
        SelectObject(cv.dc, old);
        // TextOutA places the top of the cell at y = 0, so the baseline lies at tmAscent. The
        // comparison is exact, with no tolerance for differences in shade or position.
        EXPECT_EQ(cv.Pixels(), ref.Draw(c.text, cv.width, cv.height, tm.tmAscent))
            << c.codePage << " " << c.bytes;
    }
    PlatSetCodePage(1252);
    DeleteObject(font);
}

} // namespace
