// LOCWIN32.DLL: the unicode tables. A thin module over the shared client library.
#include "client/export.h"
#include "client/service.h"

MODULE_EXPORT LCONV* NWLlocaleconv(LCONV* record) {
    return Vesc_NWLlocaleconv(record);
}

MODULE_EXPORT int32_t NWInitUnicodeTables(int32_t countryCode, int32_t codePage) {
    return Vesc_NWInitUnicodeTables(countryCode, codePage);
}

MODULE_EXPORT int32_t NWFreeUnicodeTables(void) {
    return Vesc_NWFreeUnicodeTables();
}
