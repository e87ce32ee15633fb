// Creation and destruction of a tree window's state, shared by the window procedure.
#pragma once

#include "platform/win32.h"

// WM_CREATE: 0, or -1 when the state could not be made (nothing of it is left behind).
LRESULT CreateTreeState(HWND tree, const CREATESTRUCTA* create);
// WM_DESTROY: releases everything the state holds, in its order.
void DestroyTreeState(HWND tree);
