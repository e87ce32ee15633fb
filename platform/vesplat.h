/* The platform layer's own calls, beside the Win32 subset: what a display backend, a host or a
 * test needs to drive the layer (input, clock, boxes and beeps, framebuffers, fault injection,
 * module search, code page). Nothing in the library itself uses this header. */
#ifndef VES_PLATFORM_VESPLAT_H
#define VES_PLATFORM_VESPLAT_H

#include "platform/win32.h"

#ifdef __cplusplus
extern "C" {
#endif
PLAT_API_BEGIN

/* ---- input, as a display delivers it. Screen coordinates: top-level windows sit at their
 * CreateWindowExA/MoveWindow position on one virtual screen. */

/* msg: WM_MOUSEMOVE, WM_LBUTTONDOWN/UP, WM_RBUTTONDOWN/UP, WM_MBUTTONDOWN/UP, or WM_MOUSEWHEEL
 * (wheelDelta in multiples of WHEEL_DELTA, positive away from the user). The layer routes it to
 * the capture window or the window under the point, turns presses on a CS_DBLCLKS class within
 * the double-click time and area into double clicks, handles presses on scroll bars itself, and
 * queues the client message with the current mouse key flags. */
void PlatMouseInput(UINT msg, int screenX, int screenY, int wheelDelta);
/* A key press or release: updates GetKeyState and queues WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while
 * Alt is down) for the focus window. repeat counts auto-repeat. */
void PlatKeyInput(UINT virtualKey, BOOL down);
/* A character in the ANSI code page (a double-byte character as lead byte | trail byte << 8):
 * queues WM_CHAR for the focus window. */
void PlatCharInput(UINT ansiChar);
/* Files dropped on the window under the point; delivered as WM_DROPFILES to the first window
 * from there up that accepts files (DragAcceptFiles). */
void PlatDropFiles(int screenX, int screenY, int count, const char* const* paths);
/* Where the mouse is now, in screen coordinates. */
POINT PlatMousePosition(void);

/* ---- clock. Real monotonic milliseconds by default; tests can switch to a manual clock. */
void PlatUseManualClock(BOOL manual);
void PlatAdvanceClock(DWORD ms);

/* ---- waiting. When PeekMessageA finds nothing it calls the idle hook once before answering;
 * GetMessageA with an empty queue calls the waiter (a display blocks there for real events, up to
 * timeoutMs, INFINITE = 0xFFFFFFFF). Without a waiter, GetMessageA runs timers on the clock and
 * the idle hook, and answers WM_QUIT (FALSE) when nothing can ever arrive. */
typedef void (*PlatIdleProc)(void* ctx);
typedef void (*PlatWaitProc)(void* ctx, DWORD timeoutMs);
void PlatSetIdleHook(PlatIdleProc proc, void* ctx);
void PlatSetWaiter(PlatWaitProc proc, void* ctx);
#define PLAT_INFINITE 0xFFFFFFFFu

/* ---- message boxes and beeps. Headless with no handler a box answers IDOK and is logged to
 * standard error. The handler runs modally: messages reach windows only through what it does. */
typedef int (*PlatMessageBoxProc)(void* ctx, HWND owner, const char* text, const char* caption,
                                  UINT type);
typedef void (*PlatBeepProc)(void* ctx, UINT type);
void PlatSetMessageBoxHandler(PlatMessageBoxProc proc, void* ctx);
void PlatSetBeepHandler(PlatBeepProc proc, void* ctx);
/* MessageBeep calls since the process started. */
long PlatBeepCount(void);
/* MessageBoxA calls since the process started. */
long PlatMessageBoxCount(void);

/* ---- top-level windows and their framebuffers (0x00RRGGBB, top-down rows). */
#define PLAT_TOP_CREATED 1
#define PLAT_TOP_DESTROYED 2
#define PLAT_TOP_SHOWN 3
#define PLAT_TOP_HIDDEN 4
#define PLAT_TOP_RESIZED 5
#define PLAT_TOP_TITLE 6
#define PLAT_TOP_DIRTY 7 /* pixels changed */
typedef void (*PlatTopLevelProc)(void* ctx, HWND top, int what);
void PlatSetTopLevelHook(PlatTopLevelProc proc, void* ctx);
/* The framebuffer of the top-level window that contains hwnd (the whole window, non-client area
 * included); null for an invalid window. */
const uint32_t* PlatGetFramebuffer(HWND hwnd, int* width, int* height);
/* The colour at a client point of any window, as GetPixel on its window DC would give it. */
COLORREF PlatGetClientPixel(HWND hwnd, int x, int y);
/* Paints everything that is invalid (the WM_PAINT messages that are due), without running the
 * rest of the queue. */
void PlatPaintAll(void);
/* Writes the window's own rectangle (non-client area included) as a PNG file; FALSE on failure. */
BOOL PlatWritePng(HWND hwnd, const char* path);
/* Writes an RGB buffer as a PNG file (for tests and tools). */
BOOL PlatWritePngBuffer(const uint32_t* pixels, int width, int height, const char* path);
/* Counts pixels written into a window's framebuffer since the last reset (for tests that check
 * how much a scroll repaints). */
void PlatResetPixelWriteCount(HWND top);
long PlatPixelWriteCount(HWND top);

/* ---- fault injection: the nth allocation from now (1 = the next one) through HeapAlloc,
 * HeapReAlloc, GlobalAlloc or GlobalReAlloc fails; 0 turns it off. With persistent set every
 * allocation from the nth on fails. */
void PlatFailAllocation(long nth, BOOL persistent);
long PlatAllocationCount(void); /* allocations attempted since the process started */
long PlatLiveAllocations(void); /* heap and global blocks not yet freed */
long PlatLiveGdiObjects(void);  /* GDI objects and DCs not yet deleted, stock objects aside */
long PlatLiveWindows(void);     /* windows created and not yet destroyed */
/* The nth LoadBitmapA from now fails; 0 turns it off. */
void PlatFailBitmapLoad(long nth);

/* ---- modules. LoadLibraryA("NAME.DLL") and OpenFile look for libname.so (the base name in
 * lower case, ".dll" dropped) in: the folders added here, the folders of VES_MODULE_PATH
 * (colon-separated), the folder of the running program, the folder of libplatform.so, and
 * ../lib next to the program. A module may export "PlatModuleResources" (below) and "DllMain". */
void PlatAddModulePath(const char* dir);

#define PLAT_RES_BITMAP 2 /* a packed DIB: BITMAPINFOHEADER, colour table, pixels */
#define PLAT_RES_STRING 6 /* a NUL-terminated text */
typedef struct PlatResource {
    UINT type;
    UINT id;
    const void* data;
    size_t size;
} PlatResource;
typedef const PlatResource* (*PlatResourcesProc)(size_t* count);

/* ---- code page for the ANSI functions: 1252 (default), 932 or 65001. */
void PlatSetCodePage(UINT codePage);
/* Whether lstrcmpiA orders names of ASCII letters, digits and spaces alone as their bytes with
 * A to Z folded: FALSE in 65001 when the process's locale orders ASCII letters otherwise. */
BOOL PlatAsciiNamesCollateAsBytes(void);

/* ---- system colours back to the classic scheme (no WM_SYSCOLORCHANGE). */
void PlatResetSysColors(void);

/* ---- fonts: the built-in system font's face name. */
#define PLAT_SYSTEM_FONT_FACE "System"
/* The font that device contexts made or reset from now on start with, for layouts under another
 * default font; null goes back to the system font. Deleting the font also goes back. */
void PlatSetDefaultFont(HFONT font);

/* ---- tear down every window, timer and queued message (between tests). */
void PlatResetWindows(void);

PLAT_API_END
#ifdef __cplusplus
}
#endif

#endif
