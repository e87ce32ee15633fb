// Loading and unloading the library with different directory clients around it: none, complete,
// incomplete, failing. Each case runs in a child copy of this program placed in a folder of its
// own (program in bin/, libraries in lib/), so that the only client modules it can find are the
// fake ones the case names.
#include "browser/browser.h"
#include "frame/frame.h"
#include "platform/vesplat.h"
#include "tests/frame/fake_client.h"
#include "tree/window/window.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern "C" {
__attribute__((visibility("default"))) FakeClientControl g_fakeClient;
__attribute__((visibility("default"))) void FakeClientLog(const char* event);
}

namespace {

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

} // namespace

extern "C" void FakeClientLog(const char* event) {
    Log().push_back(event);
}

namespace {

using Strings = std::vector<std::string>;

struct Case {
    const char* name;
    const char* clientSet; // folder of fake modules, or null for none
    int32_t initResult;
    int32_t localeFails;
    int32_t ndsReady;
    Strings loadLog;   // the client calls of one load
    Strings unloadLog; // the client calls of one unload
    bool treeNameKnown;
};

const Strings kFullLoad = {"NETWIN32 attach", "LOCWIN32 attach", "CLXWIN32 attach",
                           "NWLlocaleconv zeroed", "NWInitUnicodeTables 49 1252"};
const Strings kFullUnload = {"NWFreeUnicodeTables", "CLXWIN32 detach", "LOCWIN32 detach",
                             "NETWIN32 detach"};

const Case kCases[] = {
    {"NoClient", nullptr, 0, 0, 0, {}, {}, false},
    {"Complete", "complete", 0, 0, 1, kFullLoad, kFullUnload, true},
    {"MissingDirectoryEntry",
     "missing-nwds",
     0,
     0,
     0,
     {"NETWIN32 attach", "NETWIN32 detach"},
     {},
     false},
    {"MissingUnicodeEntry",
     "missing-unicode",
     0,
     0,
     0,
     {"NETWIN32 attach", "LOCWIN32 attach", "LOCWIN32 detach", "NETWIN32 detach"},
     {},
     false},
    {"NoLocaleModule", "net-only", 0, 0, 0, {"NETWIN32 attach", "NETWIN32 detach"}, {}, false},
    {"NoConnectionModule",
     "no-clx",
     0,
     0,
     1,
     {"NETWIN32 attach", "LOCWIN32 attach", "NWLlocaleconv zeroed", "NWInitUnicodeTables 49 1252"},
     {"NWFreeUnicodeTables", "LOCWIN32 detach", "NETWIN32 detach"},
     false},
    // tables that were never made are not freed; the modules still go
    {"UnicodeInitFails",
     "complete",
     -1,
     0,
     0,
     {"NETWIN32 attach", "LOCWIN32 attach", "CLXWIN32 attach", "NWLlocaleconv zeroed",
      "NWInitUnicodeTables 49 1252"},
     {"CLXWIN32 detach", "LOCWIN32 detach", "NETWIN32 detach"},
     true},
    {"LocaleFails",
     "complete",
     0,
     1,
     0,
     {"NETWIN32 attach", "LOCWIN32 attach", "CLXWIN32 attach", "NWLlocaleconv zeroed"},
     {"CLXWIN32 detach", "LOCWIN32 detach", "NETWIN32 detach"},
     true},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case* FindCase(const char* name) {
    for (const Case& c : kCases)
        if (name && std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

bool ClassRegistered(const char* name) {
    WNDCLASSA wc{};
    return GetClassInfoA(g_library.moduleInstance, name, &wc) != 0;
}

Strings TakeLog() {
    Strings out;
    out.swap(Log());
    return out;
}

bool ClientEmpty() {
    DirectoryClient empty{};
    return std::memcmp(&g_client, &empty, sizeof empty) == 0;
}

bool SamePixels(HBITMAP a, HBITMAP b, int width, int height) {
    HDC da = CreateCompatibleDC(nullptr), db = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(da, a), ob = SelectObject(db, b);
    bool same = true;
    for (int y = 0; y < height && same; ++y)
        for (int x = 0; x < width && same; ++x)
            same = GetPixel(da, x, y) == GetPixel(db, x, y);
    SelectObject(da, oa);
    SelectObject(db, ob);
    DeleteDC(da);
    DeleteDC(db);
    return same;
}

// One load of the library and what it must leave.
void CheckLoaded(const Case& c, HMODULE module) {
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(g_library.moduleInstance, module);
    EXPECT_EQ(LibCompletedNDSInit(), c.ndsReady);
    EXPECT_EQ(g_library.classesReady, 1);
    EXPECT_TRUE(ClassRegistered(TREE_CLASS_NAME));
    EXPECT_TRUE(ClassRegistered(BROWSER_CLASS_NAME));
    // each row of the object-class table with its own picture: the bitmap of that row's
    // resource, of the size the table gives
    struct PictureRow {
        int resource, width, height;
    } rows[OBJECT_CLASS_ROWS] = {{1, 18, 17},  {16, 16, 16}, {2, 18, 17}, {3, 18, 17}, {4, 18, 17},
                                 {5, 18, 17},  {6, 16, 16},  {7, 16, 16}, {8, 16, 16}, {9, 16, 16},
                                 {10, 16, 16}, {11, 16, 16}, {12, 17, 16}};
    for (int row = 0; row < OBJECT_CLASS_ROWS; ++row) {
        SCOPED_TRACE(testing::Message() << "object-class row " << row);
        HBITMAP picture = g_library.objectClassPictures[row];
        ASSERT_NE(picture, nullptr);
        BITMAP bm{};
        ASSERT_TRUE(GetObjectA(picture, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, rows[row].width);
        EXPECT_EQ(bm.bmHeight, rows[row].height);
        HBITMAP fresh = LoadBitmapA(module, MAKEINTRESOURCEA(rows[row].resource));
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(SamePixels(picture, fresh, rows[row].width, rows[row].height));
        DeleteObject(fresh);
    }
    EXPECT_EQ(TakeLog(), c.loadLog);
    // a client that failed to load is released at once; a loaded one stays until the unload
    EXPECT_EQ(ClientEmpty(), c.unloadLog.empty());

    // GetNDSTreeName: the padded name, a name with its own underscore, the client's result
    // passed on; without the client -1 and an empty string
    struct NameCase {
        const char* written;
        int32_t result;
        const char* expected;
    } names[] = {
        {"ACME_______________________", 0, "ACME"},
        {"SALES_TREE__________________", 0, "SALES"},
        {"NOPADDING", 0x8801, "NOPADDING"},
    };
    for (const NameCase& n : names) {
        std::snprintf(g_fakeClient.connName, sizeof g_fakeClient.connName, "%s", n.written);
        g_fakeClient.connResult = n.result;
        char buffer[48];
        std::memset(buffer, 'x', sizeof buffer);
        int32_t result = GetNDSTreeName(7, buffer, sizeof buffer);
        if (c.treeNameKnown) {
            EXPECT_EQ(result, n.result) << n.written;
            EXPECT_STREQ(buffer, n.expected);
            EXPECT_EQ(TakeLog(), Strings{"NWCCGetConnInfo 7 4 48"});
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_STREQ(buffer, "");
            EXPECT_TRUE(TakeLog().empty());
        }
    }
    // a buffer the client fills to its end without a terminator is read no further, and a name
    // that did not fit is no name: an empty string and a failure, never an unterminated success;
    // a name that fits with its terminator comes back whole
    const int32_t length = 16;
    struct FullCase {
        int fillWhole;
        int32_t clientResult, result;
        std::string expected;
    } full[] = {
        {1, 0, -1, ""},
        {1, 0x8801, 0x8801, ""},
        {0, 0, 0, std::string(length - 1, 'B')},
    };
    for (const FullCase& f : full) {
        g_fakeClient.fillWhole = f.fillWhole;
        g_fakeClient.connResult = f.clientResult;
        std::snprintf(g_fakeClient.connName, sizeof g_fakeClient.connName, "%s",
                      std::string(length - 1, 'B').c_str());
        std::unique_ptr<char[]> exact(new char[length]);
        std::memset(exact.get(), 'x', length);
        int32_t result = GetNDSTreeName(3, exact.get(), length);
        EXPECT_EQ(result, c.treeNameKnown ? f.result : -1) << f.fillWhole << " " << f.clientResult;
        EXPECT_EQ(std::string(exact.get(), strnlen(exact.get(), length)),
                  c.treeNameKnown ? f.expected : "");
        EXPECT_LT(strnlen(exact.get(), length), static_cast<size_t>(length));
    }
    g_fakeClient.fillWhole = 0;
    TakeLog();
    EXPECT_EQ(GetNDSTreeName(3, nullptr, 10), -1);
    char one[1] = {'x'};
    EXPECT_EQ(GetNDSTreeName(3, one, 0), -1);
    EXPECT_EQ(one[0], 'x');
    EXPECT_TRUE(TakeLog().empty());
}

void CheckUnloaded(const Case& c) {
    EXPECT_EQ(TakeLog(), c.unloadLog);
    EXPECT_EQ(g_library.classesReady, 0);
    EXPECT_EQ(g_library.ndsReady, 0);
    EXPECT_FALSE(ClassRegistered(TREE_CLASS_NAME));
    EXPECT_FALSE(ClassRegistered(BROWSER_CLASS_NAME));
    for (HBITMAP picture : g_library.objectClassPictures)
        EXPECT_EQ(picture, nullptr);
    EXPECT_TRUE(ClientEmpty());
}

// ---- the child side

TEST(IsolatedLoad, Run) {
    const Case* c = FindCase(std::getenv("VES_FRAME_CASE"));
    ASSERT_NE(c, nullptr);
    if (c->clientSet) {
        std::string dir =
            std::string(std::getenv("VES_FRAME_FAKES")) + "/fakeclient-" + c->clientSet;
        PlatAddModulePath(dir.c_str());
    }
    g_fakeClient.initResult = c->initResult;
    g_fakeClient.localeFails = c->localeFails;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first load" : "second load");
        HMODULE module = LoadLibraryA("VESDIR32.DLL");
        CheckLoaded(*c, module);
        ASSERT_TRUE(FreeLibrary(module));
        CheckUnloaded(*c);
    }
}

// The browser class is taken already: the load fails and leaves no class and no client behind.
TEST(IsolatedLoad, BrowserClassTaken) {
    PlatAddModulePath(
        (std::string(std::getenv("VES_FRAME_FAKES")) + "/fakeclient-complete").c_str());
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = BROWSER_CLASS_NAME;
    ASSERT_TRUE(RegisterClassA(&wc));
    EXPECT_EQ(LoadLibraryA("VESDIR32.DLL"), nullptr);
    WNDCLASSA out{};
    EXPECT_FALSE(GetClassInfoA(nullptr, TREE_CLASS_NAME, &out));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(ClientEmpty());
    EXPECT_EQ(g_library.classesReady, 0);
}

// ---- the parent side

std::string OwnFile(const void* symbol) {
    Dl_info info{};
    return dladdr(symbol, &info) && info.dli_fname ? fs::canonical(info.dli_fname).string() : "";
}

// A copy of this program and the two libraries, away from any client module.
const fs::path& IsolatedCopy() {
    static fs::path root = [] {
        char pattern[] = "/tmp/ves-frame-XXXXXX";
        fs::path dir = mkdtemp(pattern);
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "lib");
        fs::copy_file(fs::canonical("/proc/self/exe"), dir / "bin" / "frame_tests");
        for (const void* symbol : {reinterpret_cast<const void*>(&PlatAddModulePath),
                                   reinterpret_cast<const void*>(&LibCompletedNDSInit)}) {
            fs::path lib = OwnFile(symbol);
            fs::copy_file(lib, dir / "lib" / lib.filename());
        }
        std::atexit([] { fs::remove_all(IsolatedCopy()); });
        return dir;
    }();
    return root;
}

std::string RunIsolated(const std::string& filter, const char* caseName, int* status) {
    std::string cmd =
        "env -u VES_MODULE_PATH VES_FRAME_CASE=" + std::string(caseName ? caseName : "") +
        " VES_FRAME_ISOLATED=1 VES_FRAME_FAKES=" FRAME_FAKE_DIR " " +
        (IsolatedCopy() / "bin" / "frame_tests").string() + " --gtest_filter=" + filter + " 2>&1";
    std::string output;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return "popen failed";
    }
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, n);
    *status = pclose(pipe);
    return output;
}

class ClientLoading : public ::testing::TestWithParam<Case> {};

TEST_P(ClientLoading, LoadUnloadLoadAgain) {
    int status = 0;
    std::string output = RunIsolated("IsolatedLoad.Run", GetParam().name, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Clients, ClientLoading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(LibraryLoad, FailsWhenTheBrowserClassIsTaken) {
    int status = 0;
    std::string output = RunIsolated("IsolatedLoad.BrowserClassTaken", nullptr, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace

// The isolated cases only make sense in the copy; everywhere else (ctest's listing included) they
// are filtered out.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("VES_FRAME_ISOLATED")) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += filter.find('-') == std::string::npos ? "-IsolatedLoad.*" : ":IsolatedLoad.*";
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
