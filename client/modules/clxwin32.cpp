// CLXWIN32.DLL: connection information. A thin module over the shared client library.
#include "client/export.h"
#include "client/service.h"

MODULE_EXPORT int32_t NWCCGetConnInfo(uint32_t connection, uint32_t infoType, uint32_t length,
                                      void* buffer) {
    return Vesc_NWCCGetConnInfo(connection, infoType, length, buffer);
}
