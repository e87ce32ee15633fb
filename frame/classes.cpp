// The browser class and what comes with it: the directory client and the object-class pictures.
#include "platform/win32.h" // before the client header, which uses its size_t
#include "browser/browser.h"
#include "frame/frame.h"

int RegisterBrowserClass(HINSTANCE instance) {
    if (g_library.classesReady) return 1;
    WNDCLASSA wc{};
    wc.style = BROWSER_CLASS_STYLE;
    wc.lpfnWndProc = BrowserWndProc;
    wc.cbWndExtra = 8;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = BROWSER_CLASS_NAME;
    if (!RegisterClassA(&wc)) return 0;

    // without the client the class stays registered; the browser refuses to browse later
    if (LoadDirectoryClient() && InitUnicodeTables()) g_library.ndsReady = 1;

    for (int row = 0; row < OBJECT_CLASS_ROWS; ++row)
        g_library.objectClassPictures[row] =
            LoadBitmapA(instance, MAKEINTRESOURCEA(kObjectClassRows[row].bitmapResource));
    g_library.classesReady = 1;
    return 1;
}

void UnregisterBrowserClass(HINSTANCE instance) {
    if (!g_library.classesReady) return;
    for (HBITMAP& picture : g_library.objectClassPictures) {
        if (picture) DeleteObject(picture);
        picture = nullptr;
    }
    UnloadDirectoryClient();
    g_library.classesReady = 0;
    g_library.ndsReady = 0;
    UnregisterClassA(BROWSER_CLASS_NAME, instance);
}
