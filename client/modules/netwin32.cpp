// NETWIN32.DLL: the NDS entry points. A thin module over the shared client library.
#include "client/export.h"
#include "client/service.h"

// Returns the handle itself and not an NWDSCCODE, so no error code comes back from this call.
MODULE_EXPORT NWDSContextHandle NWDSCreateContext(void) {
    return Vesc_NWDSCreateContext();
}

// The handle must not be used in any call after this one.
MODULE_EXPORT NWDSCCODE NWDSFreeContext(NWDSContextHandle context) {
    return Vesc_NWDSFreeContext(context);
}

// The key decides what value points to, and no size is passed, so the caller must supply room of
// the right type for that key.
MODULE_EXPORT NWDSCCODE NWDSGetContext(NWDSContextHandle context, int key, void* value) {
    return Vesc_NWDSGetContext(context, key, value);
}

// The key decides here too how value is read, so the two must be changed together.
MODULE_EXPORT NWDSCCODE NWDSSetContext(NWDSContextHandle context, int key, const void* value) {
    return Vesc_NWDSSetContext(context, key, value);
}

// No size goes with out. The result can be longer than name, as the context's part is added, so
// room for the longest name is needed.
MODULE_EXPORT NWDSCCODE NWDSCanonicalizeName(NWDSContextHandle context, const char* name,
                                             char* out) {
    return Vesc_NWDSCanonicalizeName(context, name, out);
}

// For a plain name, CN=Bob.OU=Sales.O=Acme becomes Bob.Sales.Acme. Here too out has no size.
MODULE_EXPORT NWDSCCODE NWDSRemoveAllTypes(NWDSContextHandle context, const char* name, char* out) {
    return Vesc_NWDSRemoveAllTypes(context, name, out);
}

// The buffer comes back through out, the return value being the code; it is released with
// NWDSFreeBuf.
MODULE_EXPORT NWDSCCODE NWDSAllocBuf(size_t size, pBuf_T* out) {
    return Vesc_NWDSAllocBuf(size, out);
}

MODULE_EXPORT NWDSCCODE NWDSFreeBuf(pBuf_T buffer) {
    return Vesc_NWDSFreeBuf(buffer);
}

// Comes after NWDSAllocBuf and before anything is put into the buffer, since the operation settles
// what it is to hold.
MODULE_EXPORT NWDSCCODE NWDSInitBuf(NWDSContextHandle context, uint32_t operation, pBuf_T buffer) {
    return Vesc_NWDSInitBuf(context, operation, buffer);
}

// First step of a filter: tokens are then added to this cursor one by one, and NWDSPutFilter
// writes the expression into a buffer for NWDSSearch.
MODULE_EXPORT NWDSCCODE NWDSAllocFilter(pFilter_Cursor_T* out) {
    return Vesc_NWDSAllocFilter(out);
}

// Tokens are added in the order the expression reads, so the order of calls matters.
MODULE_EXPORT NWDSCCODE NWDSAddFilterToken(pFilter_Cursor_T cursor, uint16_t token,
                                           const void* value, uint32_t syntax) {
    return Vesc_NWDSAddFilterToken(cursor, token, value, syntax);
}

// freeValue is a bare function pointer with no data argument, so it has nothing but the value to
// work from.
MODULE_EXPORT NWDSCCODE NWDSPutFilter(NWDSContextHandle context, pBuf_T buffer,
                                      pFilter_Cursor_T cursor, void (*freeValue)(void*)) {
    return Vesc_NWDSPutFilter(context, buffer, cursor, freeValue);
}

// iterationHandle is read and written: the caller passes it back untouched to get the next part of
// the same list.
MODULE_EXPORT NWDSCCODE NWDSList(NWDSContextHandle context, const char* object,
                                 int32_t* iterationHandle, pBuf_T subordinates) {
    return Vesc_NWDSList(context, object, iterationHandle, subordinates);
}

// Twelve arguments go by position. The filter, attrNames and objectInfo buffers share one type, as
// do searchAliases and allAttrs, so swapping them would still compile.
MODULE_EXPORT NWDSCCODE NWDSSearch(NWDSContextHandle context, const char* baseObject, int32_t scope,
                                   uint8_t searchAliases, pBuf_T filter, uint32_t infoType,
                                   uint8_t allAttrs, pBuf_T attrNames, int32_t* iterationHandle,
                                   int32_t countObjectsToSearch, int32_t* countObjectsSearched,
                                   pBuf_T objectInfo) {
    return Vesc_NWDSSearch(context, baseObject, scope, searchAliases, filter, infoType, allAttrs,
                           attrNames, iterationHandle, countObjectsToSearch, countObjectsSearched,
                           objectInfo);
}

// The count tells how many objects can be taken from the buffer with NWDSGetObjectName.
MODULE_EXPORT NWDSCCODE NWDSGetObjectCount(NWDSContextHandle context, pBuf_T buffer,
                                           uint32_t* count) {
    return Vesc_NWDSGetObjectCount(context, buffer, count);
}

// Reads onward from the buffer's current place, so objects come out in sequence.
MODULE_EXPORT NWDSCCODE NWDSGetObjectName(NWDSContextHandle context, pBuf_T buffer,
                                          char* objectName, uint32_t* attrCount,
                                          Object_Info_T* info) {
    return Vesc_NWDSGetObjectName(context, buffer, objectName, attrCount, info);
}

MODULE_EXPORT NWDSCCODE NWDSReadObjectInfo(NWDSContextHandle context, const char* object,
                                           char* distinguishedName, Object_Info_T* info) {
    return Vesc_NWDSReadObjectInfo(context, object, distinguishedName, info);
}

MODULE_EXPORT int32_t VesdirFindObjects(intptr_t context, const char* base, const char* text,
                                        const char* const* classNames, uint32_t flags,
                                        uint32_t limit, VesdirFoundProc found, void* data,
                                        int32_t* more) {
    return Vesc_VesdirFindObjects(context, base, text, classNames, flags, limit, found, data, more);
}

// The parameters are the same as those of VesdirFindObjects, so the compiler would not notice a
// call forwarded to the wrong one.
MODULE_EXPORT int32_t VesdirResolveName(intptr_t context, const char* base, const char* text,
                                        const char* const* classNames, uint32_t flags,
                                        uint32_t limit, VesdirFoundProc found, void* data,
                                        int32_t* more) {
    return Vesc_VesdirResolveName(context, base, text, classNames, flags, limit, found, data, more);
}

// The callback is a VesdirValueProc here, not the VesdirFoundProc of the calls that report
// objects.
MODULE_EXPORT int32_t VesdirGetObjectAttributes(intptr_t context, const char* name,
                                                const char* const* attributes,
                                                VesdirValueProc value, void* data) {
    return Vesc_VesdirGetObjectAttributes(context, name, attributes, value, data);
}

// A null group or found gives ERR_INVALID_REQUEST before a session is entered. The context passes
// from intptr_t without a cast, so NWDSContextHandle has to stay an integer type.
MODULE_EXPORT int32_t VesdirGetGroupMembers(intptr_t context, const char* group, uint32_t flags,
                                            VesdirFoundProc found, void* data) {
    return Vesc_VesdirGetGroupMembers(context, group, flags, found, data);
}

MODULE_EXPORT int32_t VesdirGetObjectIdentity(intptr_t context, const char* name,
                                              VesdirObjectIdentity* out) {
    return Vesc_VesdirGetObjectIdentity(context, name, out);
}

// Unlike the NWDS name calls, this one takes the size of its text buffer, and the two must
// describe the same memory.
MODULE_EXPORT int32_t VesdirGetLastDiagnostic(intptr_t context, char* text, int32_t size) {
    return Vesc_VesdirGetLastDiagnostic(context, text, size);
}

// Takes no context, so a setting is not addressed to one handle.
MODULE_EXPORT int32_t VesdirSetConfig(const char* key, const char* value, char* reason,
                                      int32_t reasonSize) {
    return Vesc_VesdirSetConfig(key, value, reason, reasonSize);
}
