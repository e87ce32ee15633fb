// What the client's own extensions (find, identity) need of a context: its backend, class map
// and name form, and name resolution the way the entry points do it, all under the client's lock.
#pragma once

#include "client/classmap.h"
#include "client/diagnostic.h"
#include "client/directory.h"
#include "client/nwapi.h"

#include <functional>

namespace vesc {

struct Session {
    Backend& backend;
    const ClassMap& classes;
    bool typed;
    const Diagnostic& diagnostic; // the context's last words
    // A name in the context's form, resolved as NWDSReadObjectInfo resolves it.
    std::function<NWDSCCODE(const char* name, Entry*& out)> resolve;
};

// ERR_BAD_CONTEXT for an unknown handle; otherwise what fn returns.
NWDSCCODE WithSession(NWDSContextHandle handle, const std::function<NWDSCCODE(Session&)>& fn);

} // namespace vesc
