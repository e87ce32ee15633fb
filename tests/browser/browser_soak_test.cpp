// A host that runs for days, in rounds: the browser driven through its messages on the LDIF
// backend (a large container and a small one opened and closed, restarts, new windows, the
// library unloaded and loaded again). Whatever the first rounds set up, the later rounds must add
// nothing: heap, RSS, descriptors, GDI objects and windows stay flat.
//
// This program does not link the library: LoadLibraryA maps it and FreeLibrary really unmaps it.
#include "browser/browser.h"
#include "include/vesdir32.h"
#include "platform/vesplat.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// the sanitizer runtime's own count (GCC installs no header for it)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build is some ten times slower and its quarantine holds freed blocks for a while;
// fewer and smaller rounds still cross every path, and the first rounds fill the quarantine.
constexpr int kRounds = 8, kBigObjects = 4000, kBigOpens = 2, kSmallOpens = 20, kRestarts = 10,
              kNewWindows = 20;
#else
constexpr int kRounds = 50, kBigObjects = 30000, kBigOpens = 2, kSmallOpens = 60, kRestarts = 20,
              kNewWindows = 60;
#endif

// Heap bytes in use: exact, where RSS moves by whole pages and keeps what malloc gave back.
long HeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long>(mallinfo2().uordblks);
#endif
}

long RssKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long Descriptors() {
    long n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

struct Usage {
    long heap, rssKb, fds, gdi, windows;
};

Usage Measure() {
    return {HeapBytes(), RssKb(), Descriptors(), PlatLiveGdiObjects(), PlatLiveWindows()};
}

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int AnswerBox(void* ctx, HWND, const char*, const char*, UINT) {
    ++*static_cast<int*>(ctx);
    return IDOK;
}

void Pump() {
    MSG m;
    for (int guard = 0; guard < 100000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// A host window with a started browser filling it, as the README's host makes one.
struct Host {
    HWND parent = nullptr, browser = nullptr;
    BrowseStart start = {nullptr, nullptr};

    Host() {
        parent = CreateWindowExA(0, "SoakHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 360,
                                 540, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        browser = CreateWindowExA(0, VESDIR32_BROWSER_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 320,
                                  480, parent, (HMENU)100, GetModuleHandleA(nullptr), nullptr);
        Start();
    }
    ~Host() {
        DestroyWindow(parent);
        Pump();
    }
    void Start() {
        SendMessageA(browser, AMT_START, 0, (LPARAM)&start);
        Pump();
    }
    LRESULT CountLines() const {
        LRESULT n = 0;
        while (SendMessageA(browser, AMT_GETLINENAMELENGTH, n, 0) > 0)
            ++n;
        return n;
    }
    int LineOf(const char* fullName) const {
        char name[260];
        for (int i = 0; SendMessageA(browser, AMT_GETLINENAMELENGTH, i, 0) > 0; ++i)
            if (SendMessageA(browser, AMT_GETLINENAME, i, (LPARAM)name) >= 0 &&
                std::string(name) == fullName)
                return i;
        return -1;
    }
    // Opens or closes a container as the user would: the focus line, then Return.
    void Activate(int line) {
        SendMessageA(browser, AMT_SELECTLINE, line, 0);
        Pump();
        SetFocus((HWND)GetWindowLongA(browser, BROWSER_SLOT_TREE));
        PlatKeyInput(VK_RETURN, TRUE);
        PlatKeyInput(VK_RETURN, FALSE);
        Pump();
    }
};

class BrowserSoak : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ =
            std::string(BROWSER_TEST_BINARY_DIR) + "/soak_" + std::to_string(getpid()) + ".ldif";
        std::ofstream out(path_);
        out << "version: 1\n\ndn: o=Soak\nobjectClass: organization\no: Soak\n\n";
        out << "dn: ou=Big,o=Soak\nobjectClass: organizationalUnit\nou: Big\n\n";
        out << "dn: ou=Small,o=Soak\nobjectClass: organizationalUnit\nou: Small\n\n";
        for (int i = 0; i < kBigObjects; ++i)
            out << "dn: cn=u" << i << ",ou=Big,o=Soak\nobjectClass: inetOrgPerson\nsn: x\ncn: u"
                << i << "\n\n";
        for (int i = 0; i < 6; ++i)
            out << "dn: cn=s" << i << ",ou=Small,o=Soak\nobjectClass: inetOrgPerson\nsn: x\ncn: s"
                << i << "\n\n";
        out.close();
        for (const char* v : {"VESDIR_CONFIG", "VESDIR_URI", "VESDIR_BASE", "VESDIR_PAGESIZE"})
            unsetenv(v);
        setenv("VESDIR_LDIF", path_.c_str(), 1);
        setenv("VESDIR_CONTEXT", "Soak", 1);
        PlatSetMessageBoxHandler(AnswerBox, &boxes_);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SoakHost";
        RegisterClassA(&wc);
    }
    void TearDown() override { std::remove(path_.c_str()); }

    std::string path_;
    int boxes_ = 0;
};

// One round of a host's day: what it does most, each a number of times.
void Round(int round) {
    HMODULE library = LoadLibraryA(VESDIR32_MODULE);
    ASSERT_NE(library, nullptr);
    auto ready = (PFN_LibCompletedNDSInit)(void*)GetProcAddress(library, "LibCompletedNDSInit");
    ASSERT_TRUE(ready && ready()) << "directory client not loaded";
    {
        Host h;
        const int big = h.LineOf("Big.Soak"), small = h.LineOf("Small.Soak");
        ASSERT_GE(big, 0) << round;
        ASSERT_GE(small, 0) << round;
        const LRESULT closed = h.CountLines();
        for (int i = 0; i < kBigOpens; ++i) {
            h.Activate(big);
            ASSERT_EQ(h.CountLines(), closed + kBigObjects) << round;
            h.Activate(big);
            ASSERT_EQ(h.CountLines(), closed) << round;
        }
        // below Big, which stays closed: Small's line does not move
        for (int i = 0; i < kSmallOpens; ++i) {
            h.Activate(small);
            ASSERT_EQ(h.CountLines(), closed + 6) << round;
            h.Activate(small);
        }
        for (int i = 0; i < kRestarts; ++i)
            h.Start();
        ASSERT_EQ(h.CountLines(), closed) << round;
    }
    for (int i = 0; i < kNewWindows; ++i) {
        Host h;
        ASSERT_GT(h.CountLines(), 0) << round;
    }
    ASSERT_TRUE(FreeLibrary(library));
}

TEST_F(BrowserSoak, LaterRoundsAddNothing) {
    std::vector<Usage> after;
    for (int r = 0; r < kRounds; ++r) {
        Round(r);
        if (HasFatalFailure()) return;
        after.push_back(Measure());
    }
    EXPECT_EQ(boxes_, 0);
    const Usage& mid = after[kRounds / 2 - 1];
    const Usage& end = after.back();
    for (int r = 0; r < kRounds; ++r)
        std::printf("round %2d: heap %ld B, RSS %ld kB, fds %ld, GDI %ld, windows %ld\n", r,
                    after[r].heap, after[r].rssKb, after[r].fds, after[r].gdi, after[r].windows);
    // The second half of the rounds: within 4 kB of heap, a few pages of RSS, nothing else. The
    // heap's slack is the system's: glibc's list of exit functions takes a 1040-byte block now and
    // then as libraries with static destructors are loaded again. A leak per unload or per window
    // made is more (a kilobyte a round, or the handle table doubling: 8 kB here).
    EXPECT_LE(end.heap - mid.heap, 4096);
#if !defined(__SANITIZE_ADDRESS__)
    // the sanitizer keeps freed memory in its quarantine and the shadow of every mapping made
    EXPECT_LE(end.rssKb - mid.rssKb, 2048);
#endif
    EXPECT_EQ(end.fds, mid.fds);
    EXPECT_EQ(end.gdi, mid.gdi);
    EXPECT_EQ(end.windows, 0);
    EXPECT_EQ(mid.windows, 0);
}

} // namespace
