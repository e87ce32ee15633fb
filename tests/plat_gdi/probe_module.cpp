// A module for the loader tests.
#include "platform/vesplat.h"

#include <dlfcn.h>

namespace {

// The recorder is looked up at run time, so the module needs no link to the program and records
// nothing when the symbol is absent.
void Record(HINSTANCE instance, DWORD reason) {
    using RecordProc = void (*)(const char*, HINSTANCE, DWORD);
    if (auto record = reinterpret_cast<RecordProc>(dlsym(RTLD_DEFAULT, "PlatProbeRecord")))
#ifdef PROBE_REFUSE_ATTACH
        record("refuse", instance, reason);
#else
        record("probe", instance, reason);
#endif
}

// A 4-bit packed DIB, 3 x 2: bottom row red, green, blue; top row white, black, white.
struct Dib {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
    // Rows are padded to 4 bytes: three 4-bit pixels take 12 bits, so 0x12 0x30 holds indexes 1,
    // 2, 3 and the rest is padding.
    BYTE bits[8];
};
const Dib kDib = {
    {sizeof(BITMAPINFOHEADER), 3, 2, 1, 4, BI_RGB, 8, 0, 0, 16, 0},
    {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}},
    {0x12, 0x30, 0, 0, 0x40, 0x40, 0, 0},
};

const char kText[] = "Probe text";

// The string's size includes its terminator: 11 bytes for 10 characters.
const PlatResource kResources[] = {
    {PLAT_RES_STRING, 7, kText, sizeof kText},
    {PLAT_RES_BITMAP, 5, &kDib, sizeof kDib},
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    Record(instance, reason);
#ifdef PROBE_REFUSE_ATTACH
    // Only the attach is refused; a detach still returns TRUE.
    return reason != DLL_PROCESS_ATTACH;
#else
    return TRUE;
#endif
}

__attribute__((visibility("default"))) const PlatResource* PlatModuleResources(size_t* count) {
    *count = sizeof kResources / sizeof kResources[0];
    return kResources;
}

__attribute__((visibility("default"))) int ProbeAnswer(void) {
    return 42;
}

} // extern "C"
