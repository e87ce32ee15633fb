// A host for the browser tests: loads the library, owns a parent window that records the
// browser's WM_COMMAND notifications, creates and starts browsers through messages, pumps the
// queue (noting the close reasons the browser posts to itself), and records the error boxes and
// beeps the platform saw.
#pragma once

#include "browser/browser.h"
#include "frame/frame.h"
#include "include/vesdir32.h"
#include "platform/vesplat.h"
#include "tree/content/content.h"
#include "tree/window/window.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace browser_test {

struct Box {
    HWND owner;
    std::string text;
    std::string caption;
};

struct Command {
    int id;
    int code;
    HWND from;
};

// One record serves the whole process. Each new Host empties it, so counts and boxes belong to the
// latest Host.
struct Record {
    std::vector<Box> boxes;
    std::vector<Command> commands;
    std::vector<LPARAM> closeReasons;
    int beeps = 0;
    std::vector<UINT> beepTypes;
};

// The static inside an inline function gives every source file that includes this header the same
// record.
inline Record& Seen() {
    static Record r;
    return r;
}

// For a control's notification, the low word of wParam is its id, the high word the code, and
// lParam the control's window.
inline LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND)
        Seen().commands.push_back({LOWORD(wParam), HIWORD(wParam), (HWND)lParam});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Answers at once with IDOK, so a box never waits for a user. Null strings are stored as empty
// ones.
inline int BoxAnswer(void*, HWND owner, const char* text, const char* caption, UINT) {
    Seen().boxes.push_back({owner, text ? text : "", caption ? caption : ""});
    return IDOK;
}

inline void Beep(void*, UINT type) {
    ++Seen().beeps;
    Seen().beepTypes.push_back(type);
}

// Loads the library once per process, after adding moduleDir (if any) to the module search.
inline HMODULE LoadLibraryOnce(const std::string& moduleDir) {
    static HMODULE library = nullptr;
    // Once the library is loaded, later calls return here, so their moduleDir has no effect.
    if (library) return library;
    if (!moduleDir.empty()) PlatAddModulePath(moduleDir.c_str());
    library = LoadLibraryA("VESDIR32");
    PlatSetMessageBoxHandler(BoxAnswer, nullptr);
    PlatSetBeepHandler(Beep, nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BrowserTestHost";
    // Host creates its parent window from this class, so LoadLibraryOnce must run before the first
    // Host is built.
    RegisterClassA(&wc);
    return library;
}

inline std::string BinaryDir() {
    const char* d = std::getenv("VES_BINARY_DIR");
#ifdef BROWSER_TEST_BINARY_DIR
    return d && *d ? d : BROWSER_TEST_BINARY_DIR;
#else
    return d && *d ? d : ".";
#endif
}

// Level and button are both -1 when the tree has no node for the line.
struct Line {
    std::string name; // AMT_GETLINENAME
    LRESULT result;
    int level;
    int button;
};

class Host {
  public:
    explicit Host(DWORD style = 0, int width = 320, int height = 480) {
        // Cleared before the windows exist, so that whatever their creation triggers is kept.
        Seen() = Record();
        parent = CreateWindowExA(0, "BrowserTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                 0, width + 40, height + 60, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        // For a child window the menu argument carries the control id, which Commands later
        // matches.
        browser = CreateWindowExA(0, VESDIR32_BROWSER_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0,
                                  0, width, height, parent, (HMENU)(intptr_t)kId,
                                  GetModuleHandleA(nullptr), nullptr);
    }
    ~Host() {
        if (parent && IsWindow(parent)) DestroyWindow(parent);
        Pump();
    }

    static constexpr int kId = 4711;
    HWND parent = nullptr;
    HWND browser = nullptr;

    void Pump() {
        MSG m;
        // Ends when the queue is empty. The limit of 100000 messages keeps a window that posts
        // without end from hanging the test.
        for (int guard = 0; guard < 100000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
            // Noted before dispatch, since handling the message may destroy the window. A WM_CLOSE
            // that is sent rather than posted bypasses the queue and is not recorded.
            if (m.message == WM_CLOSE && m.hwnd == browser) Seen().closeReasons.push_back(m.lParam);
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(browser, msg, w, l); }

    void Start(uint32_t flags, const char* const* classes = nullptr, void* hook = nullptr) {
        // Kept in a member, so the pointer passed below stays valid for as long as the Host lives.
        start = BrowseStart{classes, hook};
        Send(AMT_START, flags, (LPARAM)&start);
        Pump();
    }

    HWND Tree() const { return (HWND)GetWindowLongA(browser, BROWSER_SLOT_TREE); }
    int LineCount() const {
        TreeInstance* ti = GetTreeInstance(Tree());
        return ti ? ti->content.lineCount : 0;
    }

    // Every line as the host sees it: its full name and AMT_GETLINENAME's result.
    std::vector<Line> Lines() {
        std::vector<Line> out;
        for (int i = 0; i < LineCount(); ++i)
            out.push_back(LineAt(i));
        return out;
    }
    Line LineAt(int i) {
        int length = (int)Send(AMT_GETLINENAMELENGTH, i);
        // One extra byte holds the terminator: "user00001.Big" has length 13 and gets 14 bytes.
        // The 0x7f filler makes bytes the browser failed to write show up in comparisons.
        std::string name(length + 1, '\x7f');
        LRESULT r = Send(AMT_GETLINENAME, i, (LPARAM)name.data());
        name.resize(length);
        TreeNode* node = GetLineNode(Tree(), i);
        return {name, r, node ? GetNodeLevel(Tree(), node) : -1, node ? node->button : -1};
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const Line& l : Lines())
            out.push_back(l.name);
        return out;
    }
    // Returns the first match, or -1. It rereads every line, so the index holds only until the
    // tree changes.
    int LineOf(const std::string& fullName) {
        auto names = Names();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == fullName) return (int)i;
        return -1;
    }

    // Activates a line as the user would: make it the focus line, then press Return.
    void Activate(int line) {
        Send(AMT_SELECTLINE, line);
        Pump();
        // Key input goes to the focus window, so the tree needs the focus before Return is
        // pressed.
        SetFocus(Tree());
        PlatKeyInput(VK_RETURN, TRUE);
        PlatKeyInput(VK_RETURN, FALSE);
        Pump();
    }

    // Counts since this Host was built. Each comparison adds 0 or 1.
    int Commands(int code) const {
        int n = 0;
        for (const Command& c : Seen().commands)
            n += c.code == code && c.id == kId;
        return n;
    }

  private:
    BrowseStart start = {};
};

} // namespace browser_test
