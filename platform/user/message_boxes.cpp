// MessageBoxA and MessageBeep: answered by the host's handlers, or logged when there are none.
#include "platform/user/window_state.h"

#include <cstdio>

namespace {
PlatMessageBoxProc gBoxProc = nullptr;
void* gBoxCtx = nullptr;
PlatBeepProc gBeepProc = nullptr;
void* gBeepCtx = nullptr;
long gBeeps = 0;
long gBoxes = 0;
} // namespace

extern "C" {

// The box is modal to its owner's top-level window: that window is disabled while the box is
// up and gets its enabled state and its focus back afterwards.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    HWND top = nullptr;
    for (HWND w = IsWindow(owner) ? owner : nullptr; w;
         w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
        top = w;
    HWND focus = GetFocus();
    const bool disable = top && IsWindowEnabled(top);
    if (disable) EnableWindow(top, FALSE);
    ++gBoxes;
    int answer = IDOK;
    if (gBoxProc)
        answer = gBoxProc(gBoxCtx, owner, text ? text : "", caption ? caption : "", type);
    else
        std::fprintf(stderr, "[MessageBox] %s: %s\n", caption ? caption : "Error",
                     text ? text : "");
    // the answerer may have run messages that destroyed the owner
    if (disable && IsWindow(top)) {
        EnableWindow(top, TRUE);
        if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
    }
    return answer;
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

long PlatMessageBoxCount(void) {
    return gBoxes;
}

} // extern "C"
