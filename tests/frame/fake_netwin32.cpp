// A fake NETWIN32: the seventeen entry points, each only logging; one can be left out to make an
// incomplete client.
#include "platform/win32.h" // before the client header, which uses its size_t
#include "client/nwapi.h"
#include "tests/frame/fake_client.h"

// C linkage keeps each name unmangled so that it can be looked up by its plain name, and default
// visibility exports it even where the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Logged on load and unload, so a test can see where these fall among the calls; thread
    // notifications leave no trace.
    if (reason == DLL_PROCESS_ATTACH) FakeClientLog("NETWIN32 attach");
    if (reason == DLL_PROCESS_DETACH) FakeClientLog("NETWIN32 detach");
    return TRUE;
}

// Expands to two statements, the second a return, so it has to be the last thing in a function
// body and must not follow an unbraced if. The #name form logs the argument's spelling, such as
// "NWDSList".
#define FAKE_CALL(name)                                                                            \
    FakeClientLog(#name);                                                                          \
    return ERR_INVALID_REQUEST

// The macro returns the same error value here as a context handle, so creating a context fails in
// the way the other calls do.
FAKE_EXPORT NWDSContextHandle NWDSCreateContext(void) {
    FAKE_CALL(NWDSCreateContext);
}
FAKE_EXPORT NWDSCCODE NWDSFreeContext(NWDSContextHandle) {
    FAKE_CALL(NWDSFreeContext);
}
FAKE_EXPORT NWDSCCODE NWDSGetContext(NWDSContextHandle, int, void*) {
    FAKE_CALL(NWDSGetContext);
}
FAKE_EXPORT NWDSCCODE NWDSSetContext(NWDSContextHandle, int, const void*) {
    FAKE_CALL(NWDSSetContext);
}
FAKE_EXPORT NWDSCCODE NWDSCanonicalizeName(NWDSContextHandle, const char*, char*) {
    FAKE_CALL(NWDSCanonicalizeName);
}
FAKE_EXPORT NWDSCCODE NWDSRemoveAllTypes(NWDSContextHandle, const char*, char*) {
    FAKE_CALL(NWDSRemoveAllTypes);
}
// The out pointer is never written, here and in the other calls that have one, so a caller must go
// by the return code before it reads a result.
FAKE_EXPORT NWDSCCODE NWDSAllocBuf(size_t, pBuf_T*) {
    FAKE_CALL(NWDSAllocBuf);
}
FAKE_EXPORT NWDSCCODE NWDSFreeBuf(pBuf_T) {
    FAKE_CALL(NWDSFreeBuf);
}
FAKE_EXPORT NWDSCCODE NWDSInitBuf(NWDSContextHandle, uint32_t, pBuf_T) {
    FAKE_CALL(NWDSInitBuf);
}
FAKE_EXPORT NWDSCCODE NWDSAllocFilter(pFilter_Cursor_T*) {
    FAKE_CALL(NWDSAllocFilter);
}
FAKE_EXPORT NWDSCCODE NWDSAddFilterToken(pFilter_Cursor_T, uint16_t, const void*, uint32_t) {
    FAKE_CALL(NWDSAddFilterToken);
}
FAKE_EXPORT NWDSCCODE NWDSPutFilter(NWDSContextHandle, pBuf_T, pFilter_Cursor_T, void (*)(void*)) {
    FAKE_CALL(NWDSPutFilter);
}
FAKE_EXPORT NWDSCCODE NWDSList(NWDSContextHandle, const char*, int32_t*, pBuf_T) {
    FAKE_CALL(NWDSList);
}
FAKE_EXPORT NWDSCCODE NWDSSearch(NWDSContextHandle, const char*, int32_t, uint8_t, pBuf_T, uint32_t,
                                 uint8_t, pBuf_T, int32_t*, int32_t, int32_t*, pBuf_T) {
    FAKE_CALL(NWDSSearch);
}
FAKE_EXPORT NWDSCCODE NWDSGetObjectCount(NWDSContextHandle, pBuf_T, uint32_t*) {
    FAKE_CALL(NWDSGetObjectCount);
}
FAKE_EXPORT NWDSCCODE NWDSGetObjectName(NWDSContextHandle, pBuf_T, char*, uint32_t*,
                                        Object_Info_T*) {
    FAKE_CALL(NWDSGetObjectName);
}
#ifndef FAKE_OMIT_NWDSReadObjectInfo
// Defining the FAKE_OMIT macro drops this one export and leaves the other sixteen, which gives a
// client that loads but fails a lookup.
FAKE_EXPORT NWDSCCODE NWDSReadObjectInfo(NWDSContextHandle, const char*, char*, Object_Info_T*) {
    FAKE_CALL(NWDSReadObjectInfo);
}
#endif
