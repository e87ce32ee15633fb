// A fake LOCWIN32: the locale record and the unicode tables, answering as the test program says.
#include "platform/win32.h" // before the client header, which uses its size_t
#include "client/nwapi.h"
#include "tests/frame/fake_client.h"

#include <cstdio>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) FakeClientLog("LOCWIN32 attach");
    if (reason == DLL_PROCESS_DETACH) FakeClientLog("LOCWIN32 detach");
    return TRUE;
}

FAKE_EXPORT LCONV* NWLlocaleconv(LCONV* record) {
    // the record must come zeroed
    const char* zeroed = "zeroed";
    for (size_t i = 0; i < sizeof *record; ++i)
        if (reinterpret_cast<const unsigned char*>(record)[i] != 0) zeroed = "dirty";
    char line[64];
    std::snprintf(line, sizeof line, "NWLlocaleconv %s", zeroed);
    FakeClientLog(line);
    if (g_fakeClient.localeFails) return nullptr;
    record->codePage = 1252;
    record->country = 49;
    return record;
}

FAKE_EXPORT int32_t NWInitUnicodeTables(int32_t country, int32_t codePage) {
    char line[64];
    std::snprintf(line, sizeof line, "NWInitUnicodeTables %d %d", country, codePage);
    FakeClientLog(line);
    return g_fakeClient.initResult;
}

#ifndef FAKE_OMIT_NWFreeUnicodeTables
FAKE_EXPORT int32_t NWFreeUnicodeTables(void) {
    FakeClientLog("NWFreeUnicodeTables");
    return 0;
}
#endif
