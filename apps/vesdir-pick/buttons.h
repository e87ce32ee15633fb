// A push button: the platform has no controls of its own, so the picker brings its own. It
// posts WM_COMMAND with its identifier to its parent when clicked.
#pragma once

#include "platform/win32.h"

bool RegisterButtonClass(HINSTANCE instance);
HWND CreateButton(HWND parent, int id, const char* text, HFONT font, HINSTANCE instance);
