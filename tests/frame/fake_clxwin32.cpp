// A fake CLXWIN32: the connection information, written as the test program says.
#include "platform/win32.h" // before the client header, which uses its size_t
#include "client/nwapi.h"
#include "tests/frame/fake_client.h"

#include <cstdio>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) FakeClientLog("CLXWIN32 attach");
    if (reason == DLL_PROCESS_DETACH) FakeClientLog("CLXWIN32 detach");
    return TRUE;
}

// The answer and the result code are independent: the buffer is written even when connResult
// reports a failure.
FAKE_EXPORT int32_t NWCCGetConnInfo(uint32_t connection, uint32_t infoType, uint32_t length,
                                    void* buffer) {
    char line[96];
    std::snprintf(line, sizeof line, "NWCCGetConnInfo %u %u %u", connection, infoType, length);
    FakeClientLog(line);
    char* out = static_cast<char*>(buffer);
    if (g_fakeClient.fillWhole) {
        std::memset(out, 'A', length);
    } else if (length > 0) {
        // The count includes the terminator: "Acme" gives 5, copied whole into 16 bytes, but a
        // length of 3 takes just "Acm" and leaves it unterminated. A length of 0 writes nothing.
        size_t n = std::strlen(g_fakeClient.connName) + 1;
        std::memcpy(out, g_fakeClient.connName, n < length ? n : length);
    }
    return g_fakeClient.connResult;
}
