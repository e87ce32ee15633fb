// The display with SDL's dummy video driver: windows are presented, and SDL's events arrive as
// the messages a Windows program would see.
#include "display/display.h"
#include "platform/vesplat.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Leaks inside the system libraries SDL drives (D-Bus, X11) are not ours to find.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its name, hence the C linkage. Each newline-separated entry
    // is matched against the modules and functions in a leak's stack.
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\n";
}

namespace {

struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;

// Answers the recorded messages itself, so WM_CLOSE never reaches DefWindowProcA, which would
// destroy the window while the test still needs it. For WM_DROPFILES this leaves the drop handle
// to the test.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CLOSE:
    case WM_SIZE:
    case WM_DROPFILES:
        g_seen.push_back({msg, wParam, lParam});
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

HWND g_ready = nullptr;
void OnReady(void*, HWND top) {
    g_ready = top;
}

// The display is opened once for the suite, while each test gets a new top-level window and an
// empty g_seen.
class DisplayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Must come before DisplayOpen, because SDL reads the variable when its video part starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The 2 is the scale: SDL sizes and mouse positions in the tests are twice the window's
        // own.
        ASSERT_TRUE(DisplayOpen(2));
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = (HBRUSH)(intptr_t)(COLOR_WINDOW + 1);
        wc.lpszClassName = "DisplayTestTop";
        RegisterClassA(&wc);
    }
    static void TearDownTestSuite() { DisplayClose(); }

    void SetUp() override {
        g_seen.clear();
        g_ready = nullptr;
        // Set before the window exists, so that its first present cannot be missed.
        DisplaySetReadyHook(OnReady, nullptr);
        top = CreateWindowExA(0, "DisplayTestTop", "t", WS_OVERLAPPED, 100, 50, 200, 120, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(top, nullptr);
        ShowWindow(top, SW_SHOW);
        SetFocus(top);
        Pump();
        // Drops what showing and focusing recorded, such as WM_SIZE, so that tests can compare
        // exact message counts.
        g_seen.clear();
    }
    void TearDown() override { DestroyWindow(top); }

    // Lets the display take SDL's events and runs what they queued.
    static void Pump() {
        // There is no TranslateMessage here, so a WM_CHAR in g_seen does not come from this loop.
        // The peek is repeated after the queue runs empty, to give events still waiting in SDL
        // further chances to arrive.
        MSG m;
        for (int i = 0; i < 20; i++) {
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
    }
    // The SDL window the display made for our top-level window: the newest one (each test's
    // window is destroyed with its SDL window before the next is made).
    static Uint32 WindowId() {
        // Relies on SDL giving out rising ids, so the last hit is the newest. The result is 0 if
        // no window has an id below 256.
        Uint32 newest = 0;
        for (Uint32 id = 1; id < 256; id++)
            if (SDL_GetWindowFromID(id)) newest = id;
        return newest;
    }
    HWND top = nullptr;
};

TEST_F(DisplayTest, PresentsAShownWindowAtTheScale) {
    EXPECT_EQ(g_ready, top) << "the first present announces the window";
    SDL_Window* w = SDL_GetWindowFromID(WindowId());
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    // The window is 200 by 120, which at scale 2 makes 400 by 240.
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 240);
}

// Only key events are pushed, no SDL_TEXTINPUT, so the B key yields no WM_CHAR here. Return must
// yield one from the key event alone, between its down and its up.
TEST_F(DisplayTest, KeysBecomeVirtualKeysAndCharacters) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scan;
        UINT vk;
        UINT ch; // WM_CHAR that Windows adds, 0 for none
    } cases[] = {
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, VK_ADD, 0},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN, '\r'},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN, 0},
        {SDLK_F8, SDL_SCANCODE_F8, VK_F8, 0},
        {SDLK_b, SDL_SCANCODE_B, 'B', 0},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT, 0},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.windowID = WindowId();
        e.key.keysym.sym = c.sym;
        e.key.keysym.scancode = c.scan;
        // SDL copies the event into its queue, so the same e can be changed and pushed again.
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        Pump();
        std::vector<Seen> want = {{WM_KEYDOWN, c.vk, 0}};
        if (c.ch) want.push_back({WM_CHAR, c.ch, 0});
        want.push_back({WM_KEYUP, c.vk, 0});
        // Has to be an ASSERT, since the loop below indexes g_seen by the size of want.
        ASSERT_EQ(g_seen.size(), want.size()) << "key " << c.vk;
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(g_seen[i].msg, want[i].msg) << "key " << c.vk;
            EXPECT_EQ(g_seen[i].wParam, want[i].wParam) << "key " << c.vk;
        }
    }
}

TEST_F(DisplayTest, TextArrivesInTheAnsiCodePage) {
    // one WM_CHAR per character, its bytes in the code page from the low byte up
    struct Case {
        UINT codePage;
        // UTF-8, as SDL delivers it. The literals are split before an 'a' because a hex escape
        // would take that letter as another digit.
        const char* typed;
        // The first byte is lowest: 82 A0 becomes 0x82 + (0xA0 << 8) = 0xA082.
        std::vector<WPARAM> chars;
    } cases[] = {
        {1252, "b\xC3\xA9", {'b', 0xE9}}, // b, e acute
        {932,
         "\xE3\x81\x82"
         "a",
         {0xA082, 'a'}}, // hiragana a: 82 A0
        {65001,
         "\xC5\x82"
         "a",
         {0x82C5, 'a'}},                     // ł
        {65001, "\xE5\x96\xB6", {0xB696E5}}, // 営
        {65001,
         "\xF0\x9F\x98\x80"
         "z",
         {0x80989FF0, 'z'}}, // one character of four bytes
    };
    for (const auto& c : cases) {
        PlatSetCodePage(c.codePage);
        g_seen.clear();
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        // SDL's text field holds 32 bytes with the terminator; the longest case needs 6.
        strcpy(e.text.text, c.typed);
        SDL_PushEvent(&e);
        Pump();
        std::vector<WPARAM> got;
        for (const auto& s : g_seen)
            if (s.msg == WM_CHAR) got.push_back(s.wParam);
        EXPECT_EQ(got, c.chars) << c.codePage << " " << c.typed;
    }
    // The last case leaves 65001 set. The loop uses EXPECT, so a mismatch still gets here.
    PlatSetCodePage(1252);
}

TEST_F(DisplayTest, MouseButtonsArriveInClientCoordinatesOfTheScale) {
    SDL_Event e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = WindowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 60; // window pixels at scale 2: (30, 20) in the window
    e.button.y = 40;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    Pump();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].msg, (UINT)WM_LBUTTONDOWN);
    // Mouse messages carry client coordinates, so the client area's offset within the window is
    // subtracted. With an offset of 4, x would be 30 - 4 = 26.
    POINT client = {0, 0};
    ClientToScreen(top, &client);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(GET_X_LPARAM(g_seen[0].lParam), 30 - (client.x - r.left));
    EXPECT_EQ(GET_Y_LPARAM(g_seen[0].lParam), 20 - (client.y - r.top));
    EXPECT_EQ(g_seen[1].msg, (UINT)WM_LBUTTONUP);
}

TEST_F(DisplayTest, ClosingAndResizingTheRealWindow) {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId();
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // SDL's 300 by 200 becomes 150 by 100 at scale 2.
    e.window.data1 = 300;
    e.window.data2 = 200;
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    Pump();
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, 100);
    // Flags rather than a count, so extra messages from the resize do not matter.
    bool sized = false, closed = false;
    for (const Seen& s : g_seen) {
        sized = sized || s.msg == WM_SIZE;
        closed = closed || s.msg == WM_CLOSE;
    }
    EXPECT_TRUE(sized);
    EXPECT_TRUE(closed);
}

TEST_F(DisplayTest, DroppedFilesReachAWindowThatAcceptsThem) {
    DragAcceptFiles(top, TRUE);
    SDL_Event e = {};
    e.type = SDL_DROPFILE;
    e.drop.windowID = WindowId();
    // Allocated with SDL's own allocator, because whoever takes a drop event releases the name
    // with SDL_free.
    e.drop.file = SDL_strdup("/tmp/dropped.ldif");
    SDL_PushEvent(&e);
    Pump();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, (UINT)WM_DROPFILES);
    HDROP drop = (HDROP)g_seen[0].wParam;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 1u);
    char path[64] = {};
    DragQueryFileA(drop, 0, path, sizeof path);
    EXPECT_STREQ(path, "/tmp/dropped.ldif");
    // Releases the drop handle, which the window procedure only recorded.
    DragFinish(drop);
}

} // namespace
