// Update regions, WM_PAINT, BeginPaint clipping, ScrollWindow, window DCs and the frame drawing.
#include "recorder.h"

#include <cstdlib>
#include <string>

namespace pu {
namespace {

using Painting = PlatUser;

// Tests painting by creating windows through the fixture, changing their update regions by
// invalidating or scrolling, and reading the outcome from the message log, GetUpdateRect and
// single pixels. Many tests pump first, so that the paint due for a newly shown window is spent
// and later invalid areas come from the test alone. PaintRows then gives each row its own colour,
// which lets a probe tell a moved pixel from an untouched or erased one. The log and the hook are
// shared by all tests and are reset by the fixture around each one.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The right and bottom edges are exclusive, so RECT{0, y, width, y + 1} fills exactly one row. The
// brush lives only for the call.
void Fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Paints every row y of the client in a colour of its own, through an ordinary DC.
COLORREF RowColour(int y) {
    // Distinct for y from 0 to 255; row 20 gives RGB(20, 235, 7). The constant blue of 7 means no
    // row can be mistaken for red or white.
    return RGB(y, 255 - y, 7);
}
// Drawing through GetDC neither needs nor validates an update region. Callers pump beforehand,
// otherwise the pending erase would later wipe the rows.
void PaintRows(HWND w, int height, int width) {
    HDC dc = GetDC(w);
    for (int y = 0; y < height; ++y)
        Fill(dc, RECT{0, y, width, y + 1}, RowColour(y));
    ReleaseDC(w, dc);
}

TEST_F(Painting, WmPaintComesOnlyWhileTheUpdateRegionIsNotEmpty) {
    HWND w = Top();
    Pump();
    Log().clear();
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    RECT r{10, 10, 20, 20};
    InvalidateRect(w, &r, FALSE);
    // Neither retrieved message is dispatched, so nothing validates the region and the next peek
    // finds WM_PAINT again in spite of PM_REMOVE.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_PAINT});
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "not removed until validated";
    ValidateRect(w, &r);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

    InvalidateRect(w, &r, TRUE);
    EXPECT_TRUE(UpdateWindow(w));
    // WM_PAINT is logged first because the erase message is sent from inside its handling, when
    // DefWindowProcA calls BeginPaint.
    EXPECT_EQ(MessagesOf(w, {WM_PAINT, WM_ERASEBKGND}),
              (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}))
        << "UpdateWindow paints at once; BeginPaint erases";
    Log().clear();
    UpdateWindow(w);
    EXPECT_TRUE(Log().empty()) << "nothing to paint";
    RECT outside{300, 300, 310, 310};
    InvalidateRect(w, &outside, TRUE);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE)) << "outside the client area";
}

TEST_F(Painting, ParentsPaintBeforeChildren) {
    // Created hidden, so that the single ShowWindow makes all three windows due for painting
    // together and the order depends on retrieval alone.
    HWND top = Top(kPlain, WS_POPUP);
    HWND c = Child(top, 10, 10, 30, 30);
    HWND g = Child(c, 0, 0, 10, 10);
    ShowWindow(top, SW_SHOW);
    Log().clear();
    Pump();
    std::vector<HWND> order;
    for (const Rec& r : Log())
        if (r.msg == WM_PAINT) order.push_back(r.hwnd);
    EXPECT_EQ(order, (std::vector<HWND>{top, c, g}));
}

TEST_F(Painting, BeginPaintClipsToTheUpdateRegionAndValidatesIt) {
    HWND w = Top();
    Pump();
    PaintRows(w, 150, 200);
    RECT a{10, 10, 30, 30}, b{50, 40, 60, 50};
    // FALSE asks for no erase, so the coloured rows survive wherever the red fill is clipped away.
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    ASSERT_TRUE(dc);
    // rcPaint is the bounding box of both rectangles: {10, 10, 30, 30} and {50, 40, 60, 50} give
    // {10, 10, 60, 50}.
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.top, 10);
    EXPECT_EQ(ps.rcPaint.right, 60);
    EXPECT_EQ(ps.rcPaint.bottom, 50);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE)) << "validated by BeginPaint";
    Fill(dc, RECT{0, 0, 200, 150}, kRed);
    EndPaint(w, &ps);
    struct Probe {
        int x, y;
        bool red;
    };
    // The points (40, 20) and (55, 15) lie inside rcPaint but in neither rectangle, so they prove
    // that clipping follows the region and not its bounding box.
    for (Probe p : {Probe{15, 15, true}, Probe{55, 45, true}, Probe{40, 20, false},
                    Probe{55, 15, false}, Probe{5, 5, false}}) {
        COLORREF want = p.red ? kRed : RowColour(p.y);
        EXPECT_EQ(PlatGetClientPixel(w, p.x, p.y), want) << p.x << "," << p.y;
    }
}

TEST_F(Painting, EraseUsesTheClassBrushAndFEraseTellsWhoErased) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    // A system colour is passed as its index plus one, which keeps index 0 distinct from a null
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
    wc.lpszClassName = "PuNavy";
    // Static, because a class can be registered only once per process while the test body may run
    // again.
    static bool navy = RegisterClassA(&wc);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = "PuNoBrush";
    static bool none = RegisterClassA(&wc);
    ASSERT_TRUE(navy && none);
    struct Case {
        const char* cls;
        BOOL fErase;
    };
    for (Case c : {Case{"PuNavy", FALSE}, Case{"PuNoBrush", TRUE}}) {
        SCOPED_TRACE(c.cls);
        HWND w = Top(c.cls);
        PAINTSTRUCT ps;
        // There is no Pump before this, so the erase owed to the new window is still pending.
        // Without a class brush nobody erases, and fErase stays TRUE to leave that to the painter.
        BeginPaint(w, &ps);
        EXPECT_EQ(ps.fErase, c.fErase);
        EndPaint(w, &ps);
        if (!c.fErase) {
            EXPECT_EQ(PlatGetClientPixel(w, 5, 5), RGB(0, 0, 128));
        }
        DestroyWindow(w);
    }
}

TEST_F(Painting, ScrollWindowMovesPixelsAndInvalidatesOnlyTheUncoveredBand) {
    HWND w = Top();
    Pump();
    PaintRows(w, 150, 200);
    RECT pending{0, 100, 200, 110};
    InvalidateRect(w, &pending, TRUE);
    ASSERT_TRUE(ScrollWindow(w, 0, -20, nullptr, nullptr));
    // Row 129 is the last one with a source inside the client: it shows old row 149.
    for (int y : {0, 50, 129})
        EXPECT_EQ(PlatGetClientPixel(w, 30, y), RowColour(y + 20)) << "row " << y;
    // The uncovered band is 130..150 and the pending rows moved up with the pixels to 80..90.
    RECT band{0, 130, 200, 150};
    // Removing the uncovered band from the region leaves the moved pending rows to be measured
    // alone.
    ValidateRect(w, &band);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 80);
    EXPECT_EQ(u.bottom, 90);
    ValidateRect(w, nullptr);

    // A later UpdateWindow paints only the band, and only its pixels are written.
    ScrollWindow(w, 0, -20, nullptr, nullptr);
    RECT painted{};
    long written = -1;
    // Only WM_PAINT is answered here, so the erase still reaches DefWindowProcA and counts as
    // pixel writes. The locals are captured by reference; TearDown drops the hook before it resets
    // the windows.
    CurrentHook() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        painted = ps.rcPaint;
        Fill(dc, RECT{0, 0, 200, 150}, kRed);
        EndPaint(h, &ps);
        return 0;
    };
    // Reset after the scroll, so that pixels written by the scroll itself are not counted.
    PlatResetPixelWriteCount(w);
    UpdateWindow(w);
    written = PlatPixelWriteCount(w);
    EXPECT_EQ(painted.top, 130);
    EXPECT_EQ(painted.bottom, 150);
    // The handler asks for all 150 rows, but clipping leaves 20 rows of 200 pixels, written once
    // by the erase and once by the fill: 8000.
    EXPECT_EQ(written, 2L * 200 * 20) << "the erase and the fill of the band only";
    EXPECT_EQ(PlatGetClientPixel(w, 30, 109), RowColour(109 + 40)) << "moved twice";
}

TEST_F(Painting, ScrollWindowInsideARectangleLeavesTheRestAlone) {
    HWND w = Top();
    Pump();
    PaintRows(w, 150, 200);
    RECT part{0, 0, 100, 60};
    // The rectangle serves as both scroll area and clip. Its rows move up by 10, which uncovers
    // 50..60 across x 0..100.
    ScrollWindow(w, 0, -10, &part, &part);
    EXPECT_EQ(PlatGetClientPixel(w, 50, 0), RowColour(10));
    EXPECT_EQ(PlatGetClientPixel(w, 150, 0), RowColour(0)) << "right of the rectangle";
    EXPECT_EQ(PlatGetClientPixel(w, 50, 60), RowColour(60)) << "below the rectangle";
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 50);
    EXPECT_EQ(u.right, 100);
    EXPECT_EQ(u.bottom, 60);
}

TEST_F(Painting, ScrollingTheWholeClientAreaTakesTheChildrenAlong) {
    HWND w = Top();
    HWND c = Child(w, 10, 40, 20, 20);
    Log().clear();
    ScrollWindow(w, 5, -30, nullptr, nullptr);
    RECT r;
    GetWindowRect(c, &r);
    // The child moves from client (10, 40) by (5, -30) to (15, 10); the popup's origin (100, 50)
    // is added for screen coordinates.
    EXPECT_EQ(r.left, 100 + 15);
    EXPECT_EQ(r.top, 50 + 10);
    ASSERT_EQ(RecordsOf(c, WM_MOVE).size(), 1u);
    RECT part{0, 0, 200, 100};
    ScrollWindow(w, 0, 10, &part, nullptr);
    GetWindowRect(c, &r);
    EXPECT_EQ(r.top, 50 + 10) << "not when only a rectangle scrolls";
}

TEST_F(Painting, OwnDCKeepsItsStateOthersStartFresh) {
    HWND own = Top(kOwnDC);
    HWND plain = Top(kPlain);
    HDC a = GetDC(own);
    SetTextColor(a, kRed);
    ReleaseDC(own, a);
    HDC b = GetDC(own);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetTextColor(b), kRed);
    ReleaseDC(own, b);
    PAINTSTRUCT ps;
    EXPECT_EQ(BeginPaint(own, &ps), a) << "paints with its own DC as well";
    EndPaint(own, &ps);

    // A window without its own DC gets default attributes on each GetDC, so the red set here must
    // not show up in the next one.
    HDC c = GetDC(plain);
    SetTextColor(c, kRed);
    EXPECT_EQ(ReleaseDC(plain, c), 1);
    HDC d = GetDC(plain);
    EXPECT_EQ(GetTextColor(d), RGB(0, 0, 0));
    EXPECT_EQ(ReleaseDC(plain, d), 1);
    EXPECT_EQ(ReleaseDC(plain, d), 0) << "released twice";

    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    Fill(screen, RECT{0, 0, 1024, 768}, kRed);
    EXPECT_EQ(PlatGetClientPixel(plain, 5, 5), kWhite) << "the screen DC draws nowhere";
    ReleaseDC(nullptr, screen);
}

TEST_F(Painting, ClipChildrenKeepsTheParentOffItsChildren) {
    for (DWORD clip : {DWORD{0}, DWORD{WS_CLIPCHILDREN}}) {
        HWND top = Top(kPlain, WS_POPUP | WS_VISIBLE | clip);
        HWND c = Child(top, 10, 10, 20, 20);
        // Paints the child white first, so that red inside it can only come from the parent's
        // fill.
        Pump();
        HDC dc = GetDC(top);
        Fill(dc, RECT{0, 0, 200, 150}, kRed);
        ReleaseDC(top, dc);
        EXPECT_EQ(PlatGetClientPixel(c, 5, 5), clip ? kWhite : kRed) << clip;
        EXPECT_EQ(PlatGetClientPixel(top, 5, 5), kRed);
        DestroyWindow(top);
    }
}

TEST_F(Painting, ChildrenDrawAtTheirPlaceInTheTopLevelSurface) {
    HWND top = Top();
    HWND c = Child(top, 30, 20, 40, 30);
    Pump();
    HDC dc = GetDC(c);
    Fill(dc, RECT{-100, -100, 500, 500}, kRed);
    ReleaseDC(c, dc);
    int w = 0, h = 0;
    const uint32_t* fb = PlatGetFramebuffer(top, &w, &h);
    ASSERT_TRUE(fb);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    // Framebuffer pixels hold red in the high byte, 0xRRGGBB, unlike COLORREF. The child covers x
    // 30..70 and y 20..50 with exclusive ends, so (69, 49) is its last pixel and the next two
    // probes lie just outside.
    EXPECT_EQ(fb[20 * w + 30], 0xFF0000u);
    EXPECT_EQ(fb[49 * w + 69], 0xFF0000u);
    EXPECT_EQ(fb[50 * w + 69], 0xFFFFFFu) << "clipped to the child";
    EXPECT_EQ(fb[20 * w + 29], 0xFFFFFFu);
    EXPECT_EQ(PlatGetFramebuffer(c, nullptr, nullptr), fb);
}

TEST_F(Painting, FrameBorderBarsAndCornerAreDrawn) {
    HWND top = Top();
    HWND c = Child(top, 10, 10, 100, 80, WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL);
    Pump();
    RECT cr;
    GetClientRect(c, &cr);
    EXPECT_EQ(cr.right, 100 - 2 - 16);
    EXPECT_EQ(cr.bottom, 80 - 2 - 16);
    int w = 0;
    const uint32_t* fb = PlatGetFramebuffer(top, &w, nullptr);
    // The child sits at (10, 10) in the surface. Its client ends at 1 + 82 = 83 across and 1 + 62
    // = 63 down, where the bars begin.
    auto at = [&](int x, int y) { return fb[(10 + y) * w + 10 + x]; }; // child window coords
    EXPECT_EQ(at(0, 0), 0x000000u) << "border";
    EXPECT_EQ(at(99, 40), 0x000000u);
    EXPECT_EQ(at(90, 70), 0xC0C0C0u) << "corner box in the button face";
    EXPECT_EQ(at(90, 40), 0xC0C0C0u) << "vertical track in COLOR_SCROLLBAR";
    EXPECT_EQ(at(84, 2), 0xFFFFFFu) << "arrow button highlight";
    EXPECT_EQ(at(98, 15), 0x000000u) << "arrow button dark shadow";
    const char* dir = std::getenv("VES_BINARY_DIR");
    if (dir) {
        EXPECT_TRUE(PlatWritePng(c, (std::string(dir) + "/plat_user_frame.png").c_str()));
    }
}

TEST_F(Painting, SysColorChangeReachesEveryTopLevelWindow) {
    HWND a = Top();
    HWND b = Top(kPlain, WS_POPUP);
    HWND c = Child(a, 0, 0, 10, 10);
    int idx[] = {COLOR_WINDOW};
    COLORREF col[] = {RGB(1, 2, 3)};
    Log().clear();
    EXPECT_TRUE(SetSysColors(1, idx, col));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
    EXPECT_EQ(RecordsOf(a, WM_SYSCOLORCHANGE).size(), 1u);
    EXPECT_EQ(RecordsOf(b, WM_SYSCOLORCHANGE).size(), 1u);
    EXPECT_TRUE(RecordsOf(c, WM_SYSCOLORCHANGE).empty());
    // System colours outlive the windows, so they are put back before another test reads them.
    PlatResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(128, 128, 128));
}

TEST_F(Painting, ResizingATopLevelWindowKeepsItsDCsDrawing) {
    HWND own = Top(kOwnDC);
    HDC dc = GetDC(own);
    MoveWindow(own, 100, 50, 300, 200, TRUE);
    int w = 0, h = 0;
    PlatGetFramebuffer(own, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    Fill(dc, RECT{0, 0, 300, 200}, kRed);
    // This pixel lies outside the old 200 x 150 area, so a DC obtained before the resize must
    // follow the new surface and its bounds.
    EXPECT_EQ(PlatGetClientPixel(own, 299, 199), kRed);
    ReleaseDC(own, dc);
}

} // namespace
} // namespace pu
