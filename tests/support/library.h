// Test support: the library loaded once per test program through the platform (so its entry point
// runs as in a host), a top-level parent window that records what its children tell it, and a
// capture of message boxes.
#pragma once

#include "platform/vesplat.h"
#include "platform/win32.h"
#include "tree/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ves_test {

// The library as a host loads it; stays loaded until the program ends.
inline HMODULE Library() {
    static HMODULE module = LoadLibraryA("VESDIR32.DLL");
    return module;
}

// One message a parent window received from a child (notifications, commands).
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // for the tree notifications that carry the control's event record: a copy of its first
    // bytes as they were while the message was handled; empty otherwise
    std::vector<unsigned char> record;
};

inline std::vector<Received>& ParentLog() {
    static std::vector<Received> log;
    return log;
}

// Bytes of the record copied from a notification's lParam.
inline constexpr size_t kRecordCopy = sizeof(NotifyInfo);

inline LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND || (msg >= WM_USER && msg < 0x8000)) {
        Received r{msg, wParam, lParam, {}};
        // the tree's selection, activation and right-click notifications point at its record
        const bool record = msg == TN_SELCHANGE || msg == TN_ACTIVATE || msg == TN_RIGHTCLICK;
        if (record && lParam) {
            auto* p = reinterpret_cast<const unsigned char*>(lParam);
            r.record.assign(p, p + kRecordCopy);
        }
        ParentLog().push_back(r);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline const char* ParentClassName() {
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS; // usable with any instance, the library's included
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "VesTestParent";
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    return "VesTestParent";
}

// Message boxes shown while it lives: answered with IDOK and recorded.
class BoxCapture {
  public:
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };
    BoxCapture() { PlatSetMessageBoxHandler(&BoxCapture::Handle, this); }
    ~BoxCapture() { PlatSetMessageBoxHandler(nullptr, nullptr); }
    BoxCapture(const BoxCapture&) = delete;
    BoxCapture& operator=(const BoxCapture&) = delete;
    const std::vector<Box>& boxes() const { return boxes_; }

  private:
    static int Handle(void* ctx, HWND owner, const char* text, const char* caption, UINT type) {
        static_cast<BoxCapture*>(ctx)->boxes_.push_back(
            {owner, text ? text : "", caption ? caption : "", type});
        return IDOK;
    }
    std::vector<Box> boxes_;
};

// A fixture with the library loaded and a visible top-level parent window of 400 x 300.
class LibraryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_NE(Library(), nullptr) << "VESDIR32.DLL did not load"; }

    void SetUp() override {
        library_ = Library();
        ASSERT_NE(library_, nullptr);
        ParentLog().clear();
        parent_ = CreateWindowExA(0, ParentClassName(), "test parent",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400,
                                  300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
    }

    void TearDown() override {
        if (parent_ && IsWindow(parent_)) DestroyWindow(parent_);
        PlatResetWindows();
        ParentLog().clear();
    }

    HMODULE library_ = nullptr;
    HWND parent_ = nullptr;
};

} // namespace ves_test
