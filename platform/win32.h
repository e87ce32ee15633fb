/* Our own subset of the Win32 programming interface (ANSI forms), implemented by libplatform on a
 * framebuffer. Names and meanings follow the Windows calls a desktop control relies on; the build
 * is native 64-bit, so handles, LPARAM, window slots and callbacks are pointer-sized while
 * integers and flags stay 32-bit. */
#ifndef VES_PLATFORM_WIN32_H
#define VES_PLATFORM_WIN32_H

#include <stddef.h>
#include <stdint.h>

#include "platform/export.h"

#ifdef __cplusplus
extern "C" {
#endif
/* Gives a control its whole view of the platform: fixed-width base types, opaque handles, the
   structures that cross the boundary, the constants and the C functions. A window class names a
   WNDPROC, CreateWindowExA makes windows of it, and GetMessageA and DispatchMessageA bring it
   queued input, timers and paint requests. Drawing goes through an HDC, into which brushes, fonts
   and bitmaps are selected, and which has to be given back by the call that matches its source.
   Memory, strings and modules follow at the end. Structure layouts and constant values are a
   binary contract with callers, so a changed field or number means rebuilding both sides. */
PLAT_API_BEGIN

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
/* Fixed at 32 bits because a plain long has 64 on LP64 systems; RECT would double in size and
   bitmap headers would no longer match their stored bytes. */
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int INT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int16_t SHORT;
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
/* WPARAM is unsigned and LPARAM signed, both wide enough for a pointer. A negative int passed as
   WPARAM turns into a huge value, so cast it back to int before comparing. */
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
/* Red sits in the low byte (0x00BBGGRR), the reverse of the framebuffer's 0x00RRGGBB; copying one
   to the other without swapping exchanges red and blue. */
typedef DWORD COLORREF;
typedef int* LPINT;

typedef void* HANDLE;
/* Each handle points to its own incomplete struct, so the compiler rejects an HDC where an HWND is
   wanted. Handles typed void* lose that check. */
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HDC__* HDC;
/* Untyped so that one SelectObject or DeleteObject takes pens, brushes, fonts and bitmaps. C++
   needs a cast to turn the result back into the specific handle. */
typedef void* HGDIOBJ;
typedef struct HBRUSH__* HBRUSH;
typedef struct HBITMAP__* HBITMAP;
typedef struct HFONT__* HFONT;
typedef struct HPEN__* HPEN;
typedef struct HPALETTE__* HPALETTE;
typedef struct HCURSOR__* HCURSOR;
typedef struct HICON__* HICON;
typedef struct HMENU__* HMENU;
typedef struct HDROP__* HDROP;
typedef HANDLE HGLOBAL;
typedef HANDLE HFILE_HANDLE;
typedef int HFILE;
/* A placeholder signature: cast it to the function's real type before calling, or the arguments
   and result do not match. */
typedef intptr_t (*FARPROC)(void);

#ifndef TRUE
/* Test a BOOL against zero, not against TRUE: RegisterClassA, for one, reports success with an
   arbitrary nonzero atom. */
#define TRUE 1
#define FALSE 0
#endif

/* The result is unsigned: LOWORD(-5) is 0xFFFB, 65531. Signed values need a further cast to short. */
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
/* The high half is widened to DWORD before the shift; a bare WORD would promote to int, and
   shifting 0x8000 left by 16 would overflow it. MAKELONG(5, 0x8000) has the bits 0x80000005. */
#define MAKELONG(a, b)                                                                             \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff)))     \
                                                      << 16))
/* The step through DWORD keeps the upper 32 bits zero. MAKELPARAM(10, -2) gives 0xFFFE000A;
   widening the negative LONG directly would fill the upper half with ones. */
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
/* The cast to short restores the sign, which matters when a captured mouse is left of or above the
   client area: 0xFFFB comes back as -5, not 65531. */
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
/* Each channel is cut to a byte, not clamped: RGB(0x12, 0x34, 0x56) is 0x00563412, while 256 as a
   channel becomes 0. */
#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
/* Carries a 16-bit id inside a pointer value. Check with IS_INTRESOURCE before reading such a name
   as text, since there is no string behind it; a null pointer also passes that check, as id 0. */
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

typedef struct tagPOINT {
    LONG x, y;
} POINT, *LPPOINT;
typedef struct tagSIZE {
    LONG cx, cy;
} SIZE, *LPSIZE;
/* Right and bottom lie just outside the rectangle: {10, 20, 30, 50} is 20 wide and 30 high, and x
   = 30 is no longer in it. */
typedef struct tagRECT {
    LONG left, top, right, bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

/* ---------------------------------------------------------------- windows and messages */

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

/* hbrBackground takes a real brush or a system colour index plus one cast to HBRUSH; the one added
   keeps COLOR_SCROLLBAR, index 0, apart from null, which means no background brush. */
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    /* Size comes before position and y before x, the reverse of CreateWindowExA's arguments, so a
       positional initialiser written in argument order would mix them up. */
    int cy, cx, y, x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA;

/* BeginPaint fills this and EndPaint needs the same one back. A nonzero fErase tells the painter
   that the background still has to be erased. */
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT;

/* Set cbSize and fMask before either call; fMask says which fields count. nMax is inclusive, so
   with range 0 to 99 and a page of 10 the last reachable position is 99 - 10 + 1 = 90. */
typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;

/* class styles */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_GLOBALCLASS 0x4000

/* window styles */
#define WS_OVERLAPPED 0x00000000L
/* Shares its bit with WS_MAXIMIZEBOX, as WS_GROUP does with WS_MINIMIZEBOX. The meaning depends on
   whether the window is a control or a framed top-level window. */
#define WS_TABSTOP 0x00010000L
#define WS_GROUP 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_THICKFRAME 0x00040000L
#define WS_SYSMENU 0x00080000L
#define WS_HSCROLL 0x00100000L
#define WS_VSCROLL 0x00200000L
#define WS_DLGFRAME 0x00400000L
#define WS_BORDER 0x00800000L
/* Equals WS_BORDER | WS_DLGFRAME, so test (style & WS_CAPTION) == WS_CAPTION; a plain nonzero test
   also accepts a window with just a border. */
#define WS_CAPTION 0x00C00000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_DISABLED 0x08000000L
#define WS_VISIBLE 0x10000000L
#define WS_MINIMIZE 0x20000000L
#define WS_CHILD 0x40000000L
/* Does not fit a signed 32-bit LONG: in CREATESTRUCTA.style it makes the value negative. Test
   styles with & rather than by comparing their size. */
#define WS_POPUP 0x80000000L
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_ACCEPTFILES 0x00000010L
#define CW_USEDEFAULT ((int)0x80000000)

/* window slots */
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)

/* ShowWindow */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8

/* messages */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
/* Sent before WM_CREATE despite its higher number, which makes it the place to attach per-window
   state. WM_NCDESTROY is its counterpart at the end, after WM_DESTROY, and the place to free that
   state. */
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
/* The FIRST and LAST names bound a range for the message filters of PeekMessageA and GetMessageA;
   a new key message has to fall between them to be picked up. */
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
/* Unlike the other mouse messages its lParam holds screen coordinates, so call ScreenToClient
   first. The signed wheel distance is the high word of wParam and needs a cast to short. */
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_CAPTURECHANGED 0x0215
#define WM_DROPFILES 0x0233
/* Private messages of a window class start here; lower numbers belong to the system. */
#define WM_USER 0x0400

/* mouse key flags */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
/* One notch of the wheel. Divide by it and carry the remainder over: a delta of -240 is two
   notches towards the user, while 60 is half a notch to be kept for the next message. */
#define WHEEL_DELTA 120

/* WM_NCHITTEST */
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTBORDER 18

/* WM_SIZE */
#define SIZE_RESTORED 0

/* WM_GETDLGCODE */
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
/* Same bit as DLGC_WANTALLKEYS: the answer concerns the one message that the query passes along,
   so a control can claim a single key and leave the rest to the dialog. */
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_WANTCHARS 0x0080

/* PeekMessage */
#define PM_NOREMOVE 0x0000
/* Without this flag the message stays queued and the next peek finds it again, so a loop that
   handles messages has to pass it. */
#define PM_REMOVE 0x0001

/* virtual keys */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
/* The Alt key. Letters and digits have no constants here because their key codes are the ASCII
   values of '0' to '9' and 'A' to 'Z'. */
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_F1 0x70
#define VK_F8 0x77

/* scroll bars */
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
/* Horizontal and vertical names share values; whether WM_HSCROLL or WM_VSCROLL arrived tells which
   is meant. */
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
/* The position in the scroll message has just 16 bits. For ranges beyond that, read nTrackPos
   through GetScrollInfo with SIF_TRACKPOS. */
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
/* Comes to 0x17 and leaves out SIF_DISABLENOSCROLL, which is a behaviour switch and not a field to
   copy. */
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

/* GetSystemMetrics */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37

/* system colours (GetSysColor); class brushes are the index + 1 */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
/* One more than the highest index, so it can size a table of the system colours; raise it when a
   colour is added. */
#define COLOR_COUNT 25

/* cursors */
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)

/* MessageBox */
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNO 0x00000004L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
/* The icon is a number in bits 4 to 7, not a set of flags: 0x30 contains both 0x10 and 0x20. Mask
   with 0xF0 and compare. */
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_APPLMODAL 0x00000000L
#define MB_TASKMODAL 0x00002000L
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

BOOL RegisterClassA(const WNDCLASSA* wc); /* returns nonzero (an atom) on success */
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out);
/* The window procedure already runs during this call, before the caller has the handle, so state
   it needs should travel in param and be read from lpCreateParams. For a child, menuOrId is the
   control id cast to HMENU. */
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param);
#define CreateWindowA(cls, name, style, x, y, w, h, parent, menu, inst, param)                     \
    CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param)
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/* Used after replacing GWL_WNDPROC: messages the new procedure does not handle go on through this
   to the one SetWindowLongA returned. */
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/* Window extra bytes are slots of pointer size addressed by their 32-bit offset (0, 4, ...);
 * cbWndExtra 8 gives two slots. Negative indexes are the GWL_ values. */
LONG_PTR GetWindowLongA(HWND hwnd, int index);
/* Returns the previous value, so 0 may simply mean that the slot held 0. A pointer at offset 0
   does not run into offset 4, because offsets name whole slots here. */
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value);
#define GetWindowLongPtrA GetWindowLongA
#define SetWindowLongPtrA SetWindowLongA
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT cmd);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL EnableWindow(HWND hwnd, BOOL enable); /* returns the previous disabled state */
BOOL IsWindowEnabled(HWND hwnd);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect); /* screen coordinates */
BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
HWND WindowFromPoint(POINT screenPt);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int max);

/* Waits for the window procedure's result, so parameters may point to the caller's locals.
   PostMessageA returns at once, and such pointers would be stale on delivery. */
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
DWORD GetMessageTime(void);
/* Wraps after about 49.7 days. Compare by unsigned subtraction: from 0xFFFFFFF0 to 0x10 gives
   0x20, 32 ms, where now > start would fail. */
DWORD GetTickCount(void);

HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
HWND GetActiveWindow(void);
HWND SetCapture(HWND hwnd);
HWND GetCapture(void);
BOOL ReleaseCapture(void);
/* Setting an id the window already uses replaces that timer. With a null proc the ticks arrive as
   WM_TIMER with the id in wParam. */
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
SHORT GetKeyState(int virtualKey); /* negative while the key is down */
UINT GetDoubleClickTime(void);
int GetSystemMetrics(int index);

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw); /* returns the previous position */
int GetScrollPos(HWND hwnd, int bar);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, LPCRECT rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
/* Marks the invalid area as painted; a WM_PAINT handler that skips it leaves the area invalid and
   is asked again. Pair it with EndPaint, not ReleaseDC. */
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
/* Moves existing pixels and invalidates the strip they uncover: dy = -16 shifts the content up and
   leaves 16 rows at the bottom to paint. */
BOOL ScrollWindow(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect);
HDC GetDC(HWND hwnd); /* null hwnd: the screen */
int ReleaseDC(HWND hwnd, HDC hdc);

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor(void);

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);

DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
BOOL SetSysColors(int count, const int* indexes,
                  const COLORREF* colors); /* sends WM_SYSCOLORCHANGE */

/* Can return null, which PlatFailBitmapLoad provokes on purpose. The caller owns the bitmap and
   frees it with DeleteObject. */
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int max);

void DragAcceptFiles(HWND hwnd, BOOL accept);
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT max); /* index 0xFFFFFFFF: count */
void DragFinish(HDROP drop);

/* ---------------------------------------------------------------- GDI */

typedef struct tagTEXTMETRICA {
    /* tmHeight is tmAscent + tmDescent, with internal leading already inside. Lines are spaced by
       tmHeight + tmExternalLeading. */
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    /* The lowest bit reads backwards: when set, the font has variable pitch. */
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA;

#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
    /* Positive asks for a cell height, negative for a character height without internal leading,
       and 0 for a default size. */
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

/* Blue comes first, so on a little-endian machine the four bytes read as 0x00RRGGBB, not as a
   COLORREF. */
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagRGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
} RGBTRIPLE;

/* Each pixel row is padded to 4 bytes: 5 pixels at 24 bits need 15 bytes and take 16. A positive
   biHeight means the bottom row is stored first, a negative one the top row. */
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;

/* Told apart from BITMAPINFOHEADER by the leading size field, 12 against 40. Its colour table
   consists of 3-byte RGBTRIPLE entries. */
typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER;

typedef struct tagBITMAPINFO {
    /* The array after this header is just the start of the colour table; 256 colours need 40 + 256
       * 4 = 1064 bytes, so sizeof(BITMAPINFO) is too small. */
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

#pragma pack(push, 2)
/* Packed to 2 bytes so that bfSize follows bfType at offset 2 and the header takes 14 bytes as in
   a file; normal alignment would make it 16. */
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY;

typedef BOOL (*GRAYSTRINGPROC)(HDC, LPARAM, int);

#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

/* stock objects */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

/* raster operations */
#define SRCCOPY 0x00CC0020
/* Bits 16 to 23 are the truth table of the operation, with pattern 0xF0, source 0xCC and
   destination 0xAA: 0xCC | 0xAA is the 0xEE here, and SRCAND's 0x88 is 0xCC & 0xAA. */
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define PATCOPY 0x00F00021
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

/* text */
#define TRANSPARENT 1
#define OPAQUE 2
#define TA_LEFT 0
#define TA_RIGHT 2
/* Contains the bit of TA_RIGHT, as TA_BASELINE contains that of TA_BOTTOM, so mask the whole group
   (6 or 24) before comparing. */
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_UPDATECP 1
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define SHIFTJIS_CHARSET 128
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0
#define FF_SWISS 0x20

/* GetObject types */
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

#define CLR_INVALID 0xFFFFFFFF

/* GetDeviceCaps */
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSY 90

HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HGDIOBJ GetStockObject(int index);
/* Returns the object that was selected before. Keep it and select it back before deleting your
   own, since an object must not be deleted while a DC holds it. */
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
BOOL UnrealizeObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
DWORD GetObjectType(HGDIOBJ object);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL GetBrushOrgEx(HDC hdc, LPPOINT out);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
/* Starts with a 1 by 1 monochrome bitmap, so select a real one before drawing.
   CreateCompatibleBitmap on such a fresh DC gives a monochrome bitmap too; pass it the window's DC
   for colour. */
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
/* Rows of bits are padded to 2 bytes here, not to 4 as in a DIB: 17 monochrome pixels take 3
   bytes, rounded up to 4, and 9 pixels take 2. */
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, LPCVOID bits);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits,
              BITMAPINFO* info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPCVOID bits,
              const BITMAPINFO* info, UINT usage);
HBITMAP CreateDIBitmapFromPacked(const void* packedDib,
                                 size_t size); /* our own: BMP without file header */
COLORREF GetNearestColor(HDC hdc, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
int GetDeviceCaps(HDC hdc, int index);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
/* length counts bytes, so a double-byte character counts as two, and dx needs an entry for each
   byte. */
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx);
/* Returns the extent: width in the low word, height in the high word. */
LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int length, int tabCount,
                    const INT* tabStops, int tabOrigin);
/* Packs both sizes into 16 bits each, so a width above 65535 does not fit; measure very long lines
   in pieces. */
DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int length, int tabCount, const INT* tabStops);
BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int length, LPSIZE size);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size);
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm);
int GetTextFaceA(HDC hdc, int max, LPSTR name);
BOOL GrayStringA(HDC hdc, HBRUSH brush, GRAYSTRINGPROC output, LPARAM data, int length, int x,
                 int y, int width, int height);
/* Drawn by inverting, so a second call with the same rectangle removes it. Track whether it is
   showing, or a repaint may erase it. */
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirectA(const LOGFONTA* lf);

/* rectangles */
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL IsRectEmpty(const RECT* rect);
/* Rectangles that merely touch do not intersect: {0,0,10,10} and {10,0,20,10} give FALSE and an
   empty result. */
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL CopyRect(LPRECT out, const RECT* src);

/* ---------------------------------------------------------------- KERNEL */

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define HEAP_ZERO_MEMORY 0x00000008

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
/* On failure the result is null and the old block stays allocated. Keep the old handle until the
   new one is checked, or the block leaks; HeapReAlloc needs the same care. */
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);  /* nonzero while still locked */
HGLOBAL GlobalFree(HGLOBAL mem); /* null on success */
HGLOBAL GlobalHandle(LPCVOID lockedAddress);
SIZE_T GlobalSize(HGLOBAL mem);

/* The process heap. Every allocation the library makes goes through these (or GlobalAlloc), so
 * that allocation failures can be injected. */
HANDLE GetProcessHeap(void);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID mem); /* (SIZE_T)-1 when not a live block */
SIZE_T HeapCompact(HANDLE heap, DWORD flags); /* hands free memory back to the system */

/* Our layer cannot tell readable memory from unreadable: it answers for memory it knows (global
 * blocks, heap blocks and the stack/data of loaded modules are all treated as readable) and
 * callers that need certainty keep track of their own live blocks. */
BOOL IsBadReadPtr(LPCVOID p, UINT_PTR bytes);

BOOL IsDBCSLeadByte(BYTE c);
LPSTR CharNextA(LPCSTR p);
/* Needs the start of the string because a byte seen from behind may be a trail byte; stepping back
   by one could split a double-byte character. */
LPSTR CharPrevA(LPCSTR start, LPCSTR p);
LPSTR CharLowerA(LPSTR s);
LPSTR CharUpperA(LPSTR s);
UINT GetACP(void);
LPSTR lstrcpyA(LPSTR dest, LPCSTR src);
LPSTR lstrcpynA(LPSTR dest, LPCSTR src,
                int max); /* copies at most max - 1 chars, always terminates */
LPSTR lstrcatA(LPSTR dest, LPCSTR src);
int lstrlenA(LPCSTR s); /* 0 for null */
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b); /* the user's locale order: "apple" < "banana" < "Cherry" */
int wsprintfA(LPSTR out, LPCSTR format, ...);
/* A dstLen of 0 asks for the needed size in 16-bit units, and a srcLen of -1 includes the
   terminator. A character beyond U+FFFF takes two units. */
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, uint16_t* dst,
                        int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const uint16_t* src, int srcLen, LPSTR dst,
                        int dstLen, LPCSTR defaultChar, BOOL* usedDefault);
#define CP_ACP 0
#define CP_UTF8 65001

DWORD GetLastError(void);
void SetLastError(DWORD error);
void Sleep(DWORD ms);

#define OFS_MAXPATHNAME 128
typedef struct tagOFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT;
#define OF_READ 0x0000
/* Just checks for the file: it is closed again, so compare the result with HFILE_ERROR and do not
   use it as a handle. */
#define OF_EXIST 0x4000
#define HFILE_ERROR ((HFILE)-1)

HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style);
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
/* The address is good while the module stays loaded; drop it before the last FreeLibrary. */
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
HMODULE GetModuleHandleA(LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR out, DWORD max);

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
typedef BOOL (*DLLMAINPROC)(HINSTANCE, DWORD, LPVOID);

PLAT_API_END
#ifdef __cplusplus
}
#endif

#endif
