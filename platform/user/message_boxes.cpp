// MessageBoxA and MessageBeep: answered by the host's handlers, or logged when there are none.
#include "platform/user/window_state.h"

#include <cstdio>

namespace {
PlatMessageBoxProc gBoxProc = nullptr;
void* gBoxCtx = nullptr;
PlatBeepProc gBeepProc = nullptr;
void* gBeepCtx = nullptr;
long gBeeps = 0;
} // namespace

extern "C" {

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (gBoxProc) return gBoxProc(gBoxCtx, owner, text ? text : "", caption ? caption : "", type);
    std::fprintf(stderr, "[MessageBox] %s: %s\n", caption ? caption : "Error", text ? text : "");
    return IDOK;
}

BOOL MessageBeep(UINT type) {
    ++gBeeps;
    if (gBeepProc) gBeepProc(gBeepCtx, type);
    return TRUE;
}

void PlatSetMessageBoxHandler(PlatMessageBoxProc proc, void* ctx) {
    gBoxProc = proc;
    gBoxCtx = ctx;
}

void PlatSetBeepHandler(PlatBeepProc proc, void* ctx) {
    gBeepProc = proc;
    gBeepCtx = ctx;
}

long PlatBeepCount(void) {
    return gBeeps;
}

} // extern "C"
