/* The shared client library's entry points, behind the three modules: each module's export of
 * the same name without the Vesc_ prefix calls the one here, so that all three share one state. */
#ifndef VES_CLIENT_SERVICE_H
#define VES_CLIENT_SERVICE_H

#include "client/export.h"
#include "client/nwapi.h"
#include "include/vesdir32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the C interface through which three modules reach one client library. Work starts with
   a context handle from Vesc_NWDSCreateContext, which most calls take first and which
   Vesc_NWDSFreeContext ends. Search and list calls fill a pBuf_T that the caller allocated, and
   the object calls then read it back; the Vesdir calls hand results to a callback or a caller's
   record instead. Results travel through pointer parameters, while the return value carries the
   status. C linkage keeps the names unmangled, so modules can bind to them by plain name. */
VESC_API NWDSContextHandle Vesc_NWDSCreateContext(void);
VESC_API NWDSCCODE Vesc_NWDSFreeContext(NWDSContextHandle context);
VESC_API NWDSCCODE Vesc_NWDSGetContext(NWDSContextHandle context, int key, void* value);
VESC_API NWDSCCODE Vesc_NWDSSetContext(NWDSContextHandle context, int key, const void* value);
/* No capacity is passed for out, so the caller must supply room for the longest name the call can
   produce. The same holds for Vesc_NWDSRemoveAllTypes. */
VESC_API NWDSCCODE Vesc_NWDSCanonicalizeName(NWDSContextHandle context, const char* name,
                                             char* out);
VESC_API NWDSCCODE Vesc_NWDSRemoveAllTypes(NWDSContextHandle context, const char* name, char* out);
VESC_API NWDSCCODE Vesc_NWDSAllocBuf(size_t size, pBuf_T* out);
/* Takes the handle itself, whereas Vesc_NWDSAllocBuf takes its address in order to fill it in.
   Each allocated buffer needs one matching call here. */
VESC_API NWDSCCODE Vesc_NWDSFreeBuf(pBuf_T buffer);
VESC_API NWDSCCODE Vesc_NWDSInitBuf(NWDSContextHandle context, uint32_t operation, pBuf_T buffer);
VESC_API NWDSCCODE Vesc_NWDSAllocFilter(pFilter_Cursor_T* out);
VESC_API NWDSCCODE Vesc_NWDSAddFilterToken(pFilter_Cursor_T cursor, uint16_t token,
                                           const void* value, uint32_t syntax);
VESC_API NWDSCCODE Vesc_NWDSPutFilter(NWDSContextHandle context, pBuf_T buffer,
                                      pFilter_Cursor_T cursor, void (*freeValue)(void*));
/* By the NDS convention the caller sets the iteration handle to -1 before the first call, passes
   the same variable again for each further portion, and stops when it comes back as -1. */
VESC_API NWDSCCODE Vesc_NWDSList(NWDSContextHandle context, const char* object,
                                 int32_t* iterationHandle, pBuf_T subordinates);
VESC_API NWDSCCODE Vesc_NWDSSearch(NWDSContextHandle context, const char* baseObject, int32_t scope,
                                   uint8_t searchAliases, pBuf_T filter, uint32_t infoType,
                                   uint8_t allAttrs, pBuf_T attrNames, int32_t* iterationHandle,
                                   int32_t countObjectsToSearch, int32_t* countObjectsSearched,
                                   pBuf_T objectInfo);
/* Comes before Vesc_NWDSGetObjectName on a filled buffer: with a count of 3, the caller asks for a
   name three times, since the buffer is read in sequence and takes no index. */
VESC_API NWDSCCODE Vesc_NWDSGetObjectCount(NWDSContextHandle context, pBuf_T buffer,
                                           uint32_t* count);
VESC_API NWDSCCODE Vesc_NWDSGetObjectName(NWDSContextHandle context, pBuf_T buffer,
                                          char* objectName, uint32_t* attrCount,
                                          Object_Info_T* info);
VESC_API NWDSCCODE Vesc_NWDSReadObjectInfo(NWDSContextHandle context, const char* object,
                                           char* distinguishedName, Object_Info_T* info);
VESC_API LCONV* Vesc_NWLlocaleconv(LCONV* record);
VESC_API int32_t Vesc_NWInitUnicodeTables(int32_t countryCode, int32_t codePage);
VESC_API int32_t Vesc_NWFreeUnicodeTables(void);
VESC_API int32_t Vesc_NWCCGetConnInfo(uint32_t connection, uint32_t infoType, uint32_t length,
                                      void* buffer);

/* Requests the LDAP backend has sent to servers since the process started (searches, binds and
 * extended operations), for tests and benchmarks. */
VESC_API long Vesc_LdapRequestCount(void);
/* The client's extensions of include/vesdir32.h (find.cpp, resolve.cpp, attributes.cpp,
 * members.cpp, identity.cpp, diagnostic.cpp, host_settings.cpp). */
VESC_API int32_t Vesc_VesdirFindObjects(NWDSContextHandle context, const char* base,
                                        const char* text, const char* const* classNames,
                                        uint32_t flags, uint32_t limit, VesdirFoundProc found,
                                        void* data, int32_t* more);
VESC_API int32_t Vesc_VesdirResolveName(NWDSContextHandle context, const char* base,
                                        const char* text, const char* const* classNames,
                                        uint32_t flags, uint32_t limit, VesdirFoundProc found,
                                        void* data, int32_t* more);
VESC_API int32_t Vesc_VesdirGetObjectAttributes(NWDSContextHandle context, const char* name,
                                                const char* const* attributes,
                                                VesdirValueProc value, void* data);
/* The data pointer accompanies the callback so that a plain C function can reach its caller's
   state without globals. */
VESC_API int32_t Vesc_VesdirGetGroupMembers(NWDSContextHandle context, const char* group,
                                            uint32_t flags, VesdirFoundProc found, void* data);
VESC_API int32_t Vesc_VesdirGetObjectIdentity(NWDSContextHandle context, const char* name,
                                              VesdirObjectIdentity* out);
/* Unlike the name calls above, this one is told the size of its text buffer, in the last
   parameter. */
VESC_API int32_t Vesc_VesdirGetLastDiagnostic(NWDSContextHandle context, char* text, int32_t size);
/* Takes no context, so a setting is not tied to one handle. The reason buffer and its size let the
   caller receive an explanation as text beside the numeric result. */
VESC_API int32_t Vesc_VesdirSetConfig(const char* key, const char* value, char* reason,
                                      int32_t reasonSize);

/* Forgets the directories kept for reuse, so that the next context reads its configuration and
 * data afresh and opens a new connection. */
VESC_API void Vesc_DropCachedDirectories(void);

#ifdef __cplusplus
}
#endif

#endif
