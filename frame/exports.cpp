// The two functions the library exports besides its window classes.
#include "platform/win32.h" // before the client header, which uses its size_t
#include "browser/browser.h"
#include "frame/export.h"
#include "frame/frame.h"

extern "C" VES_EXPORT int32_t LibCompletedNDSInit(void) {
    return g_library.ndsReady;
}

extern "C" VES_EXPORT int32_t GetNDSTreeName(uint32_t connection, char* buffer, int32_t length) {
    // no room for even the empty name: the client is not asked to write into nothing
    if (!buffer || length <= 0) return -1;
    int32_t result = -1;
    if (g_client.NWCCGetConnInfo)
        result = g_client.NWCCGetConnInfo(connection, NWCC_INFO_TREE_NAME,
                                          static_cast<uint32_t>(length), buffer);
    else
        buffer[0] = 0;
    // the client pads tree names with underscores; the name ends at the first one
    int32_t end = 0;
    while (end < length && buffer[end] && buffer[end] != '_')
        ++end;
    if (end == length) {
        // A name that filled the buffer without its terminator did not fit: a host that trusted
        // a success would read past the end, and a shortened name would name another tree.
        buffer[0] = 0;
        return result != 0 ? result : -1;
    }
    buffer[end] = 0;
    return result;
}
