// Tearing every window down between tests, and the top-level hook.
#include "platform/user/window_state.h"

using namespace plat;
using namespace plat::user;

extern "C" {

void PlatResetWindows(void) {
    State& st = S();
    // Destroying a window may run handlers that create others, so the list is read anew each time;
    // the guard ends the loop if it never empties.
    for (int guard = 0; !st.topLevels.empty() && guard < 10000; ++guard)
        DestroyWindow(st.topLevels.back()->handle);
    // Cleared after the windows are gone, so that whatever their handlers posted goes too.
    st.posted.clear();
    st.input.clear();
    st.timers.clear();
    st.quitPending = false;
    st.quitCode = 0;
    st.focus = st.capture = st.active = nullptr;
    st.asyncKeys.fill(0);
    st.keys.fill(0);
    st.mouse = POINT{0, 0};
    st.lastClickValid = false;
    st.messageTime = 0;
    ResetCursorState();
    ResetDropState();
    FlushGraveyard();
}

long PlatLiveWindows(void) {
    return static_cast<long>(S().windows.size());
}

void PlatSetTopLevelHook(PlatTopLevelProc proc, void* ctx) {
    S().topHook = proc;
    S().topHookCtx = ctx;
}

} // extern "C"
