// The picker's find row and result list: a one-line text field and a list of full names that
// takes the tree's place. The platform has no controls of its own, so the picker brings these.
// Both tell their parent through WM_COMMAND with their identifier and a FIND_ code.
#pragma once

#include "platform/win32.h"

#include <string>
#include <vector>

enum {
    FIND_SEARCH = 1,  // Enter in the field
    FIND_BACK = 2,    // Escape in the field or the list
    FIND_TO_LIST = 3, // Down in the field
    FIND_CHOSEN = 4,  // a result clicked, or Enter in the list
};

bool RegisterFindClasses(HINSTANCE instance);
HWND CreateFindField(HWND parent, int id, HINSTANCE instance);
HWND CreateResultList(HWND parent, int id, HINSTANCE instance);
void SetFindFont(HWND window, HFONT font);

std::string FindFieldText(HWND field);
void SetFindFieldText(HWND field, const std::string& text);

void SetResults(HWND list, const std::vector<std::string>& lines);
// The chosen line, or -1.
int ResultSelection(HWND list);
