// The test client's controls, reached through the module the library loaded.
#pragma once

#include "browser_host.h"
#include "fakeclient/fake_directory.h"

namespace browser_test {

// Binds the test client's control functions at run time, so a test calls them in the very module
// that holds the directory state. Fake() fills one static instance and returns that same instance
// on later calls. ok turns true only once the last pointer is found; until then pointers may be
// null, so check ok before calling one.
struct FakeDirectory {
    decltype(&FakeDirReset) reset;
    decltype(&FakeDirAdd) add;
    decltype(&FakeDirRemove) remove;
    decltype(&FakeDirSetNameContext) setNameContext;
    decltype(&FakeDirSetBatchSize) setBatchSize;
    decltype(&FakeDirFailCall) failCall;
    decltype(&FakeDirFilterTokens) filterTokens;
    decltype(&FakeDirFilterValues) filterValues;
    decltype(&FakeDirLiveHandles) liveHandles;
    decltype(&FakeDirCalls) calls;
    bool ok = false;
};

// Loads the library with the test client (once per process) and binds its controls.
inline FakeDirectory& Fake() {
    static FakeDirectory f;
    if (f.ok) return f;
    LoadLibraryOnce(BinaryDir() + "/tests/browser/fakeclient/modules");
    HMODULE net = LoadLibraryA("NETWIN32.DLL");
    if (!net) return f;
    auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
            reinterpret_cast<void*>(GetProcAddress(net, name)));
        return fn != nullptr;
    };
    // && stops at the first name not found, so the pointers after it stay null and ok stays false;
    // the next Fake() tries again.
    f.ok = bind(f.reset, "FakeDirReset") && bind(f.add, "FakeDirAdd") &&
           bind(f.remove, "FakeDirRemove") && bind(f.setNameContext, "FakeDirSetNameContext") &&
           bind(f.setBatchSize, "FakeDirSetBatchSize") && bind(f.failCall, "FakeDirFailCall") &&
           bind(f.filterTokens, "FakeDirFilterTokens") &&
           bind(f.filterValues, "FakeDirFilterValues") &&
           bind(f.liveHandles, "FakeDirLiveHandles") && bind(f.calls, "FakeDirCalls");
    return f;
}

} // namespace browser_test
