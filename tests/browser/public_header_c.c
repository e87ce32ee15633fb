/* Compiled as C: the host header must stand on its own in a C program. */
#include "include/vesdir32.h"

#include <stddef.h>

static intptr_t SkipAll(const char* name, int32_t classId) {
    (void)name;
    (void)classId;
    return HOOK_SKIP;
}

int PublicHeaderFromC(BrowseStart* out, const char* const* classes) {
    BrowseStart start = {classes, (void*)&SkipAll};
    PFN_LibCompletedNDSInit ready = &LibCompletedNDSInit;
    *out = start;
    return (ready != NULL) + (int)(offsetof(BrowseStart, objectHook) == sizeof(void*)) +
           (AMT_START == 1777) + (AMT_SETHOOKDATA == 1787) +
           (((ObjectHook2)out->objectHook)("x", 5) == HOOK_SKIP);
}
