// The system colours: the classic scheme, changes to it and who hears of them.
#include "platform/user/window_state.h"

namespace {

const COLORREF kClassic[COLOR_COUNT] = {
    RGB(192, 192, 192), // COLOR_SCROLLBAR
    RGB(0, 128, 128),   // COLOR_BACKGROUND
    RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(192, 192, 192), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(0, 0, 128),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(192, 192, 192), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),       // COLOR_3DDKSHADOW
    RGB(192, 192, 192), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
};

COLORREF* Current() {
    static COLORREF colours[COLOR_COUNT];
    static bool initialised = false;
    if (!initialised) {
        initialised = true;
        for (int i = 0; i < COLOR_COUNT; ++i)
            colours[i] = kClassic[i];
    }
    return colours;
}

} // namespace

namespace plat {
COLORREF SysColor(int index) {
    if (index < 0 || index >= COLOR_COUNT) return 0;
    return Current()[index];
}
} // namespace plat

extern "C" {

DWORD GetSysColor(int index) {
    return plat::SysColor(index);
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
    if (count < 0 || (count > 0 && (!indexes || !colors))) return FALSE;
    for (int i = 0; i < count; ++i)
        if (indexes[i] >= 0 && indexes[i] < COLOR_COUNT) Current()[indexes[i]] = colors[i];
    plat::SysColorsChanged();
    std::vector<HWND> tops;
    for (plat::user::Window* t : plat::user::S().topLevels)
        tops.push_back(t->handle);
    for (HWND h : tops)
        SendMessageA(h, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

void PlatResetSysColors(void) {
    for (int i = 0; i < COLOR_COUNT; ++i)
        Current()[i] = kClassic[i];
    plat::SysColorsChanged();
}

} // extern "C"
