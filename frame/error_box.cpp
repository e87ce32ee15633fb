// The error box: a code's text from the string table, or a formatted fallback.
#include "frame/frame.h"
#include "res/resources.h"

#include <cstdio>

int ShowControlError(HWND window, int code, const char* operation) {
    if (code == 0) return 0;
    char text[ERROR_TEXT_MAX];
    // A host creates the browser with its own instance, whose module has no table of ours.
    if (LoadStringA(g_library.moduleInstance, ErrorStringId(code), text, sizeof text) <= 0) {
        // snprintf: an operation name is outside text and must not run past the buffer
        // an empty name is still a name given: only a missing one takes the unknown-error text
        if (operation)
            std::snprintf(text, sizeof text, "%s error %d ", operation, code);
        else
            std::snprintf(text, sizeof text, "Unknown error %x ", static_cast<unsigned>(code));
    }
    return MessageBoxA(window, text, ERROR_BOX_CAPTION, MB_OK);
}
