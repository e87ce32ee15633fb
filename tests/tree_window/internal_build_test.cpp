// The programs built on the library's internal build load that very copy with LoadLibraryA: one
// set of window classes in the process, and the internals they look at are the loaded library's.
#include "frame/frame.h"
#include "include/vesdir32.h"
#include "tests/support/library.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

TEST(InternalBuild, LoadLibraryFindsTheLinkedCopy) {
    HMODULE library = ves_test::Library();
    ASSERT_NE(library, nullptr);
    char loaded[4096];
    ASSERT_GT(GetModuleFileNameA(library, loaded, sizeof loaded), 0u);
    Dl_info linked{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&LibCompletedNDSInit), &linked), 0);
    EXPECT_EQ(std::filesystem::canonical(loaded), std::filesystem::canonical(linked.dli_fname));
    EXPECT_EQ(g_library.moduleInstance, library);
}

} // namespace
