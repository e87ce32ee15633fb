// The directory browser's records: the loaded directory client, the browser state, the start
// record, the object-class table, and the operations on them.
#pragma once

#include <cstddef> // size_t, which the client header uses

#include "client/nwapi.h"
#include "include/vesdir32.h"
#include "platform/win32.h"

#include <cstdint>

struct TreeNode;

// ---- the directory client, as loaded at process attach
struct DirectoryClient {
    HMODULE netwin32;
    HMODULE locwin32;
    HMODULE clxwin32;
    int32_t unicodeReady;
    PFN_NWDSCreateContext NWDSCreateContext;
    PFN_NWDSFreeContext NWDSFreeContext;
    PFN_NWDSGetContext NWDSGetContext;
    PFN_NWDSSetContext NWDSSetContext;
    PFN_NWDSCanonicalizeName NWDSCanonicalizeName;
    PFN_NWDSRemoveAllTypes NWDSRemoveAllTypes;
    PFN_NWDSAllocBuf NWDSAllocBuf;
    PFN_NWDSFreeBuf NWDSFreeBuf;
    PFN_NWDSInitBuf NWDSInitBuf;
    PFN_NWDSAllocFilter NWDSAllocFilter;
    PFN_NWDSAddFilterToken NWDSAddFilterToken;
    PFN_NWDSPutFilter NWDSPutFilter;
    PFN_NWDSList NWDSList;
    PFN_NWDSSearch NWDSSearch;
    PFN_NWDSGetObjectCount NWDSGetObjectCount;
    PFN_NWDSGetObjectName NWDSGetObjectName;
    PFN_NWDSReadObjectInfo NWDSReadObjectInfo;
    PFN_NWLlocaleconv NWLlocaleconv;
    PFN_NWInitUnicodeTables NWInitUnicodeTables;
    PFN_NWFreeUnicodeTables NWFreeUnicodeTables;
    PFN_NWCCGetConnInfo NWCCGetConnInfo;
};
extern DirectoryClient g_client;

#define CLIENT_NETWIN32 "NETWIN32.DLL"
#define CLIENT_LOCWIN32 "LOCWIN32.DLL"
#define CLIENT_CLXWIN32 "CLXWIN32.DLL"

int LoadDirectoryClient(void);
int InitUnicodeTables(void);
void UnloadDirectoryClient(void);

// ---- the browser window
#define BROWSER_CLASS_NAME "REZOZU32"
#define BROWSER_CLASS_STYLE (CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW)
#define BROWSER_SLOT_INSTANCE 0
#define BROWSER_SLOT_TREE 4

#define AMT_SHOWTREE (WM_USER + 1)

// AMT_ messages, start flags, close reasons, BrowseStart and the hook: include/vesdir32.h

struct ClassPicture {
    int32_t picture;
    uint32_t classId;
};

struct BrowserInstance {
    int32_t searchMode;
    int32_t buttonSet;
    int32_t rootPicture;
    int32_t undefinedPicture;
    uint32_t classCount;
    ClassPicture* classTable;
    NWDSContextHandle context;
    pBuf_T filterBuffer;
    pBuf_T resultBuffer;
    void* objectHook;
    char contextName[NW_MAX_DN_CHARS + 1];
    char treeName[NW_MAX_DN_CHARS + 1];
    intptr_t hookData;
    int32_t contextOpen; // context holds a handle that NWDSFreeContext must release
    int32_t started;     // an AMT_START has set up a context and a class table
    int32_t leftOut;     // objects the last listing had no lines for
    // Per object-class row, 1 + the tree picture this window defined for it (0: none yet), so
    // that starting again reuses it: the tree's 512 entries are never freed.
    int32_t classPictures[13];
};

// The node user data of a directory object: three 32-bit fields.
struct ObjectData {
    uint32_t objectFlags;
    uint32_t classId;
    uint32_t reserved;
};

// ---- object-class table
struct ObjectClassRow {
    uint16_t id;
    const char* name;
    int bitmapResource;
};
extern const ObjectClassRow kObjectClassRows[13];
#define CLASS_ROOT 1
#define CLASS_UNDEFINED 16
int ClassOrderValue(uint32_t classId);
int FindObjectClass(const char* className, uint32_t* classId);
int32_t ClassPictureOf(BrowserInstance* browser, uint32_t classId);
void BeginWait(void);
void EndWait(void);

LRESULT BrowserWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BrowserInstance* GetBrowserInstance(HWND browser);
HWND GetBrowserTree(HWND browser);
int CreateBrowseContext(HWND browser, uint32_t startFlags);
int BuildClassFilter(HWND browser, const char* const* classNames);
int BuildClassTable(HWND browser, const char* const* classNames);
int ReleaseBrowseContext(HWND browser);
int SelectContainer(HWND tree, TreeNode* node);
int ListContainer(HWND tree, TreeNode* node);
int FindInsertPosition(HWND tree, TreeNode* parent, TreeNode** sibling, uint32_t classId,
                       const char* name);
int AddRootNode(HWND tree, uint32_t startFlags);
int OpenStartPath(HWND tree, uint32_t startFlags, TreeNode* root);
LRESULT SelectObjectNamed(HWND browser, const char* name);
LRESULT GetBrowserLineInfo(HWND browser, int32_t line, BrowseLineInfo* out);
LRESULT OpenBrowserLine(HWND browser, int32_t line, bool open);
