#include "apps/vesdir-pick/client_reason.h"
#include "a11y/bridge.h"

#include "platform/vesplat.h"

void ExplainLibraryBox(Picker& p) {
    long boxes = PlatMessageBoxCount();
    if (boxes == p.boxesSeen) return;
    char text[1024] = {};
    int32_t lines = p.client.lastDiagnostic ? p.client.lastDiagnostic(0, text, sizeof text) : 0;
    bool news = lines > p.clientLinesSeen;
    if (lines > 0) p.clientLinesSeen = lines;
    // The library's box ("NWDSList error -669") names a code; the client's line says why and
    // what to do, which a desktop user never sees on standard error.
    if (news) {
        A11yAlert(text);
        MessageBoxA(p.frame, text, "Directory client", MB_OK | MB_ICONEXCLAMATION);
    }
    p.boxesSeen = PlatMessageBoxCount();
}
