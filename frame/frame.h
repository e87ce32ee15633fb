// The library frame: error codes, the error box, library-wide state, class registration and the
// exported functions.
#pragma once

#include "platform/win32.h"

#include <cstdint>

// Loading the library runs DllMain, which stores the module handle in g_library and registers the
// window classes; the error box and LibCompletedNDSInit read that state afterwards.
#define TREE_ERR_NOMEMORY (-1)
#define TREE_ERR_LEVELLIMIT (-2)
#define TREE_ERR_TOOMANYNODES (-3)
#define TREE_ERR_ONEROOT (-4)
#define TREE_ERR_BADPARENT (-5)
#define BROWSE_ERR_START (-6)
#define TREE_ERR_BADINDEX (-7)
#define TREE_ERR_MULTISELONLY (-8)
#define TREE_ERR_BADPARAM (-9)
#define TREE_ERR_BADDEFINDEX (-10)
#define TREE_ERR_NOTEXT (-11)
#define TREE_ERR_TOOMANYBITMAPS (-12)
#define TREE_ERR_BITMAPFAILED (-13)
#define TREE_ERR_VIRTUALROOTONLY (-14)
#define BROWSE_ERR_NOCLIENT (-26)
#define BROWSE_ERR_NOCLASSES (-55)
#define BROWSE_ERR_CLASSTABLE (-56)
#define ERR_CONTEXT_CREATION_CODE (-328)

#define ERROR_BOX_CAPTION "Control Error!"
#define ERROR_TEXT_MAX 128

#define OBJECT_CLASS_ROWS 13

// Library-wide state, one copy per process.
struct LibraryState {
    HINSTANCE moduleInstance;
    int32_t classesReady;
    // Stays 0 when the directory client or the Unicode tables fail to load, although
    // RegisterBrowserClass still returns 1.
    int32_t ndsReady;
    // An entry is null when its bitmap did not load; UnregisterBrowserClass deletes the others.
    HBITMAP objectClassPictures[OBJECT_CLASS_ROWS];
};
extern LibraryState g_library;

int ShowControlError(HWND window, int code, const char* operation);
int RegisterBrowserClass(HINSTANCE instance);
void UnregisterBrowserClass(HINSTANCE instance);

extern "C" {
BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
int32_t LibCompletedNDSInit(void);
// With length 5, "ACME_" comes back as "ACME"; with length 4 no terminator fits, so the buffer is
// emptied and the result is nonzero.
int32_t GetNDSTreeName(uint32_t connection, char* buffer, int32_t length);
}
