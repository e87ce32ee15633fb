// A window procedure that writes down every message, and a fixture that starts each test from a
// clean window system on the manual clock.
#pragma once

#include "platform/vesplat.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace pu {

struct Rec {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

inline std::vector<Rec>& Log() {
    static std::vector<Rec> log;
    return log;
}

// Answers a message instead of DefWindowProcA when it returns a value.
using Hook = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Hook& CurrentHook() {
    static Hook hook;
    return hook;
}

inline LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back(Rec{h, m, w, l});
    if (CurrentHook())
        if (auto r = CurrentHook()(h, m, w, l)) return *r;
    return DefWindowProcA(h, m, w, l);
}

constexpr const char* kPlain = "PuPlain";
constexpr const char* kDbl = "PuDblClk";
constexpr const char* kOwnDC = "PuOwnDC";

inline void RegisterTestClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.cbWndExtra = 8;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kPlain;
    ASSERT_TRUE(RegisterClassA(&wc));
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kDbl;
    ASSERT_TRUE(RegisterClassA(&wc));
    wc.style = CS_OWNDC;
    wc.lpszClassName = kOwnDC;
    ASSERT_TRUE(RegisterClassA(&wc));
}

// The messages of one window, in order, keeping only those asked for (all when none are).
inline std::vector<UINT> MessagesOf(HWND h, std::vector<UINT> only = {}) {
    std::vector<UINT> out;
    for (const Rec& r : Log())
        if (r.hwnd == h && (only.empty() || std::count(only.begin(), only.end(), r.msg)))
            out.push_back(r.msg);
    return out;
}

inline std::vector<Rec> RecordsOf(HWND h, UINT msg) {
    std::vector<Rec> out;
    for (const Rec& r : Log())
        if (r.hwnd == h && r.msg == msg) out.push_back(r);
    return out;
}

// Dispatches everything waiting; returns how many messages went out.
inline int Pump() {
    MSG m;
    int n = 0;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&m);
        ++n;
    }
    return n;
}

class PlatUser : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterTestClasses();
        PlatResetWindows();
        PlatUseManualClock(TRUE);
        PlatSetIdleHook(nullptr, nullptr);
        Log().clear();
        CurrentHook() = nullptr;
    }
    void TearDown() override {
        CurrentHook() = nullptr;
        PlatSetIdleHook(nullptr, nullptr);
        PlatResetWindows();
        Log().clear();
    }
    // A shown popup at a known screen place: (100, 50), 200 x 150.
    HWND Top(const char* cls = kPlain, DWORD style = WS_POPUP | WS_VISIBLE) {
        return CreateWindowExA(0, cls, "top", style, 100, 50, 200, 150, nullptr, nullptr, nullptr,
                               nullptr);
    }
    HWND Child(HWND parent, int x, int y, int w, int h, DWORD style = WS_VISIBLE, int id = 0,
               const char* cls = kPlain) {
        return CreateWindowExA(0, cls, "child", WS_CHILD | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                               nullptr);
    }
};

} // namespace pu
