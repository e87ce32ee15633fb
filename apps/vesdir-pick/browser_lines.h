// What the picker reads of the browser's lines through its AMT_ messages.
#pragma once

#include "platform/win32.h"

#include <string>
#include <vector>

// Full name of a line of the browser, and its class identifier (-1 for none).
bool LineName(HWND browser, int line, std::string* name, int* classId);
std::vector<int> SelectedLines(HWND browser);
// The first selected line's full name and class; false when nothing is selected.
bool FirstSelected(HWND browser, std::string* name, int* classId);
