// The library's entry point: what a process's load and unload of the library do.
#include "frame/export.h"
#include "frame/frame.h"
#include "tree/window/window.h"

LibraryState g_library;

namespace {

// The C++ runtime of this library sets itself up when the loader maps it and tears itself down
// when it is unmapped; there is nothing left to do per process or per thread.
bool RuntimeProcessSetup() {
    return true;
}
bool RuntimeProcessCleanup() {
    return true;
}
bool RuntimeThreadEvent() {
    return true;
}

bool RegisterTreeClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.style = TREE_CLASS_STYLE;
    wc.lpfnWndProc = TreeWndProc;
    wc.cbWndExtra = 8;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = TREE_CLASS_NAME;
    return RegisterClassA(&wc) != 0;
}

BOOL ProcessAttach(HINSTANCE instance) {
    g_library.moduleInstance = instance;
    if (!RuntimeProcessSetup()) return FALSE;
    bool treeClass = RegisterTreeClass(instance); // a failure here does not fail the load
    if (RegisterBrowserClass(instance)) return TRUE;
    // The load fails and the library is unmapped: a class left behind would point at code that
    // is gone.
    if (treeClass) UnregisterClassA(TREE_CLASS_NAME, instance);
    return FALSE;
}

BOOL ProcessDetach(HINSTANCE instance) {
    g_library.moduleInstance = instance;
    UnregisterClassA(TREE_CLASS_NAME, instance);
    UnregisterBrowserClass(instance);
    return RuntimeProcessCleanup() ? TRUE : FALSE;
}

} // namespace

extern "C" VES_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return ProcessAttach(instance);
    case DLL_PROCESS_DETACH:
        return ProcessDetach(instance);
    default:
        return RuntimeThreadEvent() ? TRUE : FALSE;
    }
}
