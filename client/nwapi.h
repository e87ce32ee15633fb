/* The calling conventions of the directory client modules NETWIN32, LOCWIN32 and CLXWIN32: the
 * types, constants and the 21 entry points as the library calls them through GetProcAddress.
 * The client modules implement them; the library only ever reaches them through this table of
 * signatures, never by linking. */
#ifndef VES_CLIENT_NWAPI_H
#define VES_CLIENT_NWAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t NWDSCCODE;          /* 0 success, negative: the client's error code */
typedef intptr_t NWDSContextHandle; /* negative (-328) when creation failed */
typedef struct NWDSBuffer* pBuf_T;  /* a client buffer (NWDSAllocBuf) */
typedef struct NWDSFilterCursor* pFilter_Cursor_T;

#define NW_MAX_DN_CHARS 256 /* names: up to 256 characters plus the terminator */
#define NW_DEFAULT_BUFFER_SIZE 4096
#define NW_NO_MORE_ITERATIONS (-1)

/* context keys and flag values */
#define DCK_FLAGS 1
#define DCK_NAME_CONTEXT 3
#define DCK_TREE_NAME 11
#define DCV_DEREF_ALIASES 0x0001
#define DCV_XLATE_STRINGS 0x0002
#define DCV_TYPELESS_NAMES 0x0004
#define DCV_CANONICALIZE_NAMES 0x0010

/* NWDSInitBuf operation for a search filter */
#define DSV_SEARCH_FILTER 28

/* filter tokens and syntaxes */
#define FTOK_END 0
#define FTOK_OR 1
#define FTOK_AND 2
#define FTOK_NOT 3
#define FTOK_LPAREN 4
#define FTOK_RPAREN 5
#define FTOK_AVAL 6
#define FTOK_EQ 7
#define FTOK_ANAME 14
#define SYN_CI_STRING 3
#define SYN_CLASS_NAME 20

/* object information: 80 bytes, flags first, base class name at byte 12 */
#define DS_ALIAS_ENTRY 0x0001
#define DS_PARTITION_ROOT 0x0002
#define DS_CONTAINER_ENTRY 0x0004
typedef struct Object_Info_T {
    uint32_t objectFlags;
    uint32_t subordinateCount;
    uint32_t modificationTime;
    char baseClass[68];
} Object_Info_T;

/* client error codes (negative) */
#define ERR_NOT_ENOUGH_MEMORY (-301)
#define ERR_BAD_KEY (-302)
#define ERR_BAD_CONTEXT (-303)
#define ERR_BUFFER_FULL (-304)
#define ERR_BUFFER_EMPTY (-307)
#define ERR_BAD_SYNTAX (-308)
#define ERR_BAD_VERB (-309)
#define ERR_EXPECTED_IDENTIFIER (-315)
#define ERR_ATTR_TYPE_EXPECTED (-317)
#define ERR_ILLEGAL_DS_NAME (-320)
#define ERR_CONTEXT_CREATION (-328)
#define ERR_INVALID_HANDLE (-322)
#define ERR_BUFFER_ZERO_LENGTH (-319)
#define ERR_DN_TOO_LONG (-353)
#define ERR_RENAME_NOT_ALLOWED (-354)
#define ERR_NO_SUCH_ENTRY (-601)
#define ERR_NO_SUCH_ATTRIBUTE (-603)
#define ERR_TRANSPORT_FAILURE (-625)
#define ERR_ALL_REFERRALS_FAILED (-626)
#define ERR_INVALID_REQUEST (-641)
#define ERR_FAILED_AUTHENTICATION (-669)
#define ERR_NO_ACCESS (-672)
#define ERR_SIZE_LIMIT_EXCEEDED (-697)
#define ERR_BAD_CONFIGURATION (-699)

/* The 128-byte locale record of NWLlocaleconv: code page at byte 56, country at byte 60. */
typedef struct LCONV {
    char reserved[56];
    int32_t codePage;
    int32_t country;
    char rest[64];
} LCONV;

/* NWCCGetConnInfo information type for the tree name */
#define NWCC_INFO_TREE_NAME 4
/* NWCCGetConnInfo results besides 0: connection handle 0 (or no configured directory), an
 * information type other than the tree name, a buffer too small for the padded name. The tree
 * name comes padded with underscores to 32 characters. */
#define NWCC_ERR_INVALID_CONNECTION 0x8801
#define NWCC_ERR_BAD_INFO_TYPE 0x8836
#define NWCC_ERR_BUFFER_OVERFLOW 0x880E
#define NWCC_TREE_NAME_CHARS 32
/* NWInitUnicodeTables: a code page the client has no tables for */
#define NWU_ERR_UNSUPPORTED_CODE_PAGE (-1)

/* ---- the 21 entry points, as function types for GetProcAddress */
typedef NWDSContextHandle (*PFN_NWDSCreateContext)(void);
typedef NWDSCCODE (*PFN_NWDSFreeContext)(NWDSContextHandle context);
typedef NWDSCCODE (*PFN_NWDSGetContext)(NWDSContextHandle context, int key, void* value);
typedef NWDSCCODE (*PFN_NWDSSetContext)(NWDSContextHandle context, int key, const void* value);
typedef NWDSCCODE (*PFN_NWDSCanonicalizeName)(NWDSContextHandle context, const char* name,
                                              char* out);
typedef NWDSCCODE (*PFN_NWDSRemoveAllTypes)(NWDSContextHandle context, const char* name, char* out);
typedef NWDSCCODE (*PFN_NWDSAllocBuf)(size_t size, pBuf_T* out);
typedef NWDSCCODE (*PFN_NWDSFreeBuf)(pBuf_T buffer);
typedef NWDSCCODE (*PFN_NWDSInitBuf)(NWDSContextHandle context, uint32_t operation, pBuf_T buffer);
typedef NWDSCCODE (*PFN_NWDSAllocFilter)(pFilter_Cursor_T* out);
typedef NWDSCCODE (*PFN_NWDSAddFilterToken)(pFilter_Cursor_T cursor, uint16_t token,
                                            const void* value, uint32_t syntax);
typedef NWDSCCODE (*PFN_NWDSPutFilter)(NWDSContextHandle context, pBuf_T buffer,
                                       pFilter_Cursor_T cursor, void (*freeValue)(void*));
typedef NWDSCCODE (*PFN_NWDSList)(NWDSContextHandle context, const char* object,
                                  int32_t* iterationHandle, pBuf_T subordinates);
typedef NWDSCCODE (*PFN_NWDSSearch)(NWDSContextHandle context, const char* baseObject,
                                    int32_t scope, uint8_t searchAliases, pBuf_T filter,
                                    uint32_t infoType, uint8_t allAttrs, pBuf_T attrNames,
                                    int32_t* iterationHandle, int32_t countObjectsToSearch,
                                    int32_t* countObjectsSearched, pBuf_T objectInfo);
typedef NWDSCCODE (*PFN_NWDSGetObjectCount)(NWDSContextHandle context, pBuf_T buffer,
                                            uint32_t* count);
typedef NWDSCCODE (*PFN_NWDSGetObjectName)(NWDSContextHandle context, pBuf_T buffer,
                                           char* objectName, uint32_t* attrCount,
                                           Object_Info_T* info);
typedef NWDSCCODE (*PFN_NWDSReadObjectInfo)(NWDSContextHandle context, const char* object,
                                            char* distinguishedName, Object_Info_T* info);
typedef LCONV* (*PFN_NWLlocaleconv)(LCONV* record);
typedef int32_t (*PFN_NWInitUnicodeTables)(int32_t countryCode, int32_t codePage);
typedef int32_t (*PFN_NWFreeUnicodeTables)(void);
typedef int32_t (*PFN_NWCCGetConnInfo)(uint32_t connection, uint32_t infoType, uint32_t length,
                                       void* buffer);

/* Search scope of the browser's one-level search */
#define DS_SEARCH_SUBORDINATES 1
#define DS_SEARCH_ENTRY 0
#define DS_SEARCH_SUBTREE 2

#ifdef __cplusplus
}
#endif

#endif
