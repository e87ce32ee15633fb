// The accessibility bridge: the picker's window, its find field, buttons, status bar and the
// browser's tree as AT-SPI objects (ATK and atk-bridge), for screen readers. It makes nothing
// unless an accessibility bus can be reached, and every call below is then a no-op.
#pragma once

#include "platform/win32.h"

#include <string>

enum class A11yRole {
    Tree,      // a browser window (REZOZU32): its tree's lines are the items
    FindField, // a one-line text field that answers WM_GETTEXT
    Button,    // a push button: its window text is its label, a press is its WM_COMMAND
    Status,    // the status bar: its text comes from A11ySetStatus
};

// Starts the bridge for the top-level window frame when a bus is there; false otherwise (no
// bus, or NO_AT_BRIDGE=1). Must follow DisplayOpen: the bridge is served while the display waits.
bool A11yStart(HWND frame);
void A11yStop();
// The frame's parts in their reading order (the status has no window: pass null).
void A11yAdd(HWND window, A11yRole role);
// Something changed that the bridge cannot see from the windows alone: the browser told its
// host (a selection, an opening, a listing), or the status bar's text.
void A11yTreeChanged();
void A11ySetStatus(const std::string& text);
// An error the window shows, announced as an alert.
void A11yAlert(const std::string& text);
