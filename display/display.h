// Shows the platform's top-level windows on a real screen and feeds real input back into the
// platform, so that a host sees the messages it would on Windows.
#pragma once

#include "platform/win32.h"

#ifdef __cplusplus
extern "C" {
#endif

// Opens the display. scale is an integer factor for high-density screens (0: from
// VES_DISPLAY_SCALE, else 1). Returns FALSE when no display can be opened (headless: the platform
// then keeps running without a screen).
BOOL DisplayOpen(int scale);
void DisplayClose(void);
BOOL DisplayIsOpen(void);
// Called by the display when it has drawn a top-level window for the first time (end-to-end
// tests wait for it before they look for the window).
typedef void (*DisplayReadyProc)(void* ctx, HWND top);
void DisplaySetReadyHook(DisplayReadyProc proc, void* ctx);
// Called whenever the display has waited for input, at least every intervalMs while a wait
// lasts, so that another source of events (an accessibility bus) is served on this thread.
typedef void (*DisplayPollProc)(void* ctx);
void DisplaySetPollHook(DisplayPollProc proc, void* ctx, DWORD intervalMs);

#ifdef __cplusplus
}
#endif
