// Loading the directory client: its three modules and their 21 entry points, found by name.
#include "platform/win32.h" // before the client header, which uses its size_t
#include "browser/browser.h"

#include <cstddef>
#include <cstring>

DirectoryClient g_client;

namespace {

static_assert(sizeof(LCONV) == 128, "the locale record is 128 bytes");
static_assert(offsetof(LCONV, codePage) == 56 && offsetof(LCONV, country) == 60,
              "the client reads the code page and the country at these bytes");

bool Present(const char* module) {
    OFSTRUCT info{};
    return OpenFile(module, &info, OF_EXIST) != HFILE_ERROR;
}

HMODULE LoadIfPresent(const char* module) {
    return Present(module) ? LoadLibraryA(module) : nullptr;
}

template <typename Proc> bool Resolve(HMODULE module, const char* name, Proc& out) {
    FARPROC p = GetProcAddress(module, name);
    // through void(*)(void), the generic function type, to the entry point's own type
    out = reinterpret_cast<Proc>(reinterpret_cast<void (*)(void)>(p));
    return p != nullptr;
}

bool ResolveNetwin32(DirectoryClient& c) {
    HMODULE m = c.netwin32;
    bool ok = true;
    ok &= Resolve(m, "NWDSCreateContext", c.NWDSCreateContext);
    ok &= Resolve(m, "NWDSFreeContext", c.NWDSFreeContext);
    ok &= Resolve(m, "NWDSGetContext", c.NWDSGetContext);
    ok &= Resolve(m, "NWDSSetContext", c.NWDSSetContext);
    ok &= Resolve(m, "NWDSCanonicalizeName", c.NWDSCanonicalizeName);
    ok &= Resolve(m, "NWDSRemoveAllTypes", c.NWDSRemoveAllTypes);
    ok &= Resolve(m, "NWDSAllocBuf", c.NWDSAllocBuf);
    ok &= Resolve(m, "NWDSFreeBuf", c.NWDSFreeBuf);
    ok &= Resolve(m, "NWDSInitBuf", c.NWDSInitBuf);
    ok &= Resolve(m, "NWDSAllocFilter", c.NWDSAllocFilter);
    ok &= Resolve(m, "NWDSAddFilterToken", c.NWDSAddFilterToken);
    ok &= Resolve(m, "NWDSPutFilter", c.NWDSPutFilter);
    ok &= Resolve(m, "NWDSList", c.NWDSList);
    ok &= Resolve(m, "NWDSSearch", c.NWDSSearch);
    ok &= Resolve(m, "NWDSGetObjectCount", c.NWDSGetObjectCount);
    ok &= Resolve(m, "NWDSGetObjectName", c.NWDSGetObjectName);
    ok &= Resolve(m, "NWDSReadObjectInfo", c.NWDSReadObjectInfo);
    return ok;
}

bool ResolveLocwin32(DirectoryClient& c) {
    HMODULE m = c.locwin32;
    bool ok = true;
    ok &= Resolve(m, "NWLlocaleconv", c.NWLlocaleconv);
    ok &= Resolve(m, "NWInitUnicodeTables", c.NWInitUnicodeTables);
    ok &= Resolve(m, "NWFreeUnicodeTables", c.NWFreeUnicodeTables);
    return ok;
}

// Releases the modules in the reverse order of loading and forgets every entry point.
void ReleaseModules() {
    if (g_client.clxwin32) FreeLibrary(g_client.clxwin32);
    if (g_client.locwin32) FreeLibrary(g_client.locwin32);
    if (g_client.netwin32) FreeLibrary(g_client.netwin32);
    g_client = DirectoryClient{};
}

} // namespace

int LoadDirectoryClient(void) {
    if (g_client.netwin32) return g_client.locwin32 ? 1 : 0;
    g_client.netwin32 = LoadIfPresent(CLIENT_NETWIN32);
    if (!g_client.netwin32 || !ResolveNetwin32(g_client)) {
        ReleaseModules();
        return 0;
    }
    g_client.locwin32 = LoadIfPresent(CLIENT_LOCWIN32);
    if (!g_client.locwin32 || !ResolveLocwin32(g_client)) {
        ReleaseModules();
        return 0;
    }
    // optional: without it only the tree name of a connection is unknown
    g_client.clxwin32 = LoadIfPresent(CLIENT_CLXWIN32);
    if (g_client.clxwin32) Resolve(g_client.clxwin32, "NWCCGetConnInfo", g_client.NWCCGetConnInfo);
    return 1;
}

int InitUnicodeTables(void) {
    if (!g_client.NWLlocaleconv || !g_client.NWInitUnicodeTables) return 0;
    LCONV locale;
    std::memset(&locale, 0, sizeof locale);
    // without the locale the country and code page would be guesses
    if (!g_client.NWLlocaleconv(&locale)) return 0;
    if (g_client.NWInitUnicodeTables(locale.country, locale.codePage) != 0) return 0;
    g_client.unicodeReady = 1;
    return 1;
}

void UnloadDirectoryClient(void) {
    // tables that were never made are not freed
    if (g_client.unicodeReady && g_client.NWFreeUnicodeTables) g_client.NWFreeUnicodeTables();
    g_client.unicodeReady = 0;
    ReleaseModules();
}
