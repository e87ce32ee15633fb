/*
 * Loads the directory client module at run time, binds its functions and runs searches and checks
 * through a context separate from the library's. Settings act on contexts made after them, so
 * configuring comes before opening; both load the module first if needed. The searches and checks
 * then use the bound pointers and the open context without testing either, so they need a
 * successful open. Closing gives up the context but keeps the module loaded.
 */
#include "apps/vesdir-pick/directory_client.h"

#include "platform/win32.h"

#include <cstring>

namespace {

// An export the module lacks comes back as null, so the result must be tested before it is called.
template <typename T> T Proc(HMODULE m, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

} // namespace

bool DirectoryClient::Load(std::string& error) {
    if (module) return true;
    HMODULE m = LoadLibraryA(VESDIR_CLIENT_MODULE);
    if (!m) {
        error = "the directory client (" VESDIR_CLIENT_MODULE ") could not be loaded";
        return false;
    }
    createContext = Proc<PFN_NWDSCreateContext>(m, "NWDSCreateContext");
    getContext = Proc<PFN_NWDSGetContext>(m, "NWDSGetContext");
    setContext = Proc<PFN_NWDSSetContext>(m, "NWDSSetContext");
    freeContext = Proc<PFN_NWDSFreeContext>(m, "NWDSFreeContext");
    readObjectInfo = Proc<PFN_NWDSReadObjectInfo>(m, "NWDSReadObjectInfo");
    findObjects = Proc<PFN_VesdirFindObjects>(m, "VesdirFindObjects");
    resolveName = Proc<PFN_VesdirResolveName>(m, "VesdirResolveName");
    identity = Proc<PFN_VesdirGetObjectIdentity>(m, "VesdirGetObjectIdentity");
    attributes = Proc<PFN_VesdirGetObjectAttributes>(m, "VesdirGetObjectAttributes");
    groupMembers = Proc<PFN_VesdirGetGroupMembers>(m, "VesdirGetGroupMembers");
    setConfig = Proc<PFN_VesdirSetConfig>(m, "VesdirSetConfig");
    lastDiagnostic = Proc<PFN_VesdirGetLastDiagnostic>(m, "VesdirGetLastDiagnostic");
    allocBuf = Proc<PFN_NWDSAllocBuf>(m, "NWDSAllocBuf");
    freeBuf = Proc<PFN_NWDSFreeBuf>(m, "NWDSFreeBuf");
    list = Proc<PFN_NWDSList>(m, "NWDSList");
    // Loading is all or nothing: one absent function fails it, which lets the other methods call
    // through their pointers unchecked.
    if (!createContext || !getContext || !setContext || !freeContext || !readObjectInfo ||
        !findObjects || !resolveName || !identity || !attributes || !groupMembers || !setConfig ||
        !lastDiagnostic || !allocBuf || !freeBuf || !list) {
        error = "the directory client lacks the find, identity and settings functions";
        FreeLibrary(m);
        return false;
    }
    // Set only after every function is found, so a non-null module means a complete table. After a
    // failure it stays null and the next call tries again.
    module = m;
    return true;
}

bool DirectoryClient::Set(const char* key, const std::string& value, std::string& error) {
    char reason[512] = {};
    if (setConfig(key, value.c_str(), reason, sizeof reason) == 0) return true;
    error = reason;
    return false;
}

bool DirectoryClient::Open(bool typed, std::string& error) {
    if (!Load(error)) return false;
    // The code page the client's names come in, as the library sets it up.
    if (HMODULE loc = LoadLibraryA("LOCWIN32.DLL")) {
        // This step is optional: if the library or either function is absent, or the locale query
        // fails, opening goes on without it.
        auto localeconv = Proc<PFN_NWLlocaleconv>(loc, "NWLlocaleconv");
        auto init = Proc<PFN_NWInitUnicodeTables>(loc, "NWInitUnicodeTables");
        LCONV locale = {};
        if (localeconv && init && localeconv(&locale)) init(locale.country, locale.codePage);
    }
    context = createContext();
    if (context < 0) {
        error = "the directory context could not be opened";
        return false;
    }
    uint32_t flags = 0;
    // The current flags are read first so that only the typeless bit changes and the others go
    // back as they were.
    getContext(context, DCK_FLAGS, &flags);
    flags = typed ? (flags & ~DCV_TYPELESS_NAMES) : (flags | DCV_TYPELESS_NAMES);
    // Full names, as the browser hands them to its host.
    if (setContext(context, DCK_FLAGS, &flags) || setContext(context, DCK_NAME_CONTEXT, "[Root]")) {
        error = "the directory context could not be set up";
        return false;
    }
    return true;
}

void DirectoryClient::Close() {
    if (context >= 0 && freeContext) freeContext(context);
    // The negative value marks the context as closed, so a second call skips the free.
    context = -1;
}

bool DirectoryClient::IsContainer(const std::string& name) {
    char full[NW_MAX_DN_CHARS + 1];
    Object_Info_T info;
    // The flags are looked at only after a successful read, since info holds nothing before that.
    // A name that can't be read therefore counts as no container.
    return readObjectInfo(context, name.c_str(), full, &info) == 0 &&
           (info.objectFlags & DS_CONTAINER_ENTRY) != 0;
}

int32_t DirectoryClient::ListTop() {
    pBuf_T buffer = nullptr;
    int32_t rc = allocBuf(NW_DEFAULT_BUFFER_SIZE, &buffer);
    if (rc) return rc;
    // The same value means both "start" and "finished", so the loop has to call once before it
    // tests.
    int32_t iteration = NW_NO_MORE_ITERATIONS;
    do
        rc = list(context, "[Root]", &iteration, buffer);
    while (rc == 0 && iteration != NW_NO_MORE_ITERATIONS);
    // The entries are never unpacked; only the code matters, and the buffer is freed on success
    // and failure alike.
    freeBuf(buffer);
    return rc;
}

int32_t FindObjects(DirectoryClient& c, const std::string& base, const std::string& text,
                    const std::vector<std::string>& classes, uint32_t flags,
                    std::vector<FoundObject>& out, bool& more, PFN_VesdirFindObjects how) {
    out.clear();
    std::vector<const char*> names;
    for (const std::string& s : classes)
        names.push_back(s.c_str());
    // The array ends with a null pointer. Its entries point into the strings of classes, which
    // must stay unchanged until the call returns.
    names.push_back(nullptr);
    // It captures nothing, so it can be passed as a plain function pointer; the output list
    // travels through data, and the strings are copied into it.
    auto add = [](const char* name, const char* cls, void* data) -> int32_t {
        static_cast<std::vector<FoundObject>*>(data)->push_back({name, cls});
        return 0;
    };
    int32_t capped = 0;
    int32_t rc = (how ? how : c.findObjects)(c.context, base.c_str(), text.c_str(),
                                             classes.empty() ? nullptr : names.data(), flags, 0,
                                             add, &out, &capped);
    more = capped != 0;
    return rc;
}

bool ConfigureClient(DirectoryClient& c, const Options& o, std::string& error) {
    // The value members are references. Most bind to the option strings, and the temporaries made
    // for starttls and codepage live as long as this array.
    const struct {
        const char* key;
        const std::string& value;
    } settings[] = {
        {"ldif", o.ldif},
        {"uri", o.ldapUri},
        {"base", o.ldapBase},
        {"binddn", o.bindDn},
        {"password_file", o.passwordFile},
        {"sasl_mech", o.saslMech},
        {"tls_cert", o.tlsCert},
        {"tls_key", o.tlsKey},
        {"starttls", o.startTls ? "yes" : ""},
        {"referrals", o.referrals},
        {"context", o.context},
        {"tree", o.tree},
        // The client hands names out in the platform's code page.
        {"codepage", std::to_string(o.codePage)},
    };
    if (!c.Load(error)) return false;
    // Empty options are skipped, which leaves the client's own value alone. The first refusal
    // stops the loop, with the settings before it already made.
    for (const auto& s : settings)
        if (!s.value.empty() && !c.Set(s.key, s.value, error)) return false;
    return true;
}
