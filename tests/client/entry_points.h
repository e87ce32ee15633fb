// The client's entry points as a program that links the modules calls them (their exports of
// the names without the service's prefix).
#pragma once

#include "client/nwapi.h"

extern "C" {
// Declares, with C linkage, the calls the tests make on a directory client linked into their own
// program. A context comes from NWDSCreateContext, is passed to the name, listing and search
// calls, and ends with NWDSFreeContext. C symbols carry no parameter types, so a prototype that
// drifts from its definition still links and then misreads its arguments.
NWDSContextHandle NWDSCreateContext(void);
NWDSCCODE NWDSFreeContext(NWDSContextHandle);
NWDSCCODE NWDSGetContext(NWDSContextHandle, int, void*);
NWDSCCODE NWDSSetContext(NWDSContextHandle, int, const void*);
NWDSCCODE NWDSCanonicalizeName(NWDSContextHandle, const char*, char*);
NWDSCCODE NWDSRemoveAllTypes(NWDSContextHandle, const char*, char*);
NWDSCCODE NWDSAllocBuf(size_t, pBuf_T*);
NWDSCCODE NWDSFreeBuf(pBuf_T);
NWDSCCODE NWDSInitBuf(NWDSContextHandle, uint32_t, pBuf_T);
NWDSCCODE NWDSAllocFilter(pFilter_Cursor_T*);
NWDSCCODE NWDSAddFilterToken(pFilter_Cursor_T, uint16_t, const void*, uint32_t);
NWDSCCODE NWDSPutFilter(NWDSContextHandle, pBuf_T, pFilter_Cursor_T, void (*)(void*));
// The int32_t is the iteration handle: -1 starts a listing, and another value afterwards means
// more batches follow.
NWDSCCODE NWDSList(NWDSContextHandle, const char*, int32_t*, pBuf_T);
NWDSCCODE NWDSSearch(NWDSContextHandle, const char*, int32_t, uint8_t, pBuf_T, uint32_t, uint8_t,
                     pBuf_T, int32_t*, int32_t, int32_t*, pBuf_T);
NWDSCCODE NWDSGetObjectCount(NWDSContextHandle, pBuf_T, uint32_t*);
NWDSCCODE NWDSGetObjectName(NWDSContextHandle, pBuf_T, char*, uint32_t*, Object_Info_T*);
NWDSCCODE NWDSReadObjectInfo(NWDSContextHandle, const char*, char*, Object_Info_T*);
LCONV* NWLlocaleconv(LCONV*);
int32_t NWInitUnicodeTables(int32_t, int32_t);
int32_t NWFreeUnicodeTables(void);
int32_t NWCCGetConnInfo(uint32_t, uint32_t, uint32_t, void*);
}
