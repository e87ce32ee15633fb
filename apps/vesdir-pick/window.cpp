/*
 * Builds the picker's window and turns its messages into an outcome in the shared Picker record.
 * RegisterWindowClasses has to run before CreatePickerWindow, which ties the record to the frame
 * and starts the browser. RunWindow then pumps messages until Accept or Cancel sets p.done, with
 * FrameProc routing the notifications of the child windows. Selection changes and notes both reach
 * the bar through UpdateSelection. Drain and ReportReady work on the same window without waiting
 * for input.
 */
#include "apps/vesdir-pick/window.h"

#include "apps/vesdir-pick/browser_lines.h"
#include "apps/vesdir-pick/buttons.h"
#include "apps/vesdir-pick/class_filter.h"
#include "apps/vesdir-pick/client_reason.h"
#include "apps/vesdir-pick/dialog_keys.h"
#include "apps/vesdir-pick/find_field.h"
#include "apps/vesdir-pick/find_panel.h"
#include "a11y/bridge.h"
#include "display/display.h"
#include "vesdir32.h"

#include "platform/vesplat.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char kFrameClass[] = "VesPickFrame";
const int kBarHeight = 34;
const int kFindHeight = 30;
const int kScopeWidth = 104;
const int kButtonWidth = 76;

// Null until WM_NCCREATE has stored the pointer, and the system may send the frame messages before
// that.
Picker* PickerOf(HWND frame) {
    return reinterpret_cast<Picker*>(GetWindowLongPtrA(frame, 0));
}

bool Pickable(int classId) {
    // The top of the tree and disabled objects cannot be picked.
    return classId >= 0 && classId != BROWSE_DISABLED_CLASS;
}

// Takes the selected objects; false when nothing pickable is selected.
// What the bar says when OK refuses an object: the classes first, as the name may be cut.
std::string RefusalText(const Picker& p, const std::string& name) {
    // For the classes A, B and C and the object x this gives "Not a A, B or C: x": the last class
    // is joined with " or ", the middle ones with a comma.
    const std::vector<std::string>& asked = p.options->classes;
    std::string text = "Not a ";
    for (size_t i = 0; i < asked.size(); i++)
        text += (i == 0 ? "" : i + 1 == asked.size() ? " or " : ", ") + asked[i];
    return text + ": " + name;
}

// Collects the selected lines that are pickable and of an asked class. In a mixed selection the
// unsuitable ones are passed over without a note; only when nothing remains does the window stay
// open, with a beep.
bool Accept(Picker& p) {
    p.picked.clear();
    std::string refused; // a selected object of a class not asked for
    for (int line : SelectedLines(p.browser)) {
        std::string name;
        int cls = -1;
        if (!LineName(p.browser, line, &name, &cls) || !Pickable(cls)) continue;
        if (OfAskedClass(p, name))
            p.picked.push_back(name);
        else
            refused = name;
    }
    if (p.picked.empty()) {
        // With several refused objects the note names the last one. A selection holding only
        // unpickable lines gives the beep without a note.
        if (!refused.empty()) {
            SetNote(p, RefusalText(p, refused));
            p.noteIsRefusal = true;
        }
        MessageBeep(0);
        return false;
    }
    p.status = 0;
    p.done = true;
    return true;
}

// The picks are emptied so that status 1 never comes with names.
void Cancel(Picker& p) {
    p.picked.clear();
    p.status = 1;
    p.done = true;
}

// Browser and result list get the same rectangle, since one is shown in the other's place. For 440
// by 560 the find row takes 30 and the bar 34, leaving 496 for the tree; the buttons then sit at y
// = 30 + 496 + 5 = 531, OK at x = 276 and Cancel at x = 358. The null checks matter because
// WM_SIZE can arrive before the children exist.
void Layout(Picker& p, int width, int height) {
    int top = p.findField ? kFindHeight : 0;
    // A window lower than the two rows gives the tree height 0, not a negative one.
    int treeHeight = height - kBarHeight - top > 0 ? height - kBarHeight - top : 0;
    if (p.browser) MoveWindow(p.browser, 0, top, width, treeHeight, TRUE);
    if (p.results) MoveWindow(p.results, 0, top, width, treeHeight, TRUE);
    if (p.findField) MoveWindow(p.findField, 4, 4, width - kScopeWidth - 12, kFindHeight - 6, TRUE);
    if (p.scope)
        MoveWindow(p.scope, width - kScopeWidth - 4, 4, kScopeWidth, kFindHeight - 6, TRUE);
    int y = top + treeHeight + (kBarHeight - 24) / 2;
    if (p.cancel) MoveWindow(p.cancel, width - kButtonWidth - 6, y, kButtonWidth, 24, TRUE);
    if (p.ok) MoveWindow(p.ok, width - 2 * (kButtonWidth + 6), y, kButtonWidth, 24, TRUE);
}

std::string BarText(const Picker& p) {
    return !p.note.empty() ? p.note : p.selection.empty() ? "Nothing selected" : p.selection;
}

void PaintBar(Picker& p, HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    // The text ends 170 from the right edge, 6 short of the OK button at 164.
    RECT bar = {r.left, r.bottom - kBarHeight, r.right - 2 * (kButtonWidth + 6) - 6, r.bottom};
    // Selected before the metrics are read, as the vertical centring depends on this font's
    // height.
    HGDIOBJ oldFont = p.font ? SelectObject(dc, p.font) : nullptr;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    std::string text = BarText(p);
    // ETO_OPAQUE fills the whole rectangle, so a shorter text leaves nothing of a longer one
    // behind; ETO_CLIPPED cuts a long name before the buttons.
    ExtTextOutA(dc, bar.left + 8, bar.top + (kBarHeight - tm.tmHeight) / 2,
                ETO_CLIPPED | ETO_OPAQUE, &bar, text.c_str(), (UINT)text.size(), nullptr);
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

void OnBrowserCommand(Picker& p, int code) {
    // Told on every notification, whatever its code, before the code is looked at.
    A11yTreeChanged();
    if (code == BROWSE_CMD_SELCHANGE) {
        // Only a refusal goes away when the selection moves; a note from a find or an opening
        // stays. The clearing comes before UpdateSelection, which would otherwise paint the old
        // note again.
        if (p.noteIsRefusal) p.note.clear();
        p.noteIsRefusal = false;
        UpdateSelection(p);
    }
    if (code == BROWSE_CMD_LEFTOUT) {
        long leftOut = (long)SendMessageA(p.browser, AMT_GETLEFTOUT, 0, 0);
        // A negative count means the number is not known, so the message says "some".
        std::string how = leftOut < 0 ? "some" : std::to_string(leftOut);
        std::fprintf(stderr,
                     "vesdir-pick: %s objects of this container were not shown: the tree holds "
                     "at most 32767 lines; list fewer with --class\n",
                     how.c_str());
    }
    if (code == BROWSE_CMD_ACTIVATE) {
        // Return or a double click on an object that is not a container picks it; on a
        // container the browser opens or closes it.
        std::string name;
        int cls = -1;
        if (FirstSelected(p.browser, &name, &cls) && Pickable(cls) && !BrowseIsContainerClass(cls))
            Accept(p);
    }
}

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The Picker passed to CreateWindowExA is stored first, then the message runs on to
    // DefWindowProcA through the default case, as creation needs its result.
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(hwnd, 0,
                          (LONG_PTR) reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    Picker* p = PickerOf(hwnd);
    if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SIZE:
        Layout(*p, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        PaintBar(*p, hwnd);
        return 0;
    case WM_COMMAND:
        // The sender's handle is compared as well as the id, so a command that merely carries the
        // browser's id is not taken for its notification.
        if (LOWORD(wParam) == ID_BROWSER && (HWND)lParam == p->browser)
            OnBrowserCommand(*p, HIWORD(wParam));
        else if (LOWORD(wParam) == ID_FIND || LOWORD(wParam) == ID_RESULTS ||
                 LOWORD(wParam) == ID_SCOPE)
            OnFindCommand(*p, LOWORD(wParam), HIWORD(wParam));
        else if (LOWORD(wParam) == ID_OK)
            Accept(*p);
        else if (LOWORD(wParam) == ID_CANCEL)
            Cancel(*p);
        return 0;
    case WM_CLOSE:
        // Only marks the run as done. Returning 0 keeps DefWindowProcA from destroying the frame,
        // whose children are still in the record.
        Cancel(*p);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

// Reads the first selected line afresh, so the stored name is empty when nothing is selected. The
// status text for accessibility is set at once, while the bar is only invalidated and painted with
// the next WM_PAINT.
void UpdateSelection(Picker& p) {
    std::string name;
    int cls = -1;
    p.selection.clear();
    if (FirstSelected(p.browser, &name, &cls)) p.selection = name;
    A11ySetStatus(BarText(p));
    RECT r;
    GetClientRect(p.frame, &r);
    r.top = r.bottom - kBarHeight;
    InvalidateRect(p.frame, &r, TRUE);
}

// An empty note brings the selection back into the bar. noteIsRefusal is left as it is, so Accept
// sets it separately.
void SetNote(Picker& p, const std::string& note) {
    p.note = note;
    UpdateSelection(p);
}

const char* CloseReasonText(LPARAM reason) {
    // Only the low 16 bits choose the text; codes without a case of their own get the general one.
    switch (reason & 0xFFFF) {
    case BROWSE_CLOSE_START:
        return "the directory context could not be opened";
    case BROWSE_CLOSE_NOCLIENT:
        return "the directory client is not installed or could not be initialised";
    default:
        return "the browser could not be created or could not show the top of the tree";
    }
}

bool RegisterWindowClasses(HINSTANCE instance) {
    WNDCLASSA frame = {};
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = instance;
    frame.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    frame.hbrBackground = (HBRUSH)(intptr_t)(COLOR_BTNFACE + 1);
    // Room for the Picker pointer at offset 0, which PickerOf reads; 8 bytes hold a 64-bit
    // pointer.
    frame.cbWndExtra = 8;
    frame.lpszClassName = kFrameClass;
    return RegisterClassA(&frame) && RegisterButtonClass(instance) && RegisterFindClasses(instance);
}

// --title, or "Select objects" and the tree's name as the library has it.
std::string WindowTitle(const Options& o) {
    // A given title wins outright. Otherwise the tree option is used, and the library's tree name
    // only when that option is empty and the call returns 0; with neither, the title has no dash.
    if (!o.title.empty()) return o.title;
    std::string tree = o.tree;
    char name[64] = {};
    auto treeName = reinterpret_cast<PFN_GetNDSTreeName>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("VESDIR32.DLL"), "GetNDSTreeName")));
    if (tree.empty() && treeName && treeName(0, name, sizeof name) == 0) tree = name;
    // The dash in the window's code page.
    const char* dash = o.codePage == 65001  ? " \xE2\x80\x94 "
                       : o.codePage == 1252 ? " \x97 "
                                            : " - ";
    return tree.empty() ? "Select objects" : "Select objects" + std::string(dash) + tree;
}

// Makes the frame, then the children, then starts the browser, in that order because each step
// uses the one before. True means that the windows exist, not that the start succeeded: a failed
// start shows up later as a WM_CLOSE for the browser, which RunWindow and Drain look for.
bool CreatePickerWindow(Picker& p, HINSTANCE self) {
    const Options& o = *p.options;
    p.font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                         ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "DejaVu Sans");
    // The last argument hands the record to FrameProc's WM_NCCREATE.
    p.frame = CreateWindowExA(0, kFrameClass, WindowTitle(o).c_str(),
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 440, 560, nullptr,
                              nullptr, self, &p);
    if (!p.frame) return false;
    // Again once made: the display's window is created before the frame has its text.
    SetWindowTextA(p.frame, WindowTitle(o).c_str());
    RECT client;
    GetClientRect(p.frame, &client);
    DWORD browserStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | BROWSE_STYLE_HOMEEND_LEFT |
                         (o.multiple ? BROWSE_STYLE_MULTISELECT : 0);
    p.browser = CreateWindowExA(0, VESDIR32_BROWSER_CLASS, "", browserStyle, 0, 0, client.right,
                                client.bottom - kBarHeight, p.frame, (HMENU)(intptr_t)ID_BROWSER,
                                self, nullptr);
    if (!p.browser) {
        std::fprintf(stderr, "vesdir-pick: %s\n", CloseReasonText(BROWSE_CLOSE_FAILED));
        return false;
    }
    p.ok = CreateButton(p.frame, ID_OK, "OK", p.font, self);
    p.cancel = CreateButton(p.frame, ID_CANCEL, "Cancel", p.font, self);
    p.findField = CreateFindField(p.frame, ID_FIND, self);
    p.results = CreateResultList(p.frame, ID_RESULTS, self);
    p.scope = CreateButton(p.frame, ID_SCOPE, "Everywhere", p.font, self);
    SetFindFont(p.findField, p.font);
    SetFindFont(p.results, p.font);
    // Placed by hand, as a WM_SIZE sent while the frame was made found no children to move.
    Layout(p, client.right, client.bottom);
    if (HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID); tree && p.font)
        SendMessageA(tree, WM_SETFONT, (WPARAM)p.font, 0);
    if (!o.tree.empty()) SendMessageA(p.browser, AMT_SETTREENAME, 0, (LPARAM)o.tree.c_str());

    // classNames holds pointers into the strings of listedClasses, so the two are rebuilt together
    // and listedClasses must not change while the browser may still read p.start. Both live in the
    // record, not on this function's stack.
    p.listedClasses = ListedClasses(o.classes);
    p.classNames.clear();
    for (const std::string& c : p.listedClasses)
        p.classNames.push_back(c.c_str());
    p.classNames.push_back(nullptr);
    // With no class asked for, the browser gets a null list and not the contents of listedClasses.
    p.start.classNames = o.classes.empty() ? nullptr : p.classNames.data();
    p.start.objectHook = nullptr;
    if (DisplayIsOpen() && A11yStart(p.frame)) {
        A11yAdd(p.findField, A11yRole::FindField);
        A11yAdd(p.scope, A11yRole::Button);
        A11yAdd(p.browser, A11yRole::Tree);
        // The status entry has no window of its own, because the bar is painted on the frame;
        // UpdateSelection supplies its text.
        A11yAdd(nullptr, A11yRole::Status);
        A11yAdd(p.ok, A11yRole::Button);
        A11yAdd(p.cancel, A11yRole::Button);
    }
    ShowWindow(p.frame, SW_SHOW);
    UpdateWindow(p.frame);
    // Comes after the font, the tree name and the class list, so that the first lines are listed
    // with all of them in place.
    SendMessageA(p.browser, AMT_START, o.typed ? BROWSE_TYPED_NAMES : 0, (LPARAM)&p.start);
    // The keys work from the start, on the selected line (the start selects it but leaves the
    // tree's focus line where it was).
    long selected = (long)SendMessageA(p.browser, AMT_GETFIRSTSELECTED, 0, 0);
    // A negative line means that nothing is selected, as after a failed start.
    if (selected >= 0) SendMessageA(p.browser, AMT_SELECTLINE, (WPARAM)selected, 0);
    if (HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID)) SetFocus(tree);
    return true;
}

bool RunWindow(Picker& p) {
    MSG m;
    // Once before the loop too, for a box shown while the window was being created and started.
    ExplainLibraryBox(p);
    // p.done is tested before GetMessageA, which would otherwise block for one more message after
    // OK or Cancel.
    while (!p.done && GetMessageA(&m, nullptr, 0, 0)) {
        // Caught before dispatch and only for the browser's own handle; a WM_CLOSE for the frame
        // goes on to FrameProc and cancels.
        if (m.hwnd == p.browser && m.message == WM_CLOSE) {
            std::fprintf(stderr, "vesdir-pick: %s\n", CloseReasonText(m.lParam));
            return false;
        }
        // Ctrl+F, or / outside the field, goes to the find field.
        bool inFind = m.hwnd == p.findField || m.hwnd == p.results;
        if ((m.message == WM_KEYDOWN && m.wParam == 'F' && GetKeyState(VK_CONTROL) < 0) ||
            (m.message == WM_CHAR && m.wParam == '/' && m.hwnd != p.findField)) {
            // The key is used up here, so the '/' that opened the field is not typed into it.
            SetFocus(p.findField);
            continue;
        }
        // Escape cancels wherever the focus is, as in a dialog, but in the find field and
        // its results, where it goes back to the tree.
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE && !inFind) {
            Cancel(p);
            break;
        }
        // Asked before TranslateMessage, so a key it handles produces no WM_CHAR.
        if (DialogKey(p, m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
        ExplainLibraryBox(p);
    }
    return true;
}

// Runs everything that is waiting (posted messages, painting) without blocking.
void Drain(Picker& p) {
    MSG m;
    // The limit ends the loop even when handling messages keeps posting new ones.
    for (int guard = 0; guard < 100000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); guard++) {
        if (m.hwnd == p.browser && m.message == WM_CLOSE) {
            std::fprintf(stderr, "vesdir-pick: %s\n", CloseReasonText(m.lParam));
            std::exit(2);
        }
        DispatchMessageA(&m);
    }
    ExplainLibraryBox(p);
    PlatPaintAll();
}

// Tells whoever drives the picker (end-to-end tests) where the tree's lines are: the tree's
// client origin in window coordinates and the line height the browser's settings give.
void ReportReady(Picker& p) {
    HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID);
    POINT origin = {0, 0};
    if (tree) ClientToScreen(tree, &origin);
    // Both corners are in screen coordinates, so their difference is the tree's place inside the
    // frame, borders and title included.
    RECT frame;
    GetWindowRect(p.frame, &frame);
    int lineHeight = 0;
    if (tree) {
        HDC dc = GetDC(tree);
        HGDIOBJ old = p.font ? SelectObject(dc, p.font) : nullptr;
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        if (old) SelectObject(dc, old);
        ReleaseDC(tree, dc);
        // A font of height 15 without external leading gives 17, raised to 19 and then to 20; one
        // of height 19 gives 21, then 22.
        lineHeight = tm.tmHeight + tm.tmExternalLeading + 2;
        if (lineHeight < 19) lineHeight = 19; // the picture slots' height
        lineHeight += lineHeight & 1;         // dotted lines keep it even
    }
    std::fprintf(stderr, "vesdir-pick: ready tree=%d,%d line=%d\n", (int)(origin.x - frame.left),
                 (int)(origin.y - frame.top), lineHeight);
}
