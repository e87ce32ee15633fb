// Linked into the programs built on the library's internal build (lib/internals/libvesdir32.so):
// the module search looks first in the folder that copy was loaded from, so that the program's
// LoadLibraryA("VESDIR32") finds the copy whose internals it sees rather than the shipped
// library beside the platform, and the process holds one set of the library's window classes.
#include "include/vesdir32.h"
#include "platform/vesplat.h"

#include <dlfcn.h>

#include <string>

namespace {

const bool kSearchedFirst = [] {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LibCompletedNDSInit), &info) || !info.dli_fname)
        return false;
    std::string file = info.dli_fname;
    PlatAddModulePath(file.substr(0, file.rfind('/')).c_str());
    return true;
}();

} // namespace
