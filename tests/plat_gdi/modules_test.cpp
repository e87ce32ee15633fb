/*
 * Loads small probe libraries through the platform's module calls and checks load counting, symbol
 * and resource lookup, file search and module names. A probe's DllMain calls back into this
 * program through PlatProbeRecord, which appends to g_events, and the tests read that list to see
 * which attach and detach calls were made and in what order. The fixture empties the list before
 * each test. A test that loads a module also frees it, because a module left loaded would not
 * attach again in the next one.
 */
#include "platform/vesplat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Event {
    std::string module;
    HINSTANCE instance;
    DWORD reason;
};
std::vector<Event> g_events;

} // namespace

// Called by the probe modules' DllMain.
extern "C" __attribute__((visibility("default"))) void
PlatProbeRecord(const char* module, HINSTANCE instance, DWORD reason) {
    // Runs inside LoadLibraryA or FreeLibrary. The name is copied into a std::string, so the event
    // outlives the module whose literal was passed.
    g_events.push_back({module, instance, reason});
}

namespace {

// Without VES_BINARY_DIR the folder is relative, so the tests then depend on the working
// directory.
std::string LibDir() {
    const char* b = std::getenv("VES_BINARY_DIR");
    return b ? std::string(b) + "/lib" : std::string("lib");
}

struct PlatGdiModules : ::testing::Test {
    void SetUp() override { g_events.clear(); }
};

TEST_F(PlatGdiModules, LoadCallsAttachOnceAndFreeCallsDetachAtZero) {
    HMODULE m = LoadLibraryA("PLATPROBE.DLL");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].module, "probe");
    EXPECT_EQ(g_events[0].instance, m);
    EXPECT_EQ(g_events[0].reason, static_cast<DWORD>(DLL_PROCESS_ATTACH));
    // the same file by another name is the same module, counted, not attached again
    HMODULE again = LoadLibraryA((LibDir() + "/libplatprobe.so").c_str());
    EXPECT_EQ(again, m);
    // A lookup by name takes no reference, so the two loads above are balanced by exactly two
    // FreeLibrary calls below.
    EXPECT_EQ(GetModuleHandleA("platprobe"), m);
    EXPECT_EQ(g_events.size(), 1u);
    using AnswerProc = int (*)(void);
    // The step through void (*)() avoids GCC's warning about casts between unlike function types.
    auto answer = reinterpret_cast<AnswerProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(m, "ProbeAnswer")));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(m, "malloc"), nullptr); // a dependency's symbol, not the module's
    EXPECT_EQ(GetProcAddress(m, "NoSuchEntry"), nullptr);
    char path[512];
    DWORD n = GetModuleFileNameA(m, path, sizeof path);
    EXPECT_GT(n, 0u);
    EXPECT_NE(std::string(path).find("/libplatprobe.so"), std::string::npos) << path;

    // The count goes from 2 to 1 here without a detach; the next call takes it to 0 and DllMain
    // runs again.
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(g_events.size(), 1u); // still loaded once
    EXPECT_TRUE(FreeLibrary(m));
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1].reason, static_cast<DWORD>(DLL_PROCESS_DETACH));
    EXPECT_EQ(g_events[1].instance, m);
    EXPECT_FALSE(FreeLibrary(m)); // already unloaded
    EXPECT_EQ(GetProcAddress(m, "ProbeAnswer"), nullptr);
    EXPECT_EQ(GetModuleHandleA("PLATPROBE.DLL"), nullptr);
}

TEST_F(PlatGdiModules, RefusedAttachGivesNullAfterDetach) {
    EXPECT_EQ(LoadLibraryA("PLATREFUSE.DLL"), nullptr);
    // A DllMain that returns FALSE on attach is still called once more with detach, so two events
    // are expected from one failed load.
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].reason, static_cast<DWORD>(DLL_PROCESS_ATTACH));
    EXPECT_EQ(g_events[1].reason, static_cast<DWORD>(DLL_PROCESS_DETACH));
    EXPECT_EQ(GetModuleHandleA("PLATREFUSE.DLL"), nullptr);
}

TEST_F(PlatGdiModules, MissingModulesAndBadHandles) {
    EXPECT_EQ(LoadLibraryA("NOSUCHMODULE.DLL"), nullptr);
    // 126 is ERROR_MOD_NOT_FOUND. It is read before the next call can overwrite it.
    EXPECT_EQ(GetLastError(), 126u);
    EXPECT_EQ(LoadLibraryA("/no/such/dir/libx.so"), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    int notAModule = 0;
    // Non-null and readable, but never handed out by the loader, so it must be refused by lookup
    // and not by a null check.
    auto* bogus = reinterpret_cast<HMODULE>(&notAModule);
    EXPECT_FALSE(FreeLibrary(bogus));
    EXPECT_EQ(GetProcAddress(bogus, "ProbeAnswer"), nullptr);
    EXPECT_EQ(GetModuleHandleA("NOSUCHMODULE.DLL"), nullptr);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(PlatGdiModules, OpenFileExistUsesTheModuleSearch) {
    OFSTRUCT of{};
    EXPECT_NE(OpenFile("PLATPROBE.DLL", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_NE(std::string(of.szPathName).find("libplatprobe.so"), std::string::npos)
        << of.szPathName;
    EXPECT_TRUE(g_events.empty()); // only looked at, not loaded
    OFSTRUCT missing{};
    EXPECT_EQ(OpenFile("NOSUCHMODULE.DLL", &missing, OF_EXIST), HFILE_ERROR);
    // 2 is ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(missing.nErrCode, 2);
    EXPECT_EQ(missing.szPathName[0], 0);
}

TEST_F(PlatGdiModules, AddedPathIsSearched) {
    // A folder that does not exist comes first, so the search has to carry on past it.
    PlatAddModulePath("/nonexistent-folder");
    PlatAddModulePath(LibDir().c_str());
    HMODULE m = LoadLibraryA("platprobe.dll");
    ASSERT_NE(m, nullptr);
    FreeLibrary(m);
}

TEST_F(PlatGdiModules, ResourcesComeThroughTheModule) {
    HMODULE m = LoadLibraryA("PLATPROBE.DLL");
    ASSERT_NE(m, nullptr);
    char buf[32];
    // The result excludes the terminator: a max of 6 leaves room for the 5 letters of "Probe", and
    // a max of 1 for the terminator alone. The unknown id 8 also gives 0, yet still empties the
    // buffer.
    struct Case {
        UINT id;
        int max;
        int result;
        const char* text;
    } cases[] = {{7, 32, 10, "Probe text"}, {7, 6, 5, "Probe"}, {7, 1, 0, ""}, {8, 32, 0, ""}};
    for (const auto& c : cases) {
        // The filler leaves no old terminator behind, so a call that wrote nothing would fail the
        // text comparison.
        std::fill(std::begin(buf), std::end(buf), 'x');
        EXPECT_EQ(LoadStringA(m, c.id, buf, c.max), c.result) << c.id << "/" << c.max;
        EXPECT_STREQ(buf, c.text);
    }
    HBITMAP bmp = LoadBitmapA(m, MAKEINTRESOURCEA(5));
    ASSERT_NE(bmp, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    // The resource has 4 bits a pixel; loading expands its palette indexes to 32-bit colours.
    EXPECT_EQ(bm.bmBitsPixel, 32);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0)); // the bottom row comes first in a DIB
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
    // GDI does not delete a bitmap that is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_EQ(LoadBitmapA(m, MAKEINTRESOURCEA(6)), nullptr);

    // Counts bitmap loads from here: the second fails once and the third works again.
    PlatFailBitmapLoad(2);
    HBITMAP first = LoadBitmapA(m, MAKEINTRESOURCEA(5));
    HBITMAP second = LoadBitmapA(m, MAKEINTRESOURCEA(5));
    HBITMAP third = LoadBitmapA(m, MAKEINTRESOURCEA(5));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    DeleteObject(first);
    DeleteObject(third);
    FreeLibrary(m);
    // once unloaded, the module's resources are gone with it
    EXPECT_EQ(LoadStringA(m, 7, buf, sizeof buf), 0);
}

TEST_F(PlatGdiModules, ProgramModule) {
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(self, nullptr);
    char path[512];
    ASSERT_GT(GetModuleFileNameA(self, path, sizeof path), 0u);
    EXPECT_NE(std::string(path).find("plat_gdi_kernel_test"), std::string::npos) << path;
    char tiny[4];
    // A full buffer returns its own size, 4: three characters of the path and the terminator.
    EXPECT_EQ(GetModuleFileNameA(self, tiny, sizeof tiny), 4u); // truncated, still terminated
    EXPECT_EQ(tiny[3], 0);
    // The probes find this function by the same kind of lookup, so the program must export it for
    // events to arrive.
    EXPECT_NE(GetProcAddress(self, "PlatProbeRecord"), nullptr);
}

} // namespace
