// Time, sleeping and the thread's last error.
#include "platform/internal.h"

#include <time.h>

namespace {

DWORD g_lastError = 0;
bool g_manual = false;
DWORD g_manualNow = 0;

DWORD MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                              static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

} // namespace

namespace plat {

DWORD Now() {
    return g_manual ? g_manualNow : MonotonicMs();
}

} // namespace plat

extern "C" {

DWORD GetLastError(void) {
    return g_lastError;
}
void SetLastError(DWORD error) {
    g_lastError = error;
}

DWORD GetTickCount(void) {
    return plat::Now();
}

// Switching on starts the manual clock where the real one stands, so time never runs backwards.
void PlatUseManualClock(BOOL manual) {
    if (manual && !g_manual) g_manualNow = MonotonicMs();
    g_manual = manual != FALSE;
}

void PlatAdvanceClock(DWORD ms) {
    if (g_manual) g_manualNow += ms;
}

// On the manual clock a sleep is an advance, so tests never wait for real.
void Sleep(DWORD ms) {
    if (g_manual) {
        g_manualNow += ms;
        return;
    }
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

} // extern "C"
