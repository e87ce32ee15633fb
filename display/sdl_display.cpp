// SDL2 backend: one SDL window per shown top-level window, its framebuffer copied (scaled by an
// integer factor) on every wait, and SDL's events turned into the platform's input.
#include "display/display.h"
#include "platform/vesplat.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Mirrors the platform's top-level windows as SDL windows and carries input the other way.
// DisplayOpen installs the callbacks; from then on TopLevelHook keeps g_windows in step with the
// platform and marks pictures dirty, and Wait and Idle draw what is dirty and pass SDL's events to
// HandleEvent. That function turns each event into platform calls, converting scaled window pixels
// to platform coordinates. The entries own their SDL windows, and all state is global without
// locks, so everything here relies on running on one thread. DisplayClose removes the callbacks
// before it destroys the windows.
struct ScreenWindow {
    HWND top = nullptr;
    SDL_Window* window = nullptr;
    bool dirty = true;
    bool shown = false;
    bool announced = false;
};

bool g_open = false;
// At least 1 at all times, because the coordinate and size conversions divide by it; DisplayOpen
// replaces zero and negative values.
int g_scale = 1;
// A std::map keeps its elements in place when others are added, so a ScreenWindow pointer stays
// valid until its own entry is erased.
std::map<HWND, ScreenWindow> g_windows;
DisplayReadyProc g_readyProc = nullptr;
void* g_readyCtx = nullptr;
DisplayPollProc g_pollProc = nullptr;
void* g_pollCtx = nullptr;
// The default puts no limit on a wait; Wait looks at this value only while a poll callback is set.
DWORD g_pollInterval = PLAT_INFINITE;

// Returns null for an id that no entry has, for example when an event was still queued as its
// window was destroyed. Callers then ignore the event or fall back to another position.
ScreenWindow* FindByWindowId(Uint32 id) {
    for (auto& [top, sw] : g_windows)
        if (sw.window && SDL_GetWindowID(sw.window) == id) return &sw;
    return nullptr;
}

std::string WindowTitle(HWND top) {
    char text[256] = {};
    GetWindowTextA(top, text, sizeof text);
    // Titles come in the ANSI code page; SDL wants UTF-8.
    uint16_t wide[256];
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 256);
    // 768 is 3 times 256: one UTF-16 unit needs at most three bytes of UTF-8, and a surrogate pair
    // needs four for two units, so a full title with its terminator fits.
    char utf8[768] = {};
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr);
    return utf8;
}

// The window starts hidden and appears only on PLAT_TOP_SHOWN. If SDL cannot create it, the entry
// is stored with a null window, which is why the other functions test that pointer before using
// it.
void CreateScreenWindow(HWND top) {
    RECT r;
    if (!GetWindowRect(top, &r)) return;
    ScreenWindow sw;
    sw.top = top;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (GetWindowLongA(top, GWL_STYLE) & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    // The size is that of the whole window rectangle, not the client area: 300 by 200 at scale 2
    // gives 600 by 400. An empty rectangle still gets one pixel each way.
    int w = (r.right - r.left) * g_scale, h = (r.bottom - r.top) * g_scale;
    sw.window = SDL_CreateWindow(WindowTitle(top).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                 SDL_WINDOWPOS_UNDEFINED, w > 0 ? w : 1, h > 0 ? h : 1, flags);
    g_windows[top] = sw;
}

void Present(ScreenWindow& sw) {
    // Cleared even when nothing can be drawn. A hidden window would otherwise stay dirty and keep
    // Idle from ever sleeping; PLAT_TOP_SHOWN sets the flag again, so the picture is not lost.
    sw.dirty = false;
    if (!sw.window || !sw.shown) return;
    int fw = 0, fh = 0;
    const uint32_t* px = PlatGetFramebuffer(sw.top, &fw, &fh);
    if (!px || fw <= 0 || fh <= 0) return;
    // Fetched afresh for each drawing, since SDL invalidates a window's surface when the window is
    // resized.
    SDL_Surface* surface = SDL_GetWindowSurface(sw.window);
    if (!surface) return;
    int w = fw * g_scale, h = fh * g_scale;
    std::vector<uint32_t> scaled;
    const uint32_t* src = px;
    if (g_scale != 1) {
        scaled.resize((size_t)w * h);
        // Each source pixel becomes a square of g_scale by g_scale: at scale 2, target columns 4
        // and 5 both read source column 2.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                scaled[(size_t)y * w + x] = px[(size_t)(y / g_scale) * fw + x / g_scale];
        src = scaled.data();
    }
    // The framebuffer and the SDL surface can differ in size around a resize, so only the part
    // common to both is copied. The source stride below stays w * 4, the full row, even when cw is
    // smaller.
    int cw = w < surface->w ? w : surface->w, ch = h < surface->h ? h : surface->h;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    SDL_ConvertPixels(cw, ch, SDL_PIXELFORMAT_RGB888, src, w * 4, surface->format->format,
                      surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(sw.window);
    // Announced once per window, after its first picture has reached the screen. The callback can
    // run inside PresentDirty's loop over g_windows, so it must not cause this window's entry to
    // be erased.
    if (!sw.announced) {
        sw.announced = true;
        if (g_readyProc) g_readyProc(g_readyCtx, sw.top);
    }
}

void PresentDirty() {
    for (auto& [top, sw] : g_windows)
        if (sw.dirty) Present(sw);
}

void TopLevelHook(void*, HWND top, int what) {
    auto it = g_windows.find(top);
    switch (what) {
    case PLAT_TOP_CREATED:
        if (it == g_windows.end()) CreateScreenWindow(top);
        break;
    case PLAT_TOP_DESTROYED:
        if (it != g_windows.end()) {
            if (it->second.window) SDL_DestroyWindow(it->second.window);
            g_windows.erase(it);
        }
        break;
    case PLAT_TOP_SHOWN:
        // A window made before the hook was installed has no entry yet, so it gets one on being
        // shown.
        if (it == g_windows.end()) {
            CreateScreenWindow(top);
            it = g_windows.find(top);
        }
        if (it != g_windows.end() && it->second.window) {
            it->second.shown = true;
            it->second.dirty = true;
            SDL_ShowWindow(it->second.window);
        }
        break;
    case PLAT_TOP_HIDDEN:
        if (it != g_windows.end() && it->second.window) {
            it->second.shown = false;
            SDL_HideWindow(it->second.window);
        }
        break;
    case PLAT_TOP_RESIZED:
        if (it != g_windows.end() && it->second.window) {
            RECT r;
            GetWindowRect(top, &r);
            int w = (r.right - r.left) * g_scale, h = (r.bottom - r.top) * g_scale, cw, ch;
            SDL_GetWindowSize(it->second.window, &cw, &ch);
            // Setting the size only when it differs stops an echo with
            // SDL_WINDOWEVENT_SIZE_CHANGED, which calls MoveWindow under the same kind of test. At
            // scale 2, a user's width of 603 becomes 301 in the platform, which asks for 602 here;
            // that gives 301 again and the exchange ends.
            if (cw != w || ch != h) SDL_SetWindowSize(it->second.window, w, h);
            it->second.dirty = true;
        }
        break;
    case PLAT_TOP_TITLE:
        if (it != g_windows.end() && it->second.window)
            SDL_SetWindowTitle(it->second.window, WindowTitle(top).c_str());
        break;
    case PLAT_TOP_DIRTY:
        if (it != g_windows.end()) it->second.dirty = true;
        break;
    }
}

// Modifiers go by physical key, with left and right merged into one code; everything else goes by
// keysym and so follows the keyboard layout. Zero means there is no mapping, and HandleEvent then
// sends no key message, though the key's text can still arrive through SDL_TEXTINPUT.
UINT VirtualKeyOf(const SDL_Keysym& k) {
    switch (k.scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return VK_MENU;
    default:
        break;
    }
    SDL_Keycode s = k.sym;
    // Virtual keys for letters and digits are the uppercase letter and digit characters: SDLK_c
    // gives 'A' + 2, which is 'C'.
    if (s >= SDLK_a && s <= SDLK_z) return 'A' + (s - SDLK_a);
    if (s >= SDLK_0 && s <= SDLK_9) return '0' + (s - SDLK_0);
    if (s >= SDLK_F1 && s <= SDLK_F12) return VK_F1 + (s - SDLK_F1);
    // SDL numbers the keypad from 1 to 9 and puts 0 after 9, so KP_0 needs its own case below.
    // SDLK_KP_5 gives 0x61 + 4 = 0x65.
    if (s >= SDLK_KP_1 && s <= SDLK_KP_9) return 0x61 + (s - SDLK_KP_1);
    switch (s) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_MULTIPLY:
        return 0x6A;
    case SDLK_KP_DIVIDE:
        return 0x6F;
    case SDLK_KP_PERIOD:
        return 0x6E;
    case SDLK_KP_0:
        return 0x60;
    default:
        return 0;
    }
}

// Windows sends a character for these keys itself; SDL gives no text event for them.
UINT ControlCharOf(UINT vk) {
    switch (vk) {
    case VK_RETURN:
        return '\r';
    case VK_ESCAPE:
        return 27;
    case VK_TAB:
        return '\t';
    case VK_BACK:
        return 8;
    default:
        // Printable keys must give 0, because their characters come through SDL_TEXTINPUT and
        // would otherwise be entered twice.
        return 0;
    }
}

// One WM_CHAR per character with its bytes in the ANSI code page, the first in the low byte: two
// for a double-byte character of 932, up to four for UTF-8 as the code page.
void TextToChars(const char* utf8) {
    uint16_t wide[64];
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 64);
    // The count n includes the terminator, so the loop stops one short of it; a failed conversion
    // gives 0 and sends nothing. The test i + 2 < n keeps the terminator from being taken as the
    // second half of a pair.
    for (int i = 0; i + 1 < n; i++) {
        bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 2 < n && wide[i + 1] >= 0xDC00 &&
                    wide[i + 1] <= 0xDFFF;
        char ansi[4] = {};
        BOOL lossy = FALSE;
        // For CP_UTF8, Windows rejects a call that passes a pointer for the used-default flag,
        // hence the null in that case.
        int m = WideCharToMultiByte(CP_ACP, 0, &wide[i], pair ? 2 : 1, ansi, sizeof ansi, nullptr,
                                    GetACP() == CP_UTF8 ? nullptr : &lossy);
        i += pair ? 1 : 0;
        UINT ch = 0;
        // The bytes of é, C3 A9 in UTF-8, become 0xA9C3. The cast to BYTE prevents sign extension,
        // which would fill the upper bits for bytes from 0x80 on.
        for (int k = 0; k < m && k < 4; k++)
            ch |= (UINT)(BYTE)ansi[k] << (8 * k);
        if (m > 0) PlatCharInput(ch);
    }
}

// SDL counts from the window's corner in scaled pixels, the platform in screen coordinates: x =
// 101 at scale 2 in a window whose left edge is 20 gives 20 + 50 = 70.
POINT ScreenPoint(ScreenWindow* sw, int x, int y) {
    RECT r = {};
    GetWindowRect(sw->top, &r);
    return POINT{r.left + x / g_scale, r.top + y / g_scale};
}

UINT ButtonMessage(Uint8 button, bool down) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
        return 0;
    }
}

void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (ScreenWindow* sw = FindByWindowId(e.motion.windowID)) {
            POINT p = ScreenPoint(sw, e.motion.x, e.motion.y);
            PlatMouseInput(WM_MOUSEMOVE, p.x, p.y, 0);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (ScreenWindow* sw = FindByWindowId(e.button.windowID)) {
            UINT msg = ButtonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
            POINT p = ScreenPoint(sw, e.button.x, e.button.y);
            if (msg) PlatMouseInput(msg, p.x, p.y, 0);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (ScreenWindow* sw = FindByWindowId(e.wheel.windowID)) {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            POINT p = ScreenPoint(sw, x, y);
            // SDL reports a flipped direction without changing the sign itself, so it is undone
            // here. Two notches give 2 * WHEEL_DELTA; a purely horizontal movement has y = 0 and
            // sends nothing.
            int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (notches) PlatMouseInput(WM_MOUSEWHEEL, p.x, p.y, notches * WHEEL_DELTA);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        UINT vk = VirtualKeyOf(e.key.keysym);
        if (!vk) break;
        bool down = e.type == SDL_KEYDOWN;
        // The key message goes before the character, the order a Windows host expects, and only a
        // press produces a character. SDL's key repeats are further SDL_KEYDOWN events and so
        // repeat both.
        PlatKeyInput(vk, down);
        UINT ch = down ? ControlCharOf(vk) : 0;
        if (ch) PlatCharInput(ch);
        break;
    }
    case SDL_TEXTINPUT:
        TextToChars(e.text.text);
        break;
    case SDL_DROPFILE:
        if (e.drop.file) {
            POINT p = PlatMousePosition();
            if (ScreenWindow* sw = FindByWindowId(e.drop.windowID)) {
                // Dropped where the pointer is over that window, else on its client area.
                int x = 0, y = 0;
                if (SDL_GetMouseFocus() == sw->window) {
                    SDL_GetMouseState(&x, &y);
                    p = ScreenPoint(sw, x, y);
                } else {
                    p = POINT{0, 0};
                    ClientToScreen(sw->top, &p);
                }
            }
            // SDL sends one event per file, so dropping three files makes three calls with one
            // path each. The receiver of the event owns the path and must free it, after the
            // platform has used it.
            const char* paths[1] = {e.drop.file};
            PlatDropFiles(p.x, p.y, 1, paths);
            SDL_free(e.drop.file);
        }
        break;
    case SDL_WINDOWEVENT:
        if (ScreenWindow* sw = FindByWindowId(e.window.windowID)) {
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                RECT r;
                GetWindowRect(sw->top, &r);
                int w = e.window.data1 / g_scale, h = e.window.data2 / g_scale;
                if (w != r.right - r.left || h != r.bottom - r.top)
                    MoveWindow(sw->top, r.left, r.top, w, h, TRUE);
                sw->dirty = true;
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
                sw->dirty = true;
                break;
            case SDL_WINDOWEVENT_CLOSE:
                // Only a request: the window's own procedure decides, and the SDL window goes when
                // the platform reports PLAT_TOP_DESTROYED.
                PostMessageA(sw->top, WM_CLOSE, 0, 0);
                break;
            default:
                break;
            }
        }
        break;
    // Posting only queues the message, so no window is destroyed, and no entry erased, while the
    // loop runs.
    case SDL_QUIT:
        // A terminating signal: every window is asked to close, as a user would.
        for (auto& [top, sw] : g_windows)
            PostMessageA(top, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void Wait(void*, DWORD timeoutMs) {
    // Drawing comes before blocking; otherwise the latest changes would stay invisible until the
    // next event.
    PresentDirty();
    // With a timeout of 500 and an interval of 100, the wait ends after 100 ms even without input.
    // The poll callback then runs, and Wait returns before the requested time is up.
    if (g_pollProc && g_pollInterval < timeoutMs) timeoutMs = g_pollInterval;
    SDL_Event e;
    int got =
        timeoutMs == PLAT_INFINITE ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, (int)timeoutMs);
    if (got) {
        HandleEvent(e);
        while (SDL_PollEvent(&e))
            HandleEvent(e);
    }
    if (g_pollProc) g_pollProc(g_pollCtx);
}

void Idle(void*) {
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
        HandleEvent(e);
        any = true;
    }
    // Gathered before PresentDirty clears the flags, so that a round which had something to draw
    // does not sleep.
    bool dirty = false;
    for (auto& [top, sw] : g_windows)
        dirty = dirty || sw.dirty;
    PresentDirty();
    if (g_pollProc) g_pollProc(g_pollCtx);
    // Polling loops (mouse tracking) would otherwise spin a core while nothing happens.
    if (!any && !dirty) SDL_Delay(1);
}

Uint32 BoxFlags(UINT type) {
    // The mask isolates the icon bits from the button bits: MB_YESNO | MB_ICONHAND is 0x14, and
    // masking leaves 0x10, the error icon.
    switch (type & 0xF0) {
    case MB_ICONHAND:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

int MessageBoxHandler(void*, HWND owner, const char* text, const char* caption, UINT type) {
    SDL_Window* parent = nullptr;
    // The owner may be a child control with no SDL window of its own, so the search climbs to the
    // nearest ancestor that has an entry. If none has, the box opens without a parent.
    for (HWND w = owner; w; w = GetParent(w)) {
        auto it = g_windows.find(w);
        if (it != g_windows.end()) {
            parent = it->second.window;
            break;
        }
    }
    std::vector<SDL_MessageBoxButtonData> buttons;
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}};
        break;
    default:
        buttons = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
             IDOK, "OK"}};
        break;
    }
    SDL_MessageBoxData data = {};
    data.flags = BoxFlags(type);
    data.window = parent;
    data.title = caption ? caption : "";
    data.message = text ? text : "";
    data.numbuttons = (int)buttons.size();
    data.buttons = buttons.data();
    int chosen = IDOK;
    // Blocks until the user answers. Neither Wait nor Idle runs meanwhile, so the poll callback is
    // not called while a box is open.
    if (SDL_ShowMessageBox(&data, &chosen) != 0) return IDOK;
    return chosen;
}

// A visible bell: the window's picture inverted for a moment. (Window-manager flashing is not
// available everywhere and can fail on windows the manager does not know.)
void Beep(void*, UINT) {
    if (isatty(STDERR_FILENO)) std::fputc('\a', stderr);
    HWND focus = GetFocus();
    for (HWND w = focus; w; w = GetParent(w)) {
        auto it = g_windows.find(w);
        if (it == g_windows.end() || !it->second.window || !it->second.shown) continue;
        SDL_Surface* surface = SDL_GetWindowSurface(it->second.window);
        if (!surface) return;
        // Brings the surface up to date first, since the inversion works on whatever pixels it
        // holds.
        Present(it->second);
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        for (int y = 0; y < surface->h; y++) {
            auto* row = static_cast<Uint8*>(surface->pixels) + (size_t)y * surface->pitch;
            for (int x = 0; x < surface->w * surface->format->BytesPerPixel; x++)
                row[x] ^= 0xFF;
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(it->second.window);
        SDL_Delay(60);
        // Drawing again from the untouched framebuffer restores the picture after the 60 ms.
        it->second.dirty = true;
        Present(it->second);
        return;
    }
}

} // namespace

extern "C" BOOL DisplayOpen(int scale) {
    if (g_open) return TRUE;
    if (scale <= 0) {
        const char* env = std::getenv("VES_DISPLAY_SCALE");
        // Text that is not a number gives 0 from atoi and therefore ends up as scale 1.
        scale = env ? std::atoi(env) : 1;
        if (scale <= 0) scale = 1;
    }
    g_scale = scale;
    // Without a screen there is nothing to open; the dummy driver would draw but take no input.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !(driver && std::strcmp(driver, "dummy") == 0))
        return FALSE;
    // Lets the click that activates a window also reach it as a button press, instead of being
    // used up by the focus change.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return FALSE;
    // SDL delivers SDL_TEXTINPUT only while text input is active, and printable characters have no
    // other way in.
    SDL_StartTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    g_open = true;
    // Installed only once SDL is running, so that a failed open leaves the platform without a
    // screen but otherwise undisturbed.
    PlatSetTopLevelHook(TopLevelHook, nullptr);
    PlatSetWaiter(Wait, nullptr);
    PlatSetIdleHook(Idle, nullptr);
    PlatSetMessageBoxHandler(MessageBoxHandler, nullptr);
    PlatSetBeepHandler(Beep, nullptr);
    return TRUE;
}

extern "C" void DisplayClose(void) {
    if (!g_open) return;
    // The callbacks go first, so that the platform cannot reach SDL windows that are about to be
    // destroyed.
    PlatSetTopLevelHook(nullptr, nullptr);
    PlatSetWaiter(nullptr, nullptr);
    PlatSetIdleHook(nullptr, nullptr);
    PlatSetMessageBoxHandler(nullptr, nullptr);
    PlatSetBeepHandler(nullptr, nullptr);
    for (auto& [top, sw] : g_windows)
        if (sw.window) SDL_DestroyWindow(sw.window);
    g_windows.clear();
    SDL_Quit();
    g_open = false;
}

extern "C" BOOL DisplayIsOpen(void) {
    return g_open;
}

// Kept across DisplayClose, as is the poll callback, so it may be set before DisplayOpen and
// survives a reopening. A null proc turns it off.
extern "C" void DisplaySetReadyHook(DisplayReadyProc proc, void* ctx) {
    g_readyProc = proc;
    g_readyCtx = ctx;
}

extern "C" void DisplaySetPollHook(DisplayPollProc proc, void* ctx, DWORD intervalMs) {
    g_pollProc = proc;
    g_pollCtx = ctx;
    g_pollInterval = intervalMs;
}
