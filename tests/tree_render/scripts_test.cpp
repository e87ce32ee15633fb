// Right-to-left and joined lines in a tree with a TrueType font: the focus frame drawn around
// the shaped text, and clicks on its last character and beside its end, at a fixed font set.
#include "support/golden.h"
#include "support/pinned_fonts.h"
#include "tree/input/input.h"
#include "tree_fixture.h"

using namespace render_test;

namespace {

// Runs before main, so before the platform first asks fontconfig.
const bool kFontSet = pinned_fonts::Pin({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});

const char kArabic[] = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8"
                       "\xB9\xD8\xA7\xD9\x84\xD9\x85"; // marhaban bil-alam
const char kHebrew[] = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
const char kMixed[] = "Sales \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2024";

class TreeRenderScripts : public TreeFixture {
  protected:
    HFONT font = nullptr;
    void SetUp() override {
        ASSERT_TRUE(kFontSet) << "fonts-dejavu-core";
        PlatSetCodePage(CP_UTF8);
        TreeFixture::SetUp();
        MakeTree(200, 90);
        SetTextGap(tree, 4);
        SetTextEndGap(tree, 4);
        font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           "DejaVu Sans");
        SendMessageA(tree, WM_SETFONT, (WPARAM)font, 0);
        for (const char* text : {"Sales", kArabic, kHebrew, kMixed})
            Add({-1, text});
        Show();
    }
    void TearDown() override {
        TreeFixture::TearDown();
        DeleteObject(font);
        PlatSetCodePage(1252);
    }
    // Box of the line's text pixels: grey, where the lines joining the nodes are coloured.
    RECT TextInk(int32_t line) {
        RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = (line - ti->scroll.topLine) * ti->view.lineHeight;
             y < (line - ti->scroll.topLine + 1) * ti->view.lineHeight; ++y)
            for (int x = 0; x < ti->view.clientWidth; ++x) {
                COLORREF c = Pixel(x, y);
                if (c == kWhite || GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c))
                    continue;
                box = {std::min(box.left, (LONG)x), std::min(box.top, (LONG)y),
                       std::max(box.right, (LONG)x + 1), std::max(box.bottom, (LONG)y + 1)};
            }
        return box;
    }
    // The host's framebuffer, which the tree fills.
    golden::Image Capture() {
        PlatPaintAll();
        golden::Image image;
        const uint32_t* pixels = PlatGetFramebuffer(host, &image.width, &image.height);
        if (pixels) image.pixels.assign(pixels, pixels + image.width * image.height);
        return image;
    }
    void Click(int x, int y) {
        POINT p{x, y};
        ClientToScreen(tree, &p);
        PlatMouseInput(WM_LBUTTONDOWN, p.x, p.y, 0);
        PlatMouseInput(WM_LBUTTONUP, p.x, p.y, 0);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
};

TEST_F(TreeRenderScripts, ClicksAndTheFocusFrameFollowTheShapedText) {
    struct Row {
        const char* text;
        int32_t line;
    } rows[] = {{kArabic, 1}, {kHebrew, 2}, {kMixed, 3}};
    for (const Row& row : rows) {
        const RECT ink = TextInk(row.line);
        ASSERT_LT(ink.left, ink.right) << row.text;
        // the line measures what it draws: a click on its last pixel is on the text, one past
        // the end gap (and the 2 pixels a glyph's side bearing may leave) beside it
        const int y = (ink.top + ink.bottom) / 2;
        NotifyInfo* hit = HitTestPoint(tree, ink.right - 1, y);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit->flags & NF_TEXT) << row.text;
        hit = HitTestPoint(tree, ink.right + ti->view.textEndGap + 2, y);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit->flags & NF_RIGHTOFTEXT) << row.text;
    }
    // The Arabic line's last character is its leftmost glyph: a click there focuses the line,
    // and the frame goes round the whole shaped text.
    SetFocus(tree);
    const RECT arabic = TextInk(1);
    Click(arabic.left + 1, (arabic.top + arabic.bottom) / 2);
    EXPECT_EQ(ti->selection.focusLine, 1);
    golden::Compare(Capture(), "tests/tree_render/golden", "scripts_focus_rtl");
}

} // namespace
