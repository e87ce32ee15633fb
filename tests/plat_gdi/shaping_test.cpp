// Lines in right-to-left and complex scripts at a TrueType face and at the built-in font,
// compared pixel for pixel with committed pictures (VES_UPDATE_GOLDEN=1 rewrites them). The
// font set is a folder of its own with the files the pictures were made with, so that no other
// installed face can stand in.
#include "canvas.h"
#include "support/golden.h"
#include "support/pinned_fonts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs before main, so before the platform first asks fontconfig.
const bool kFontSet =
    pinned_fonts::Pin({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                       "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
                       "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
                       "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"});

golden::Image FromCanvas(const Canvas& cv) {
    golden::Image image{cv.width, cv.height, {}};
    for (COLORREF c : cv.Pixels())
        image.pixels.push_back(static_cast<uint32_t>(GetRValue(c)) << 16 |
                               static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c));
    return image;
}

struct Line {
    const char* name;
    const char* text; // UTF-8
};

// Hebrew, Arabic, Latin beside Hebrew in either paragraph direction, Devanagari, Thai, emoji with
// a skin tone and a flag, and a letter with a combining accent.
const Line kLines[] = {
    {"hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"},
    {"arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7"
               "\xD9\x84\xD9\x85"},
    {"latin_hebrew", "Sales \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2024"},
    {"hebrew_latin", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D Sales"},
    {"devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
                   "\xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE"},
    {"thai", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"},
    {"emoji", "ok \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
    {"combining", "Jose\xCC\x81 Zoe\xCC\x88"},
};

class PlatGdiShaping : public ::testing::Test {
  protected:
    HFONT font = nullptr;
    void SetUp() override {
        ASSERT_TRUE(kFontSet) << "fonts-dejavu-core, fonts-noto-core and fonts-noto-color-emoji";
        PlatSetCodePage(CP_UTF8);
        font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           "DejaVu Sans");
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        DeleteObject(font);
        PlatSetCodePage(1252);
    }
    // The line at the face (top) and at the built-in font (below), black on white.
    golden::Image Draw(const char* text, SIZE* trueTypeExtent) {
        Canvas cv(160, 40);
        SetBkMode(cv.dc, TRANSPARENT);
        SetTextColor(cv.dc, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(cv.dc, font);
        TextOutA(cv.dc, 2, 2, text, lstrlenA(text));
        GetTextExtentPoint32A(cv.dc, text, lstrlenA(text), trueTypeExtent);
        SelectObject(cv.dc, old);
        TextOutA(cv.dc, 2, 22, text, lstrlenA(text));
        return FromCanvas(cv);
    }
};

TEST_F(PlatGdiShaping, LinesDrawAsThePicturesShow) {
    for (const Line& line : kLines) {
        SIZE extent{};
        golden::Image image = Draw(line.text, &extent);
        golden::Compare(image, "tests/plat_gdi/golden", "shaping_" + std::string(line.name));
        // what the face drew lies within the width it measures, and reaches its end
        int right = -1;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.pixels[static_cast<size_t>(y) * image.width + x] != 0xFFFFFF)
                    right = std::max(right, x);
        EXPECT_LE(right, 2 + extent.cx + 1) << line.name;
        EXPECT_GE(right, 2 + extent.cx - 4) << line.name;
    }
}

} // namespace
