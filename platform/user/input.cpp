// Input as a display delivers it: mouse routing, double clicks, keys, focus, capture, cursors and
// dropped files.
#include "platform/user/window_state.h"

#include <cstdlib>
#include <cstring>

namespace plat::user {

// Turns raw mouse, key and character events into window messages, and looks after focus, capture,
// cursor and dropped files. The Plat input functions update the key state at once and queue the
// event with a snapshot of it; ConvertInput later picks the target and fills in the message.
// Routing therefore follows the windows, focus and capture of that later moment, but the keys and
// buttons of the event's own time. This state lives in S(), while drops have a list of their own.
// Window procedures called on the way can destroy windows, so handles are looked up again
// afterwards.
void ForgetWindowInput(Window* w) {
    State& st = S();
    HWND h = w->handle;
    if (IsDescendant(w, Find(st.focus))) SetFocus(nullptr);
    // SetFocus and ReleaseCapture call window procedures, so the window is found afresh by its
    // handle before each further step.
    if ((w = Find(h)) && IsDescendant(w, Find(st.capture))) ReleaseCapture();
    if ((w = Find(h)) && IsDescendant(w, Find(st.lastClickWindow))) st.lastClickValid = false;
}

// Reads the high bit that SetKey keeps set while a key is held. PlatMouseInput calls this after
// SetKey, so a button's press carries its own flag and its release does not.
static WPARAM MouseKeyFlags() {
    const auto& k = S().asyncKeys;
    WPARAM f = 0;
    if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

// Bit 7 means held and bit 0 is the toggle. Starting from 0x00, a press gives 0x81, the release
// 0x01, the next press 0x80 and its release 0x00. A repeated press without a release leaves the
// toggle alone.
static void SetKey(int vk, bool down) {
    uint8_t& k = S().asyncKeys[static_cast<size_t>(vk & 0xFF)];
    if (down && !(k & 0x80)) k ^= 0x01; // toggle state flips on each press
    k = static_cast<uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}

// Returns false when no window should get the event, and TakeMessage then drops it. A capture
// window skips the hit test and the cursor message and counts as hit in its client area, so it
// gets client coordinates even for points outside it.
static bool ConvertMouse(QueuedInput& q) {
    State& st = S();
    UINT msg = q.raw;
    POINT pt = q.pt;
    Window* target = Find(st.capture);
    int hit = HTCLIENT;
    if (!target) {
        target = WindowAt(pt);
        if (!target || (target->style & WS_DISABLED)) return false;
        HWND h = target->handle;
        hit = static_cast<int>(CallProc(target, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)));
        if (!(target = Find(h))) return false;
        // The wheel goes to the window under the pointer whichever part was hit, and leaves the
        // cursor alone.
        if (msg != WM_MOUSEWHEEL) {
            if (hit == HTNOWHERE || hit == HTERROR || hit == HTTRANSPARENT) return false;
            CallProc(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(hit, msg));
            if (!(target = Find(h))) return false;
        }
    }
    MSG& m = q.msg;
    m = MSG{};
    m.hwnd = target->handle;
    m.time = q.time;
    m.pt = pt;
    if (msg == WM_MOUSEWHEEL) {
        m.message = WM_MOUSEWHEEL;
        // The delta travels as a signed 16-bit value, so -120 becomes the high word 0xFF88. Unlike
        // the button messages in a client area, the wheel keeps screen coordinates.
        m.wParam = MAKEWPARAM(q.mouseKeys, static_cast<WORD>(static_cast<SHORT>(q.wheel)));
        m.lParam = MAKELPARAM(pt.x, pt.y);
        return true;
    }
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
        // The class must ask for double clicks, and the press must repeat the last one: same
        // window, same button, at most 500 ms later and at most 2 pixels away on either axis.
        bool dbl = (target->cls->wc.style & CS_DBLCLKS) && st.lastClickValid &&
                   st.lastClickWindow == target->handle && st.lastClickMsg == msg &&
                   q.time - st.lastClickTime <= GetDoubleClickTime() &&
                   std::abs(pt.x - st.lastClickPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                   std::abs(pt.y - st.lastClickPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (dbl) {
            // Down and double-click messages lie equally far apart for all three buttons, so the
            // left button's distance serves the others too.
            msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            st.lastClickValid = false; // a third press starts over
        } else {
            st.lastClickValid = true;
            st.lastClickWindow = target->handle;
            st.lastClickMsg = msg;
            st.lastClickTime = q.time;
            st.lastClickPt = pt;
        }
    }
    if (hit == HTCLIENT) {
        POINT c = pt;
        ScreenToClient(target->handle, &c);
        m.message = msg;
        m.wParam = q.mouseKeys;
        m.lParam = MAKELPARAM(c.x, c.y);
    } else {
        // Non-client messages run parallel to the client ones: WM_LBUTTONDOWN, 0x0201, becomes
        // WM_NCLBUTTONDOWN, 0x00A1. The hit code takes the place of the key flags, and the point
        // stays in screen coordinates.
        m.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        m.wParam = static_cast<WPARAM>(hit);
        m.lParam = MAKELPARAM(pt.x, pt.y);
    }
    return true;
}

static bool ConvertKey(QueuedInput& q) {
    State& st = S();
    UINT vk = q.raw;
    // When Alt itself is released, the snapshot already shows it as up, so the key has to be
    // tested as well.
    bool alt = (q.keys[VK_MENU] & 0x80) || vk == VK_MENU;
    HWND target = st.focus;
    bool sys = alt;
    if (!Find(target)) {
        // Without a focus window the active window hears keys as system keys.
        target = st.active;
        sys = true;
        if (!Find(target)) return false;
    }
    MSG& m = q.msg;
    m = MSG{};
    m.hwnd = target;
    m.message = (q.down ? WM_KEYDOWN : WM_KEYUP) + (sys ? WM_SYSKEYDOWN - WM_KEYDOWN : 0);
    m.wParam = vk;
    // The low word is a repeat count of 1. Bit 29 marks Alt, bit 30 a key that was down before and
    // bit 31 a release: a plain first press gives 0x00000001, a repeat 0x40000001 and a release
    // 0xC0000001.
    uint32_t lp = 1;
    if (alt && (vk != VK_MENU || q.down)) lp |= 1u << 29;
    if (q.wasDown || !q.down) lp |= 1u << 30;
    if (!q.down) lp |= 1u << 31;
    m.lParam = static_cast<LPARAM>(lp);
    m.time = q.time;
    m.pt = q.pt;
    return true;
}

// Characters need a focus window; unlike keys they do not fall back to the active window and are
// dropped without one.
static bool ConvertChar(QueuedInput& q) {
    State& st = S();
    if (!Find(st.focus)) return false;
    bool alt = q.keys[VK_MENU] & 0x80;
    MSG& m = q.msg;
    m = MSG{};
    m.hwnd = st.focus;
    m.message = alt ? WM_SYSCHAR : WM_CHAR;
    m.wParam = q.raw;
    m.lParam = 1 | (alt ? (1 << 29) : 0);
    m.time = q.time;
    m.pt = q.pt;
    return true;
}

bool ConvertInput(QueuedInput& q) {
    switch (q.kind) {
    case InputKind::Mouse:
        return ConvertMouse(q);
    case InputKind::Key:
        return ConvertKey(q);
    default:
        return ConvertChar(q);
    }
}

} // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

void PlatMouseInput(UINT msg, int screenX, int screenY, int wheelDelta) {
    State& st = S();
    POINT pt{screenX, screenY};
    // The position is recorded even when the message turns out to be one that is not queued.
    st.mouse = pt;
    switch (msg) {
    case WM_LBUTTONDOWN:
        SetKey(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        SetKey(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
        SetKey(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        SetKey(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
        SetKey(VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        SetKey(VK_MBUTTON, false);
        break;
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
        break;
    default:
        return;
    }
    QueuedInput q;
    q.kind = InputKind::Mouse;
    q.raw = msg;
    q.pt = pt;
    q.wheel = wheelDelta;
    q.mouseKeys = MouseKeyFlags();
    q.time = Now();
    q.keys = st.asyncKeys;
    QueueInput(q);
}

void PlatKeyInput(UINT virtualKey, BOOL down) {
    State& st = S();
    int vk = static_cast<int>(virtualKey & 0xFF);
    QueuedInput q;
    q.kind = InputKind::Key;
    q.raw = static_cast<UINT>(vk);
    // Must be read before SetKey overwrites it; ConvertKey needs it to tell a repeat from a first
    // press.
    q.wasDown = st.asyncKeys[static_cast<size_t>(vk)] & 0x80;
    q.down = down;
    SetKey(vk, down);
    q.pt = st.mouse;
    q.time = Now();
    q.keys = st.asyncKeys;
    QueueInput(q);
}

void PlatCharInput(UINT ansiChar) {
    State& st = S();
    QueuedInput q;
    q.kind = InputKind::Char;
    q.raw = ansiChar;
    q.pt = st.mouse;
    q.time = Now();
    q.keys = st.asyncKeys;
    QueueInput(q);
}

POINT PlatMousePosition(void) {
    return S().mouse;
}

// Stores the new focus before telling anyone, so that handlers asking GetFocus see the new state;
// the old window hears first, then the new one. An unknown handle changes nothing and gives null,
// and so does a previous focus window that no longer exists.
HWND SetFocus(HWND hwnd) {
    State& st = S();
    HWND old = st.focus;
    Window* w = nullptr;
    if (hwnd && !(w = Find(hwnd))) return nullptr;
    if (hwnd == old) return old;
    st.focus = hwnd;
    // Clearing the focus leaves the active window as it was, and ConvertKey can still send it
    // keys.
    if (w) st.active = TopOf(w)->handle;
    if (Window* o = Find(old)) CallProc(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The old window may have moved the focus on while it was told.
    if (hwnd && st.focus == hwnd)
        if (Window* n = Find(hwnd)) CallProc(n, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return Find(old) ? old : nullptr;
}

HWND GetFocus(void) {
    return Find(S().focus) ? S().focus : nullptr;
}

HWND GetActiveWindow(void) {
    return Find(S().active) ? S().active : nullptr;
}

// Returns the earlier holder if it still exists, also when the new handle is unknown and nothing
// changes. Null is taken as a request to release.
HWND SetCapture(HWND hwnd) {
    State& st = S();
    HWND old = Find(st.capture) ? st.capture : nullptr;
    if (!hwnd) {
        ReleaseCapture();
        return old;
    }
    if (!Find(hwnd)) return old;
    if (hwnd == old) return old;
    st.capture = hwnd;
    if (Window* o = Find(old)) CallProc(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

HWND GetCapture(void) {
    return Find(S().capture) ? S().capture : nullptr;
}

BOOL ReleaseCapture(void) {
    State& st = S();
    HWND old = st.capture;
    // Cleared before the message goes out, so a handler that calls ReleaseCapture again finds
    // nothing left to notify.
    st.capture = nullptr;
    if (Window* o = Find(old)) CallProc(o, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// Answers from the snapshot of the input message last taken from the queue and not from the
// present key state. A held key gives a negative value, and bit 0 carries the toggle.
SHORT GetKeyState(int virtualKey) {
    uint8_t k = S().keys[static_cast<size_t>(virtualKey & 0xFF)];
    SHORT toggled = static_cast<SHORT>(k & 0x01);
    return (k & 0x80) ? static_cast<SHORT>(static_cast<uint16_t>(0xFF80) | toggled) : toggled;
}

UINT GetDoubleClickTime(void) {
    return 500;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return 1024;
    case SM_CYSCREEN:
        return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 16;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        return 0;
    }
}

} // extern "C"

// ---------------------------------------------------------------- cursors

namespace {
struct CursorObject {
    int id;
};
// A cursor handle is the address of one of these static objects, so it needs no release, and
// loading the same id twice gives equal handles.
CursorObject gArrow{32512}, gIBeam{32513}, gWait{32514};
HCURSOR AsCursor(CursorObject& c) {
    return reinterpret_cast<HCURSOR>(&c);
}
} // namespace

namespace plat::user {
void ResetCursorState() {
    S().cursor = AsCursor(gArrow);
}
} // namespace plat::user

extern "C" {

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance || !IS_INTRESOURCE(name)) return nullptr;
    switch (reinterpret_cast<ULONG_PTR>(name)) {
    case 32512:
        return AsCursor(gArrow);
    case 32513:
        return AsCursor(gIBeam);
    case 32514:
        return AsCursor(gWait);
    default:
        return nullptr;
    }
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = GetCursor();
    S().cursor = cursor;
    return old;
}

HCURSOR GetCursor(void) {
    static bool initialised = false;
    // The arrow is filled in just once. A null set later through SetCursor is therefore kept and
    // not turned back into the arrow.
    if (!initialised) {
        initialised = true;
        if (!S().cursor) S().cursor = AsCursor(gArrow);
    }
    return S().cursor;
}

} // extern "C"

// ---------------------------------------------------------------- dropped files

namespace {
struct DropObject {
    std::vector<std::string> files;
};
// The list owns its objects: each lives until DragFinish or ResetDropState deletes it.
std::vector<DropObject*>& Drops() {
    static std::vector<DropObject*> d;
    return d;
}
// The handle is only compared with the listed objects and never followed, so an unlisted one gives
// null.
DropObject* FindDrop(HDROP h) {
    for (DropObject* d : Drops())
        if (reinterpret_cast<HDROP>(d) == h) return d;
    return nullptr;
}
} // namespace

namespace plat::user {
void ResetDropState() {
    for (DropObject* d : Drops())
        delete d;
    Drops().clear();
}
} // namespace plat::user

extern "C" {

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    Window* w = Find(hwnd);
    if (!w) return;
    if (accept) {
        w->exStyle |= WS_EX_ACCEPTFILES;
    } else {
        w->exStyle &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
    }
}

void PlatDropFiles(int screenX, int screenY, int count, const char* const* paths) {
    Window* w = WindowAt(POINT{screenX, screenY});
    // The nearest window at or above the point that accepts files gets the drop; without one,
    // nothing is allocated.
    while (w && !(w->exStyle & WS_EX_ACCEPTFILES))
        w = w->parent;
    if (!w) return;
    auto* d = new DropObject;
    for (int i = 0; paths && i < count; ++i)
        if (paths[i]) d->files.emplace_back(paths[i]);
    Drops().push_back(d);
    // The message carries the handle only, and the receiver has to pass it to DragFinish to free
    // the drop.
    PostMessageA(w->handle, WM_DROPFILES, reinterpret_cast<WPARAM>(d), 0);
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT max) {
    DropObject* d = FindDrop(drop);
    if (!d) return 0;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(d->files.size());
    if (index >= d->files.size()) return 0;
    const std::string& f = d->files[index];
    // Without a buffer the answer is the path's length, not counting the terminator, so a caller
    // must allocate one byte more.
    if (!file) return static_cast<UINT>(f.size());
    if (max == 0) return 0;
    size_t n = std::min<size_t>(f.size(), max - 1);
    std::memcpy(file, f.data(), n);
    file[n] = '\0';
    return static_cast<UINT>(n);
}

void DragFinish(HDROP drop) {
    auto& ds = Drops();
    for (auto it = ds.begin(); it != ds.end(); ++it) {
        if (reinterpret_cast<HDROP>(*it) != drop) continue;
        delete *it;
        ds.erase(it);
        // The erase has invalidated the iterator, so the loop must not go on.
        return;
    }
}

} // extern "C"
