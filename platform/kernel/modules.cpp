// Modules: Windows module names mapped to shared objects, loaded with dlopen, with DllMain and
// our own reference count; OpenFile's existence check; resources found through the module.
#include "platform/internal.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// These are Win32 error codes, which the functions below pass to SetLastError when they fail.
constexpr DWORD kModuleNotFound = 126;
constexpr DWORD kProcNotFound = 127;
constexpr DWORD kInvalidHandle = 6;
constexpr DWORD kFileNotFound = 2;
constexpr DWORD kInsufficientBuffer = 122;

// The address of a record is the HMODULE given to callers. A record outlives its object: after the
// last free dl is null, and a later load of the same path fills the same record, so the handle
// value comes back.
struct Module {
    std::string path; // canonical
    void* dl = nullptr;
    int refs = 0;          // LoadLibraryA calls not yet freed
    bool program = false;  // the running program: symbols from its whole scope
    bool external = false; // loaded by the system loader before we saw it: never unloaded here
    // Tells "not searched yet" from "searched, no table". It is cleared whenever the object is
    // mapped or unmapped, because the cached function pointer belongs to one mapping.
    bool resourcesLooked = false;
    PlatResourcesProc resources = nullptr;
};

// Records are never deleted, so a handle stays unique to its file for the life of the process
// and a stale handle finds a record with no object loaded instead of freed memory.
std::vector<std::unique_ptr<Module>>& Modules() {
    // Allocated and never destroyed, so calls made while static objects are torn down at exit
    // still find the list.
    static auto* v = new std::vector<std::unique_ptr<Module>>;
    return *v;
}
std::vector<std::string>& AddedPaths() {
    static auto* v = new std::vector<std::string>;
    return *v;
}

// Only compares addresses and never dereferences h, so an arbitrary or null handle gives null.
Module* FindModule(HMODULE h) {
    for (auto& m : Modules())
        if (reinterpret_cast<HMODULE>(m.get()) == h) return m.get();
    return nullptr;
}

// The program and external modules count as loaded with refs at 0, since no LoadLibraryA call is
// needed to keep them mapped.
bool IsLoaded(const Module* m) {
    return m->dl && (m->program || m->external || m->refs > 0);
}

// Resolves links and relative parts so that two spellings of one file share a record. The result
// is empty when the file can't be resolved.
std::string Canonical(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/a/b.so" gives "/a" and "b.so" gives ".". "/b.so" gives an empty string, which still works
// because callers append a slash.
std::string Folder(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ProgramPath() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The order is the priority, as Locate takes the first hit: added paths, the environment variable,
// the program's folder, the folder of the object holding this code, then the lib folder beside the
// program's. The list is rebuilt on each call, so paths added later take effect.
std::vector<std::string> SearchFolders() {
    std::vector<std::string> dirs = AddedPaths();
    if (const char* env = std::getenv("VES_MODULE_PATH")) {
        std::string s = env;
        size_t start = 0;
        // Empty pieces are skipped: "a::b" gives "a" and "b". With "a:" start reaches s.size(),
        // which substr still accepts, and the empty rest is dropped.
        while (start <= s.size()) {
            size_t colon = s.find(':', start);
            std::string d =
                s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!d.empty()) dirs.push_back(d);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    std::string program = ProgramPath();
    if (!program.empty()) dirs.push_back(Folder(program));
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SearchFolders), &info) && info.dli_fname)
        dirs.push_back(Folder(info.dli_fname));
    if (!program.empty()) dirs.push_back(Folder(program) + "/../lib");
    return dirs;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// "NETWIN32.DLL" and "NETWIN32" are libnetwin32.so; a name already ending in .so is kept.
std::string SharedObjectName(const std::string& name) {
    std::string base = name.substr(
        name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    if (EndsWithNoCase(base, ".so")) return base;
    if (EndsWithNoCase(base, ".dll")) base.resize(base.size() - 4);
    // Only ASCII letters are lowered, so the file name doesn't depend on the locale.
    // "C:\APP\Foo.Dll" becomes "libfoo.so".
    for (char& c : base)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return "lib" + base + ".so";
}

// The file a module or file name stands for, or empty.
std::string Locate(const char* name, bool moduleName) {
    std::string n = name;
    // Only a name with a forward slash is tried as given. If no such file exists, its last part is
    // still searched for in the folders.
    if (n.find('/') != std::string::npos && IsFile(n)) return Canonical(n);
    // With moduleName false, "data.txt" keeps its name while "FOO" and "FOO.DLL" become
    // "libfoo.so". With it true, even "a.b" becomes "liba.b.so".
    std::string file =
        moduleName || EndsWithNoCase(n, ".dll") || n.find('.') == std::string::npos
            ? SharedObjectName(n)
            : n.substr(n.find_last_of("/\\") == std::string::npos ? 0 : n.find_last_of("/\\") + 1);
    for (const auto& dir : SearchFolders()) {
        std::string candidate = dir + "/" + file;
        if (IsFile(candidate)) return Canonical(candidate);
    }
    return {};
}

// Skips the program's record, so a load by path can't return the one handle that FreeLibrary
// refuses whatever its count.
Module* ByPath(const std::string& path) {
    for (auto& m : Modules())
        if (!m->program && m->path == path) return m.get();
    return nullptr;
}

// A symbol of this module itself: dlsym also searches a module's dependencies, which would hand
// out another module's DllMain or resources.
void* OwnSymbol(Module* m, const char* name) {
    if (!m->dl) return nullptr;
    // This search covers the global scope, so the symbol may belong to a linked library. A caller
    // that needs the program's own symbol must check the owner, as FindModuleResource does.
    if (m->program) return dlsym(RTLD_DEFAULT, name);
    void* sym = dlsym(m->dl, name);
    if (!sym) return nullptr;
    link_map* own = nullptr;
    if (dlinfo(m->dl, RTLD_DI_LINKMAP, &own) != 0) return nullptr;
    Dl_info info{};
    link_map* where = nullptr;
    // The loader keeps one link_map per loaded object, so comparing pointers is enough to tell
    // whether the symbol's address lies in this module.
    if (!dladdr1(sym, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP) || where != own)
        return nullptr;
    return sym;
}

// Created on first use. Its refs stay at 0, and IsLoaded relies on the program flag instead.
Module* ProgramModule() {
    for (auto& m : Modules())
        if (m->program) return m.get();
    auto m = std::make_unique<Module>();
    m->program = true;
    m->path = ProgramPath();
    m->dl = dlopen(nullptr, RTLD_NOW);
    Modules().push_back(std::move(m));
    return Modules().back().get();
}

DLLMAINPROC EntryPoint(Module* m) {
    return reinterpret_cast<DLLMAINPROC>(OwnSymbol(m, "DllMain"));
}

} // namespace

namespace plat {

// A null module matches no record and is not taken as the program, unlike in GetProcAddress. *size
// is written only on a hit, so callers set it beforehand.
const void* FindModuleResource(HINSTANCE module, UINT type, UINT id, size_t* size) {
    Module* m = FindModule(module);
    if (!m || !IsLoaded(m)) return nullptr;
    if (!m->resourcesLooked) {
        void* sym = OwnSymbol(m, "PlatModuleResources");
        // The program's scope holds every library linked with it; their resources are theirs,
        // not the program's.
        if (sym && m->program) {
            link_map* own = nullptr;
            Dl_info info{};
            link_map* where = nullptr;
            if (dlinfo(m->dl, RTLD_DI_LINKMAP, &own) != 0 ||
                !dladdr1(sym, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP) ||
                where != own)
                sym = nullptr;
        }
        m->resources = reinterpret_cast<PlatResourcesProc>(sym);
        // Set even when nothing was found, so a module without resources is searched only once per
        // mapping.
        m->resourcesLooked = true;
    }
    if (!m->resources) return nullptr;
    size_t count = 0;
    const PlatResource* table = m->resources(&count);
    for (size_t i = 0; table && i < count; ++i) {
        if (table[i].type == type && table[i].id == id) {
            if (size) *size = table[i].size;
            return table[i].data;
        }
    }
    return nullptr;
}

} // namespace plat

extern "C" {

void PlatAddModulePath(const char* dir) {
    if (dir && *dir) AddedPaths().push_back(dir);
}

// The vector owns pointers, so its growth never moves a record and handles stay valid.
static Module* NewModule(const std::string& path) {
    Modules().push_back(std::make_unique<Module>());
    Module* m = Modules().back().get();
    m->path = path;
    return m;
}

// Modules the system loader brought in with the program stay mapped; ours are closed.
static void Unmap(Module* m) {
    if (m->external) return;
    dlclose(m->dl);
    m->dl = nullptr;
}

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(kModuleNotFound);
        return nullptr;
    }
    std::string path = Locate(name, true);
    if (path.empty()) {
        SetLastError(kModuleNotFound);
        return nullptr;
    }
    Module* m = ByPath(path);
    // A positive count means DllMain has already been called for attach, so only the count rises.
    // An external module with refs at 0 goes on below and gets its attach on the first
    // LoadLibraryA.
    if (m && m->refs > 0) {
        ++m->refs;
        return reinterpret_cast<HMODULE>(m);
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call, and RTLD_LOCAL
    // keeps the module's symbols out of later global lookups. The single loader reference taken
    // here stands for all LoadLibraryA calls.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(kModuleNotFound);
        return nullptr;
    }
    if (!m) m = NewModule(path);
    if (m->external && m->dl) // the loader's own reference stays with the record
        dlclose(dl);
    else
        m->dl = dl;
    // Set before DllMain runs, so that calls it makes with its own handle pass IsLoaded and a
    // nested load of the same file only counts.
    m->refs = 1;
    m->resourcesLooked = false;
    HMODULE handle = reinterpret_cast<HMODULE>(m);
    if (DLLMAINPROC entry = EntryPoint(m)) {
        if (!entry(handle, DLL_PROCESS_ATTACH, nullptr)) {
            // As on Windows, a refused attach is followed at once by the detach.
            entry(handle, DLL_PROCESS_DETACH, nullptr);
            m->refs = 0;
            Unmap(m);
            SetLastError(kModuleNotFound);
            return nullptr;
        }
    }
    return handle;
}

// After two loads, the first call lowers refs to 1 and returns, the second detaches and unmaps,
// and a third fails with kInvalidHandle.
BOOL FreeLibrary(HMODULE module) {
    Module* m = FindModule(module);
    if (!m || m->program || m->refs <= 0) {
        SetLastError(kInvalidHandle);
        return FALSE;
    }
    if (--m->refs > 0) return TRUE;
    // DllMain must run before Unmap, while its code is still mapped. It is found although refs is
    // already 0, because OwnSymbol tests only dl.
    if (DLLMAINPROC entry = EntryPoint(m)) entry(module, DLL_PROCESS_DETACH, nullptr);
    m->resources = nullptr;
    m->resourcesLooked = false;
    Unmap(m);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    Module* m = module ? FindModule(module) : ProgramModule();
    // An integer in place of a name is an ordinal; these lookups go by name only, so it is
    // reported as not found.
    if (!m || !IsLoaded(m) || !name || IS_INTRESOURCE(name)) {
        SetLastError(m ? kProcNotFound : kInvalidHandle);
        return nullptr;
    }
    void* sym = OwnSymbol(m, name);
    if (!sym) SetLastError(kProcNotFound);
    return reinterpret_cast<FARPROC>(sym);
}

// The count is not raised, so the caller must not pair this with FreeLibrary.
HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) return reinterpret_cast<HMODULE>(ProgramModule());
    std::string path = Locate(name, true);
    if (path.empty()) {
        SetLastError(kModuleNotFound);
        return nullptr;
    }
    Module* m = ByPath(path);
    if (m && IsLoaded(m)) return reinterpret_cast<HMODULE>(m);
    // Linked with the program by the system loader: known by its file, never unloaded by us.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl) {
        SetLastError(kModuleNotFound);
        return nullptr;
    }
    if (!m) m = NewModule(path);
    m->dl = dl;
    m->external = true;
    m->resourcesLooked = false;
    return reinterpret_cast<HMODULE>(m);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR out, DWORD max) {
    Module* m = module ? FindModule(module) : ProgramModule();
    if (!m || !IsLoaded(m) || !out || max == 0) {
        SetLastError(kInvalidHandle);
        return 0;
    }
    const std::string& p = m->path;
    // Equal length is too long as well, since the terminator needs a byte. For "/a/b.so" and max
    // 5, out gets "/a/b" and the result is 5; max 8 holds it all.
    if (p.size() >= max) {
        std::memcpy(out, p.data(), max - 1);
        out[max - 1] = 0;
        SetLastError(kInsufficientBuffer);
        return max;
    }
    std::memcpy(out, p.c_str(), p.size() + 1);
    return static_cast<DWORD>(p.size());
}

HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style) {
    if (info) {
        std::memset(info, 0, sizeof *info);
        info->cBytes = sizeof *info;
    }
    std::string path = fileName ? Locate(fileName, false) : std::string();
    // The file is really opened, so an existence check succeeds only for a readable file. Every
    // failure is reported as kFileNotFound.
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (info) info->nErrCode = kFileNotFound;
        SetLastError(kFileNotFound);
        return HFILE_ERROR;
    }
    if (info) {
        info->fFixedDisk = 1;
        // strncpy may fill all the bytes it is given; the terminator then comes from the memset
        // above. Longer paths are cut.
        std::strncpy(info->szPathName, path.c_str(), OFS_MAXPATHNAME - 1);
    }
    if (style & OF_EXIST) {
        close(fd);
        // This is not a descriptor and must not be closed. Without OF_EXIST the caller gets an
        // open descriptor and owns it.
        return 1; // the check succeeded; Windows also closes the file at once
    }
    return fd;
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int max) {
    if (!buffer || max <= 0) return 0;
    size_t size = 0;
    const char* text =
        static_cast<const char*>(plat::FindModuleResource(instance, PLAT_RES_STRING, id, &size));
    if (!text) {
        // A caller that ignores the result still reads an empty string.
        buffer[0] = 0;
        return 0;
    }
    // A known size bounds the scan, so the text needs no terminator; with size 0 it must have one.
    size_t n = size ? strnlen(text, size) : std::strlen(text);
    // For "Hello" and max 4, n becomes 3, the buffer holds "Hel" and 3 is returned.
    if (n > static_cast<size_t>(max - 1)) n = static_cast<size_t>(max - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    // Bitmaps are found by number only: the pointer's value is itself the id, and a real string
    // name gives null.
    if (!IS_INTRESOURCE(name) || !instance) return nullptr;
    if (!plat::BitmapLoadAllowed()) return nullptr;
    size_t size = 0;
    const void* dib = plat::FindModuleResource(
        instance, PLAT_RES_BITMAP, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)), &size);
    return dib ? plat::BitmapFromPackedDib(dib, size) : nullptr;
}

} // extern "C"
