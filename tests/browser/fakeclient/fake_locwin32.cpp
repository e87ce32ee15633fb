// The test client's LOCWIN32: the unicode entry points.
#include <cstddef>

#include "client/nwapi.h"

#include <cstring>

// Answers the locale and unicode table calls with fixed values: code page 1252, country 1, zero in
// the record's other fields, and success for both table calls.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT LCONV* NWLlocaleconv(LCONV* record) {
    if (!record) return nullptr;
    std::memset(record, 0, sizeof *record);
    record->codePage = 1252;
    record->country = 1;
    return record;
}
EXPORT int32_t NWInitUnicodeTables(int32_t countryCode, int32_t codePage) {
    return 0;
}
EXPORT int32_t NWFreeUnicodeTables(void) {
    return 0;
}
