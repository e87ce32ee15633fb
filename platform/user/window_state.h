// The USER half's own records: classes, windows, the queue and the helpers its files share.
#pragma once

#include "platform/internal.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat::user {

using Region = std::vector<RECT>; // disjoint rectangles

void RegionAdd(Region& r, const RECT& add);
void RegionSubtract(Region& r, const RECT& cut);
void RegionSubtractRegion(Region& r, const Region& cut);
Region RegionIntersect(const Region& r, const RECT& with);
Region RegionIntersectRegion(const Region& a, const Region& b);
void RegionOffset(Region& r, int dx, int dy);
RECT RegionBounds(const Region& r);
bool RectEmpty(const RECT& r);
RECT RectIntersect(const RECT& a, const RECT& b);
RECT RectOffset(RECT r, int dx, int dy);

struct WindowClass {
    std::string name;
    WNDCLASSA wc{};
    int windows = 0; // live windows of the class
};

struct ScrollBar {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool visible = false;
    bool disabled = false; // empty range kept on screen (SIF_DISABLENOSCROLL)
    int pressed = 0;       // part drawn pressed while tracking (ScrollPart)
    bool tracking = false;
};

enum ScrollPart { PartNone = 0, PartLineUp, PartPageUp, PartThumb, PartPageDown, PartLineDown };

struct DCEntry {
    HDC dc = nullptr;
    bool own = false;      // CS_OWNDC: lives as long as the window
    bool painting = false; // between BeginPaint and EndPaint: clipped to the paint region
    Region paintClip;      // client coordinates
    bool temporary = false;
};

struct Window {
    HWND handle = nullptr;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    Window* parent = nullptr;      // child windows only
    HWND owner = nullptr;          // top-level windows only
    std::vector<Window*> children; // z-order, topmost first
    RECT rect{};                   // in the parent's client coordinates, or on the screen
    std::string text;
    std::vector<LONG_PTR> extra;
    ScrollBar bars[2]; // indexed by SB_HORZ, SB_VERT
    Region update;     // client coordinates
    bool erase = false;
    bool ncDirty = false;
    bool destroying = false;
    bool created = false; // WM_NCCREATE answered
    long validations = 0; // bumped whenever the update region is validated
    int wheelRemainder = 0;
    std::vector<DCEntry> dcs;
    std::unique_ptr<Surface> surface; // top-level windows only
    std::vector<uint32_t> pixels;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 10;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
};

// Input waits in the queue as the device reported it and becomes a window message only when
// the queue reaches it, so that capture and focus set meanwhile decide where it goes.
enum class InputKind { Mouse, Key, Char };
struct QueuedInput {
    uint64_t serial = 0;
    InputKind kind = InputKind::Mouse;
    UINT raw = 0; // mouse message, virtual key or character
    POINT pt{};   // screen
    int wheel = 0;
    bool down = false, wasDown = false; // keys
    WPARAM mouseKeys = 0;
    DWORD time = 0;
    std::array<uint8_t, 256> keys{}; // key state once this message is retrieved
    bool converted = false;
    MSG msg{};
};

struct State {
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::unordered_map<uintptr_t, Window*> windows;
    std::vector<Window*> topLevels; // creation order; the last is topmost
    std::vector<std::unique_ptr<Window>> graveyard;
    // The same windows by handle slot, so that a lookup on every call is an index. A slot is
    // reused once its window is gone, with its generation bumped so that the old handle stays
    // invalid: the table is as large as the most windows alive at once, never all ever made.
    struct HandleSlot {
        Window* window = nullptr;
        uintptr_t generation = 0;
    };
    std::vector<HandleSlot> byHandle;
    std::vector<uint32_t> freeSlots;
    int callDepth = 0;

    std::deque<MSG> posted;
    std::deque<QueuedInput> input;
    uint64_t nextInputSerial = 1;
    bool quitPending = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 0x100;
    DWORD messageTime = 0;

    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    std::array<uint8_t, 256> asyncKeys{}; // as the devices left them
    std::array<uint8_t, 256> keys{};      // as of the last retrieved input message
    POINT mouse{};

    // double clicks
    HWND lastClickWindow = nullptr;
    UINT lastClickMsg = 0;
    DWORD lastClickTime = 0;
    POINT lastClickPt{};
    bool lastClickValid = false;

    HCURSOR cursor = nullptr;

    PlatIdleProc idle = nullptr;
    void* idleCtx = nullptr;
    bool inIdle = false;
    PlatWaitProc waiter = nullptr;
    void* waiterCtx = nullptr;
    PlatTopLevelProc topHook = nullptr;
    void* topHookCtx = nullptr;
};

State& S();
Window* Find(HWND h);
Window* TopOf(Window* w);
bool IsVisible(Window* w);                      // the window and all its ancestors are shown
bool IsDescendant(Window* ancestor, Window* w); // true for w == ancestor too
LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp);
void FlushGraveyard();
void NotifyTop(Window* top, int what);

// Geometry. "Window coordinates" have (0,0) at the window's top-left corner.
struct NcLayout {
    RECT client{}; // window coordinates
    RECT vbar{};
    RECT hbar{};
    RECT corner{};
    int border = 0;
    int edge = 0;
};
NcLayout Layout(Window* w);
POINT WindowOriginInSurface(Window* w);
POINT ClientOriginInSurface(Window* w);
POINT WindowOriginOnScreen(Window* w);
RECT ClientRect(Window* w); // (0,0,cx,cy)
// Where the window may draw on its top-level surface (surface coordinates).
Region VisibleWindowRegion(Window* w);
Region VisibleClientRegion(Window* w);

// Painting (paint.cpp).
void InvalidateClient(Window* w, const RECT* r, bool erase); // client coordinates
void InvalidateWholeWindow(Window* w);                       // client and frame, children too
void InvalidateParentArea(Window* w);                        // what w covered in its parent
void RepointDCs(Window* top);                                // after any geometry change
void FreeWindowDCs(Window* w);
void CreateSurface(Window* top);
void ResizeSurface(Window* top);
void DrawNonClient(Window* w);
// Draws the frame parts of one window straight onto its surface, inside what it may cover.
struct NcPainter {
    explicit NcPainter(Window* w);
    void Fill(const RECT& windowRect, COLORREF color); // window coordinates
    Surface* surface = nullptr;
    POINT origin{};
    Region visible; // surface coordinates
};
Window* NextPaintWindow(HWND filter);
void PaintWindowNow(Window* w);

// Scroll bars (scrollbar.cpp).
void InitScrollBars(Window* w);
void DrawScrollBars(Window* w);
void TrackScrollBar(Window* w, int bar, POINT screenPt);
int ScrollHitTest(Window* w, POINT windowPt);

// Sizes (window.cpp): the client area may have changed; sends WM_SIZE when it did.
void ClientAreaChanged(Window* w, int oldWidth, int oldHeight);

// Messages (message.cpp).
void DropMessagesFor(HWND h);
void KillTimersFor(HWND h);
bool TakeMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove);
void QueueInput(QueuedInput q);

// Input (input.cpp).
void ForgetWindowInput(Window* w); // focus, capture and click state of a dying window
// Routes a device event to its window now; false when no window takes it.
bool ConvertInput(QueuedInput& q);

// The window under a screen point (input routing).
Window* WindowAt(POINT screenPt);

// Misc.
void ResetCursorState();
void ResetDropState();

} // namespace plat::user
