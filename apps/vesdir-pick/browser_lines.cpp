/*
 * Turns the browser window's line messages into C++ values: one query sizes the storage, a second
 * fills it, and the first selected index goes through the same name lookup.
 */
#include "apps/vesdir-pick/browser_lines.h"

#include "vesdir32.h"

bool LineName(HWND browser, int line, std::string* name, int* classId) {
    LRESULT len = SendMessageA(browser, AMT_GETLINENAMELENGTH, (WPARAM)line, 0);
    if (len <= 0) return false;
    // One byte more than the reported length keeps a zero after the name: a length of 5 gives 6
    // bytes.
    std::vector<char> buf((size_t)len + 1, '\0');
    LRESULT cls = SendMessageA(browser, AMT_GETLINENAME, (WPARAM)line, (LPARAM)buf.data());
    *name = buf.data();
    *classId = (int)cls;
    return true;
}

std::vector<int> SelectedLines(HWND browser) {
    LRESULT count = SendMessageA(browser, AMT_GETSELCOUNT, 0, 0);
    std::vector<int> lines(count > 0 ? (size_t)count : 0);
    if (count > 0) SendMessageA(browser, AMT_GETSELLINES, 0, (LPARAM)lines.data());
    return lines;
}

bool FirstSelected(HWND browser, std::string* name, int* classId) {
    LRESULT first = SendMessageA(browser, AMT_GETFIRSTSELECTED, 0, 0);
    return first >= 0 && LineName(browser, (int)first, name, classId);
}
