// vesdir-pick: a directory object picker. It loads the library as any host does, puts a browser
// into its main window with a bar below (the full name of the current selection, OK, Cancel), and
// prints the full names of what the user picks.
#include "apps/vesdir-pick/directory_client.h"
#include "apps/vesdir-pick/find_field.h"
#include "apps/vesdir-pick/options.h"
#include "apps/vesdir-pick/output.h"
#include "apps/vesdir-pick/remember.h"
#include "display/display.h"
#include "vesdir32.h"
#include "platform/vesplat.h"
#include "platform/win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum {
    ID_BROWSER = 100,
    ID_FIND = 101,
    ID_RESULTS = 102,
    ID_SCOPE = 103,
    ID_OK = IDOK,
    ID_CANCEL = IDCANCEL
};
const int kBarHeight = 34;
const int kFindHeight = 30;
const int kScopeWidth = 104;
const int kButtonWidth = 76;

struct Picker {
    HWND frame = nullptr;
    HWND browser = nullptr;
    HWND ok = nullptr;
    HWND cancel = nullptr;
    HFONT font = nullptr;
    std::string selection; // full name of the current selection, ANSI
    bool done = false;
    int status = 1;
    std::vector<std::string> picked;
    // Find: the field, its scope toggle, the results shown in the tree's place.
    HWND findField = nullptr, results = nullptr, scope = nullptr;
    bool findBelow = false; // below the current container instead of the whole directory
    std::vector<FoundObject> found;
    std::string note; // what the last find said, shown in the bar
    DirectoryClient client;
    bool clientOpen = false;
    const Options* options = nullptr;
};
Picker g_picker;

std::string ToUtf8(const std::string& ansi) {
    // ASCII is itself in every ANSI code page, and most names are ASCII.
    bool ascii = true;
    for (char c : ansi)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return ansi;
    std::vector<uint16_t> wide(ansi.size() + 1);
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), (int)wide.size());
    if (n <= 0) return ansi;
    std::string out(ansi.size() * 3 + 1, '\0');
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), (int)out.size(), nullptr,
                                nullptr);
    out.resize(m > 0 ? m - 1 : 0);
    return out;
}

// Full name of a line of the browser, and its class identifier (-1 for none).
bool LineName(HWND browser, int line, std::string* name, int* classId) {
    LRESULT len = SendMessageA(browser, AMT_GETLINENAMELENGTH, (WPARAM)line, 0);
    if (len <= 0) return false;
    std::vector<char> buf((size_t)len + 1, '\0');
    LRESULT cls = SendMessageA(browser, AMT_GETLINENAME, (WPARAM)line, (LPARAM)buf.data());
    *name = buf.data();
    *classId = (int)cls;
    return true;
}

std::vector<int> SelectedLines(HWND browser) {
    LRESULT count = SendMessageA(browser, AMT_GETSELCOUNT, 0, 0);
    std::vector<int> lines(count > 0 ? (size_t)count : 0);
    if (count > 0) SendMessageA(browser, AMT_GETSELLINES, 0, (LPARAM)lines.data());
    return lines;
}

void UpdateSelection() {
    Picker& p = g_picker;
    std::string name;
    int cls = -1;
    LRESULT first = SendMessageA(p.browser, AMT_GETFIRSTSELECTED, 0, 0);
    p.selection.clear();
    if (first >= 0 && LineName(p.browser, (int)first, &name, &cls)) p.selection = name;
    RECT r;
    GetClientRect(p.frame, &r);
    r.top = r.bottom - kBarHeight;
    InvalidateRect(p.frame, &r, TRUE);
}

// Takes the selected objects; false when nothing pickable is selected.
bool Accept() {
    Picker& p = g_picker;
    p.picked.clear();
    for (int line : SelectedLines(p.browser)) {
        std::string name;
        int cls = -1;
        // The top of the tree and disabled objects cannot be picked.
        if (!LineName(p.browser, line, &name, &cls) || cls < 0 || cls == BROWSE_DISABLED_CLASS)
            continue;
        p.picked.push_back(name);
    }
    if (p.picked.empty()) {
        MessageBeep(0);
        return false;
    }
    p.status = 0;
    p.done = true;
    return true;
}

void Cancel() {
    g_picker.picked.clear();
    g_picker.status = 1;
    g_picker.done = true;
}

void Layout(int width, int height) {
    Picker& p = g_picker;
    int top = p.findField ? kFindHeight : 0;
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

void PaintBar(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    RECT bar = {r.left, r.bottom - kBarHeight, r.right - 2 * (kButtonWidth + 6) - 6, r.bottom};
    HGDIOBJ oldFont = g_picker.font ? SelectObject(dc, g_picker.font) : nullptr;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    std::string text = !g_picker.note.empty()       ? g_picker.note
                       : g_picker.selection.empty() ? "Nothing selected"
                                                    : g_picker.selection;
    ExtTextOutA(dc, bar.left + 8, bar.top + (kBarHeight - tm.tmHeight) / 2,
                ETO_CLIPPED | ETO_OPAQUE, &bar, text.c_str(), (UINT)text.size(), nullptr);
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

void SetNote(const std::string& note) {
    g_picker.note = note;
    UpdateSelection();
}

// The results in the tree's place, or the tree back.
void ShowResults(bool show) {
    Picker& p = g_picker;
    ShowWindow(p.results, show ? SW_SHOW : SW_HIDE);
    ShowWindow(p.browser, show ? SW_HIDE : SW_SHOW);
}

void BackToTree() {
    Picker& p = g_picker;
    ShowResults(false);
    SetNote("");
    if (HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID)) SetFocus(tree);
}

// The container the selection is in (or is), for a find below it.
std::string CurrentContainer() {
    Picker& p = g_picker;
    LRESULT first = SendMessageA(p.browser, AMT_GETFIRSTSELECTED, 0, 0);
    std::string name;
    int cls = -1;
    if (first < 0 || !LineName(p.browser, (int)first, &name, &cls) || cls < 0) return "[Root]";
    return BrowseIsContainerClass(cls) ? name : ContainerOf(name);
}

bool OpenClient() {
    Picker& p = g_picker;
    std::string error;
    if (!p.clientOpen && !p.client.Open(p.options->typed, error)) {
        std::fprintf(stderr, "vesdir-pick: %s\n", error.c_str());
        return false;
    }
    p.clientOpen = true;
    return true;
}

void RunFind() {
    Picker& p = g_picker;
    std::string text = FindFieldText(p.findField);
    if (text.empty() || !OpenClient()) {
        MessageBeep(0);
        return;
    }
    bool more = false;
    int32_t rc = FindObjects(p.client, p.findBelow ? CurrentContainer() : "[Root]", text,
                             p.options->classes, 0, p.found, more);
    if (rc) {
        SetNote("The find failed (" + std::to_string(rc) + ")");
        MessageBeep(0);
        return;
    }
    if (p.found.empty()) {
        SetNote("Nothing found");
        MessageBeep(0);
        return;
    }
    std::vector<std::string> lines;
    for (const FoundObject& f : p.found)
        lines.push_back(f.name);
    SetResults(p.results, lines);
    ShowResults(true);
    SetFocus(p.results);
    SetNote(more ? "The first " + std::to_string(lines.size()) + " found; more match: find less"
                 : std::to_string(lines.size()) + (lines.size() == 1 ? " object" : " objects") +
                       " found");
}

// Opens the tree down to the result and selects it, so that OK picks it; or says why not.
void OpenResult() {
    Picker& p = g_picker;
    int i = ResultSelection(p.results);
    if (i < 0 || i >= (int)p.found.size()) return;
    const std::string& name = p.found[(size_t)i].name;
    ShowResults(false);
    SetNote("");
    LRESULT line = SendMessageA(p.browser, AMT_SELECTNAME, 0, (LPARAM)name.c_str());
    if (line < 0) {
        std::string why = line == BROWSE_NAME_LEFTOUT
                              ? " was not opened: its container holds more objects than the "
                                "tree's 32767 lines"
                              : " is not among its container's objects";
        std::fprintf(stderr, "vesdir-pick: %s%s\n", ToUtf8(name).c_str(), why.c_str());
        SetNote(name + why);
        MessageBeep(0);
    }
    UpdateSelection();
    if (HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID)) SetFocus(tree);
}

void OnFindCommand(int id, int code) {
    Picker& p = g_picker;
    if (id == ID_SCOPE) {
        p.findBelow = !p.findBelow;
        SetWindowTextA(p.scope, p.findBelow ? "In container" : "Everywhere");
        InvalidateRect(p.scope, nullptr, TRUE);
    } else if (code == FIND_SEARCH) {
        RunFind();
    } else if (code == FIND_BACK) {
        BackToTree();
    } else if (code == FIND_TO_LIST && IsWindowVisible(p.results)) {
        SetFocus(p.results);
    } else if (code == FIND_CHOSEN) {
        OpenResult();
    }
}

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Picker& p = g_picker;
    switch (msg) {
    case WM_SIZE:
        Layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        PaintBar(hwnd);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == ID_BROWSER && (HWND)lParam == p.browser) {
            if (HIWORD(wParam) == BROWSE_CMD_SELCHANGE) UpdateSelection();
            if (HIWORD(wParam) == BROWSE_CMD_LEFTOUT) {
                long leftOut = (long)SendMessageA(p.browser, AMT_GETLEFTOUT, 0, 0);
                std::string how = leftOut < 0 ? "some" : std::to_string(leftOut);
                std::fprintf(stderr,
                             "vesdir-pick: %s objects of this container were not shown: the tree "
                             "holds at most 32767 lines; list fewer with --class\n",
                             how.c_str());
            }
            if (HIWORD(wParam) == BROWSE_CMD_ACTIVATE) {
                // Return or a double click on an object that is not a container picks it;
                // on a container the browser opens or closes it.
                LRESULT first = SendMessageA(p.browser, AMT_GETFIRSTSELECTED, 0, 0);
                std::string name;
                int cls = -1;
                if (first >= 0 && LineName(p.browser, (int)first, &name, &cls) && cls >= 0 &&
                    cls != 256 && !BrowseIsContainerClass(cls))
                    Accept();
            }
        } else if (LOWORD(wParam) == ID_FIND || LOWORD(wParam) == ID_RESULTS ||
                   LOWORD(wParam) == ID_SCOPE) {
            OnFindCommand(LOWORD(wParam), HIWORD(wParam));
        } else if (LOWORD(wParam) == ID_OK) {
            Accept();
        } else if (LOWORD(wParam) == ID_CANCEL) {
            Cancel();
        }
        return 0;
    case WM_CLOSE:
        Cancel();
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// A push button: the platform has no controls of its own, so the picker brings its two.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        bool pressed = GetWindowLongA(hwnd, 0) != 0;
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &r, face);
        DeleteObject(face);
        HBRUSH light =
            CreateSolidBrush(GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
        HBRUSH dark =
            CreateSolidBrush(GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW));
        RECT t = {r.left, r.top, r.right, r.top + 1}, l = {r.left, r.top, r.left + 1, r.bottom};
        RECT b = {r.left, r.bottom - 1, r.right, r.bottom},
             rr = {r.right - 1, r.top, r.right, r.bottom};
        FillRect(dc, &t, light);
        FillRect(dc, &l, light);
        FillRect(dc, &b, dark);
        FillRect(dc, &rr, dark);
        DeleteObject(light);
        DeleteObject(dark);
        char text[64] = {};
        GetWindowTextA(hwnd, text, sizeof text);
        HGDIOBJ oldFont = g_picker.font ? SelectObject(dc, g_picker.font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SIZE sz;
        GetTextExtentPointA(dc, text, lstrlenA(text), &sz);
        int off = pressed ? 1 : 0;
        TextOutA(dc, (r.right - sz.cx) / 2 + off, (r.bottom - sz.cy) / 2 + off, text,
                 lstrlenA(text));
        if (oldFont) SelectObject(dc, oldFont);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetCapture(hwnd);
        SetWindowLongA(hwnd, 0, 1);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONUP: {
        bool wasPressed = GetWindowLongA(hwnd, 0) != 0;
        SetWindowLongA(hwnd, 0, 0);
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        RECT r;
        GetClientRect(hwnd, &r);
        POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (wasPressed && PtInRect(&r, pt))
            PostMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0),
                         (LPARAM)hwnd);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

const char* CloseReasonText(LPARAM reason) {
    switch (reason & 0xFFFF) {
    case 0xFFFA:
        return "the directory context could not be opened";
    case 0xFFE6:
        return "the directory client is not installed or could not be initialised";
    default:
        return "the browser could not be created or could not show the top of the tree";
    }
}

int Depth(const std::string& name) {
    if (name == "[Root]") return 0;
    int depth = 1;
    for (size_t i = 0; i < name.size(); i++) {
        if (name[i] == '\\') {
            i++;
            continue;
        }
        if (name[i] == '.') depth++;
    }
    return depth;
}

// The lines of the tree as indented text: what the snapshot shows, readable in a terminal.
void PrintLines(HWND browser) {
    std::vector<int> selected = SelectedLines(browser);
    for (int line = 0;; line++) {
        std::string name;
        int cls = -1;
        if (!LineName(browser, line, &name, &cls)) break;
        bool isSel = false;
        for (int s : selected)
            isSel = isSel || s == line;
        // Show the object's own name, indented by its depth.
        std::string leaf = name;
        for (size_t i = 0; i < name.size(); i++) {
            if (name[i] == '\\') {
                i++;
                continue;
            }
            if (name[i] == '.') {
                leaf = name.substr(0, i);
                break;
            }
        }
        std::printf("%s%s%s\n", std::string((size_t)Depth(name) * 2, ' ').c_str(),
                    ToUtf8(leaf).c_str(), isSel ? "  *" : "");
    }
}

// Headless, boxes are answered OK and written to standard error; a snapshot run counts them, as
// a start that showed one did not work.
int g_boxes = 0;

int AnswerBox(void*, HWND, const char* text, const char* caption, UINT) {
    ++g_boxes;
    std::fprintf(stderr, "[MessageBox] %s: %s\n", caption, text);
    return IDOK;
}

// Runs everything that is waiting (posted messages, painting) without blocking.
void Drain() {
    MSG m;
    for (int guard = 0; guard < 100000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); guard++) {
        if (m.hwnd == g_picker.browser && m.message == WM_CLOSE) {
            std::fprintf(stderr, "vesdir-pick: %s\n", CloseReasonText(m.lParam));
            std::exit(2);
        }
        DispatchMessageA(&m);
    }
    PlatPaintAll();
}

// Tells whoever drives the picker (end-to-end tests) where the tree's lines are: the tree's
// client origin in window coordinates and the line height the browser's settings give.
void ReportReady() {
    Picker& p = g_picker;
    HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID);
    POINT origin = {0, 0};
    if (tree) ClientToScreen(tree, &origin);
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
        lineHeight = tm.tmHeight + tm.tmExternalLeading + 2;
        if (lineHeight < 19) lineHeight = 19; // the picture slots' height
        lineHeight += lineHeight & 1;         // dotted lines keep it even
    }
    std::fprintf(stderr, "vesdir-pick: ready tree=%d,%d line=%d\n", (int)(origin.x - frame.left),
                 (int)(origin.y - frame.top), lineHeight);
}

// Prints each object as --format says; false when the client could not say what one is.
bool PrintObjects(const std::vector<std::string>& names, const Options& o) {
    Picker& p = g_picker;
    bool ok = true;
    for (const std::string& name : names) {
        VesdirObjectIdentity id = {};
        if (NeedsIdentity(o.format)) {
            int32_t rc = OpenClient() ? p.client.identity(p.client.context, name.c_str(), &id) : -1;
            if (rc) {
                std::fprintf(stderr, "vesdir-pick: %s: the directory cannot say what it is (%d)\n",
                             ToUtf8(name).c_str(), (int)rc);
                ok = false;
                continue;
            }
        }
        std::printf("%s\n", OutputLine(o.format, name, &id, ToUtf8).c_str());
    }
    std::fflush(stdout);
    return ok;
}

// --find: no window, the matching objects printed; 1 when none matched.
int FindWithoutWindow(const Options& o) {
    Picker& p = g_picker;
    if (!OpenClient()) return 2;
    bool more = false;
    std::vector<FoundObject> found;
    int32_t rc = FindObjects(p.client, o.context.empty() ? "[Root]" : o.context, o.find, o.classes,
                             NeedsIdentity(o.format) ? VESDIR_FIND_IDENTITY : 0, found, more);
    if (rc) {
        std::fprintf(stderr, "vesdir-pick: the find failed (%d)\n", (int)rc);
        return 2;
    }
    if (more)
        std::fprintf(stderr, "vesdir-pick: more objects match than the %zu printed; find less\n",
                     found.size());
    std::vector<std::string> names;
    for (const FoundObject& f : found)
        names.push_back(f.name);
    if (!PrintObjects(names, o)) return 2;
    return found.empty() ? 1 : 0;
}

// Without --context, the container of the last pick on this directory, while it is one.
void StartWhereLeft(const Options& o) {
    if (!o.context.empty() || o.noRemember) return;
    std::string container = RecallContainer(DirectoryKey(o.ldif, o.ldapUri, o.ldapBase));
    if (container.empty() || container == "[Root]") return;
    std::string error;
    if (OpenClient() && g_picker.client.IsContainer(container) &&
        !g_picker.client.Set("context", container, error))
        std::fprintf(stderr, "vesdir-pick: %s\n", error.c_str());
}

} // namespace

int main(int argc, char** argv) {
    Options opts;
    switch (ParseOptions(argc, argv, &opts)) {
    case ParseResult::Done:
        return 0;
    case ParseResult::Bad:
        return 2;
    case ParseResult::Run:
        break;
    }
    std::string error;
    if (!ConfigureClient(g_picker.client, opts, error)) {
        std::fprintf(stderr, "vesdir-pick: %s\n", error.c_str());
        return 2;
    }
    PlatSetCodePage((UINT)opts.codePage);
    g_picker.options = &opts;
    // With --snapshot, a find is shown in the window instead.
    if (opts.finding && opts.snapshot.empty()) return FindWithoutWindow(opts);
    StartWhereLeft(opts);
    bool headless = !opts.snapshot.empty() || !DisplayOpen(opts.scale);
    if (headless) PlatSetMessageBoxHandler(AnswerBox, nullptr);

    HMODULE lib = LoadLibraryA("VESDIR32.DLL");
    if (!lib) {
        std::fprintf(stderr, "vesdir-pick: the VESDIR32 library could not be loaded\n");
        return 2;
    }
    auto ready = reinterpret_cast<PFN_LibCompletedNDSInit>(
        reinterpret_cast<void*>(GetProcAddress(lib, "LibCompletedNDSInit")));
    if (ready && !ready()) std::fprintf(stderr, "vesdir-pick: the directory client is not ready\n");

    HINSTANCE self = GetModuleHandleA(nullptr);
    WNDCLASSA frameClass = {};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = self;
    frameClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    frameClass.hbrBackground = (HBRUSH)(intptr_t)(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = "VesPickFrame";
    WNDCLASSA buttonClass = frameClass;
    buttonClass.lpfnWndProc = ButtonProc;
    buttonClass.cbWndExtra = 8;
    buttonClass.lpszClassName = "VesPickButton";
    if (!RegisterClassA(&frameClass) || !RegisterClassA(&buttonClass) || !RegisterFindClasses(self))
        return 2;

    Picker& p = g_picker;
    p.font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                         ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "DejaVu Sans");
    p.frame = CreateWindowExA(0, "VesPickFrame", "Pick a directory object",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 440, 560, nullptr,
                              nullptr, self, nullptr);
    if (!p.frame) return 2;
    RECT client;
    GetClientRect(p.frame, &client);
    DWORD browserStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | BROWSE_STYLE_HOMEEND_LEFT |
                         (opts.multiple ? BROWSE_STYLE_MULTISELECT : 0);
    p.browser = CreateWindowExA(0, "REZOZU32", "", browserStyle, 0, 0, client.right,
                                client.bottom - kBarHeight, p.frame, (HMENU)(intptr_t)ID_BROWSER,
                                self, nullptr);
    if (!p.browser) {
        std::fprintf(stderr, "vesdir-pick: %s\n", CloseReasonText(0xFFFF));
        return 2;
    }
    p.ok = CreateWindowExA(0, "VesPickButton", "OK", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, p.frame,
                           (HMENU)(intptr_t)ID_OK, self, nullptr);
    p.cancel = CreateWindowExA(0, "VesPickButton", "Cancel", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                               p.frame, (HMENU)(intptr_t)ID_CANCEL, self, nullptr);
    p.findField = CreateFindField(p.frame, ID_FIND, self);
    p.results = CreateResultList(p.frame, ID_RESULTS, self);
    p.scope = CreateWindowExA(0, "VesPickButton", "Everywhere", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                              p.frame, (HMENU)(intptr_t)ID_SCOPE, self, nullptr);
    SetFindFont(p.findField, p.font);
    SetFindFont(p.results, p.font);
    Layout(client.right, client.bottom);
    if (HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID); tree && p.font)
        SendMessageA(tree, WM_SETFONT, (WPARAM)p.font, 0);
    if (!opts.tree.empty()) SendMessageA(p.browser, AMT_SETTREENAME, 0, (LPARAM)opts.tree.c_str());

    std::vector<const char*> classNames;
    for (const std::string& c : opts.classes)
        classNames.push_back(c.c_str());
    classNames.push_back(nullptr);
    BrowseStart start = {};
    start.classNames = opts.classes.empty() ? nullptr : classNames.data();
    start.objectHook = nullptr;
    ShowWindow(p.frame, SW_SHOW);
    UpdateWindow(p.frame);
    SendMessageA(p.browser, AMT_START, opts.typed ? BROWSE_TYPED_NAMES : 0, (LPARAM)&start);

    Drain();
    UpdateSelection();
    if (headless) {
        Drain(); // paints the bar with the selection
        if (opts.finding) {
            SetFindFieldText(p.findField, opts.find);
            RunFind();
            Drain();
        }
        if (!opts.snapshot.empty()) {
            if (!PlatWritePng(p.frame, opts.snapshot.c_str())) {
                std::fprintf(stderr, "vesdir-pick: cannot write %s\n", opts.snapshot.c_str());
                return 2;
            }
            if (IsWindowVisible(p.results))
                for (const FoundObject& f : p.found)
                    std::printf("%s\n", ToUtf8(f.name).c_str());
            else
                PrintLines(p.browser);
            if (g_boxes) {
                std::fprintf(stderr, "vesdir-pick: the start showed an error box\n");
                return 2;
            }
            return 0;
        }
        std::fprintf(stderr, "vesdir-pick: no display; use --snapshot FILE.png\n");
        PrintLines(p.browser);
        return 1;
    }

    ReportReady();
    MSG m;
    while (!p.done && GetMessageA(&m, nullptr, 0, 0)) {
        if (m.hwnd == p.browser && m.message == WM_CLOSE) {
            std::fprintf(stderr, "vesdir-pick: %s\n", CloseReasonText(m.lParam));
            return 2;
        }
        // Ctrl+F, or / outside the field, goes to the find field.
        bool inFind = m.hwnd == p.findField || m.hwnd == p.results;
        if ((m.message == WM_KEYDOWN && m.wParam == 'F' && GetKeyState(VK_CONTROL) < 0) ||
            (m.message == WM_CHAR && m.wParam == '/' && m.hwnd != p.findField)) {
            SetFocus(p.findField);
            continue;
        }
        // Escape cancels wherever the focus is, as in a dialog, but in the find field and
        // its results, where it goes back to the tree.
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE && !inFind) {
            Cancel();
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (!PrintObjects(p.picked, opts)) p.status = 2;
    if (p.status == 0 && !opts.noRemember && !p.picked.empty() &&
        !RememberContainer(DirectoryKey(opts.ldif, opts.ldapUri, opts.ldapBase),
                           ContainerOf(p.picked.front())))
        std::fprintf(stderr, "vesdir-pick: the last container could not be remembered\n");
    DestroyWindow(p.frame);
    DisplayClose();
    return p.status;
}
