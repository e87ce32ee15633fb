// Contexts, buffers, filters and listings: the entry points over whichever backend the
// configuration names.
#include "client/service.h"

#include "client/backends.h"
#include "client/buffer.h"
#include "client/codepage.h"
#include "client/complain.h"
#include "client/config.h"
#include "client/directory.h"
#include "client/filter.h"
#include "client/names.h"
#include "client/session.h"

#include <cstdio>
#include <dlfcn.h>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace vesc {
namespace {

constexpr uint32_t kDefaultFlags = DCV_DEREF_ALIASES | DCV_XLATE_STRINGS | DCV_CANONICALIZE_NAMES;

struct Iteration {
    std::unique_ptr<Cursor> cursor;
    Entry* context = nullptr;
    Entry* pending = nullptr;
    NWDSCCODE deferred = 0;
    bool search = false;
    bool subordinates = false; // named by their own RDN, whatever the name context
    // Entries whose names wait for their siblings, kept for the end of the cursor (NextEntry),
    // and what the cursor ended with.
    std::vector<Entry*> held;
    size_t nextHeld = 0;
    bool drained = false;
    NWDSCCODE ended = 0;
};

struct Context {
    uint32_t flags = kDefaultFlags;
    std::vector<NameComponent> nameContext; // leaf first; empty: [Root]
    std::string treeName;
    std::shared_ptr<Backend> backend;
    ClassMap classes;
    std::map<int32_t, Iteration> iterations;
    int32_t nextIteration = 1;
    Diagnostic diagnostic; // what the client said while working for this context
    bool Typed() const { return (flags & DCV_TYPELESS_NAMES) == 0; }
};

struct State {
    std::mutex lock;
    std::map<NWDSContextHandle, std::unique_ptr<Context>> contexts;
    NWDSContextHandle nextContext = 1;
    std::set<NWDSBuffer*> buffers;
    std::set<NWDSFilterCursor*> filters;
    // Directories kept for the next context of the same configuration.
    std::map<std::string, std::weak_ptr<Backend>> shared;
    std::shared_ptr<Backend> last;
    std::string lastKey;
};

State& S() {
    static State* s = new State; // never destroyed: modules may be unloaded in any order
    return *s;
}

// The state outlives the modules that share it, which may be unloaded in any order and loaded
// again: once loaded, this library stays mapped (as a GCC build's unique symbols already keep
// it), so that a host that loads the client for days does not leave a directory behind each time.
__attribute__((constructor)) void StayLoaded() {
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&StayLoaded), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

Context* Find(NWDSContextHandle h) {
    auto it = S().contexts.find(h);
    return it == S().contexts.end() ? nullptr : it->second.get();
}

NWDSBuffer* FindBuffer(pBuf_T b) {
    return S().buffers.count(b) ? b : nullptr;
}

// The opening every entry point on a context shares: the client's lock held, the context of the
// handle found and each pointer argument given.
template <class Fn>
NWDSCCODE WithContext(NWDSContextHandle h, std::initializer_list<const void*> required, Fn&& fn) {
    std::lock_guard<std::mutex> g(S().lock);
    Context* ctx = Find(h);
    if (!ctx) return ERR_BAD_CONTEXT;
    for (const void* p : required)
        if (!p) return ERR_INVALID_REQUEST;
    DiagnosticScope said(ctx->diagnostic);
    return fn(*ctx);
}

// ... and a buffer of the client's.
template <class Fn> NWDSCCODE WithBuffer(NWDSContextHandle h, pBuf_T buffer, Fn&& fn) {
    return WithContext(h, {}, [&](Context& ctx) -> NWDSCCODE {
        NWDSBuffer* b = FindBuffer(buffer);
        if (!b) return ERR_INVALID_HANDLE;
        return fn(ctx, *b);
    });
}

NWDSCCODE CopyOut(const std::string& s, char* out) {
    if (!out) return ERR_INVALID_REQUEST;
    if (s.size() > NW_MAX_DN_CHARS) return ERR_DN_TOO_LONG;
    memcpy(out, s.c_str(), s.size() + 1);
    return 0;
}

// ... and a name to write another of, [Root] written at once.
template <class Fn> NWDSCCODE WithName(NWDSContextHandle h, const char* name, char* out, Fn&& fn) {
    return WithContext(h, {name, out}, [&](Context& ctx) -> NWDSCCODE {
        ParsedName p;
        if (NWDSCCODE rc = ParseName(name, ctx.backend->Types(), p)) return rc;
        if (p.root) return CopyOut("[Root]", out);
        return fn(ctx, p);
    });
}

std::string BackendKey(const Config& c) {
    // A changed LDIF or password file makes a new directory, so that the change is seen.
    std::string key = c.Fingerprint();
    for (const std::string* f : {&c.ldifPath, &c.passwordFile}) {
        struct stat st;
        if (!f->empty() && stat(f->c_str(), &st) == 0) {
            key += '\n';
            key += std::to_string(st.st_size);
            key += '/';
            key += std::to_string(st.st_mtim.tv_sec);
            key += '.';
            key += std::to_string(st.st_mtim.tv_nsec);
        }
    }
    return key;
}

std::shared_ptr<Backend> GetBackend(const Config& c, std::string& error) {
    State& s = S();
    std::string key = BackendKey(c);
    auto it = s.shared.find(key);
    if (it != s.shared.end()) {
        if (auto b = it->second.lock()) {
            s.last = b;
            s.lastKey = key;
            return b;
        }
    }
    std::shared_ptr<Backend> b =
        c.uri.empty() ? OpenLdifBackend(c, error) : OpenLdapBackend(c, error);
    if (!b) return nullptr;
    s.shared[key] = b;
    s.last = b;
    s.lastKey = key;
    return b;
}

// Walks components (leaf first) down from an entry. Every component but an object name's leaf
// names a container, which wins over a leaf of the same name.
NWDSCCODE Walk(Context& ctx, Entry* from, const std::vector<NameComponent>& parts,
               bool leafIsObject, Entry*& out) {
    Entry* cur = from;
    for (size_t k = parts.size(); k-- > 0;) {
        Entry* next = nullptr;
        NWDSCCODE rc = ctx.backend->FindChild(cur, parts[k], k > 0 || !leafIsObject, next);
        if (rc) return rc;
        cur = next;
    }
    out = cur;
    return 0;
}

// The name context always names a container.
NWDSCCODE ContextEntry(Context& ctx, Entry*& out) {
    return Walk(ctx, ctx.backend->Root(), ctx.nameContext, false, out);
}

NWDSCCODE Resolve(Context& ctx, const char* name, Entry*& out) {
    if (!name) return ERR_INVALID_REQUEST;
    ParsedName p;
    NWDSCCODE rc = ParseName(name, ctx.backend->Types(), p);
    if (rc) return rc;
    if (p.root) {
        out = ctx.backend->Root();
        return 0;
    }
    Entry* start = ctx.backend->Root();
    if (!p.absolute) {
        if ((rc = ContextEntry(ctx, start))) return rc;
        for (int k = 0; k < p.up; ++k) {
            if (!start->parent) return ERR_ILLEGAL_DS_NAME;
            start = start->parent;
        }
    }
    return Walk(ctx, start, p.parts, true, out);
}

// The components of a name that lead to known entries, as those entries' own components.
void KeepNeededTypes(Context& ctx, ParsedName& p) {
    auto walk = [&](Entry* at) {
        for (size_t k = p.parts.size(); k-- > 0;) {
            Entry* next = nullptr;
            if (ctx.backend->FindChild(at, p.parts[k], k > 0, next) || !next) return k;
            if (ctx.backend->SettleName(next)) return k;
            p.parts[k] = next->Component();
            at = next;
        }
        return p.parts.size();
    };
    Entry* at = ctx.backend->Root();
    if (p.absolute) {
        walk(at);
        return;
    }
    if (ContextEntry(ctx, at)) return;
    for (int k = 0; k < p.up && at; ++k)
        at = at->parent;
    if (!at) return;
    // What the known entries settle asks no server: the name below the context, else the
    // context's own full name without its leading dot, which a host hands to show its path
    // (under a context of many children, a look-up of its name there reads every one of them).
    auto known = [&](Entry* from, bool leafIsObject) {
        std::vector<Entry*> path(p.parts.size());
        for (size_t k = p.parts.size(); k-- > 0 && from;)
            from = path[k] = ctx.backend->KnownChild(from, p.parts[k], k > 0 || !leafIsObject);
        return from ? path : std::vector<Entry*>{};
    };
    std::vector<Entry*> path = known(at, true);
    if (path.empty() && p.up == 0) {
        path = known(ctx.backend->Root(), false);
        if (!path.empty() && path.front() != at) path.clear();
    }
    if (!path.empty() && ctx.backend->SettleName(path.front()) == 0) {
        for (size_t k = 0; k < path.size(); ++k)
            p.parts[k] = path[k]->Component();
        return;
    }
    // One that leads nowhere from the context is tried from the top.
    if (walk(at) + 1 == p.parts.size() && p.up == 0) walk(ctx.backend->Root());
}

// The full typed form of a name (leaf first), with the directory's types where it knows the
// objects and the usual ones (CN leaf, O top, OU between) where it does not.
NWDSCCODE Canonical(Context& ctx, const ParsedName& p, bool leafIsObject,
                    std::vector<NameComponent>& out) {
    out.clear();
    std::vector<NameComponent> base;
    Entry* at = ctx.backend->Root();
    bool known = true;
    if (!p.absolute) {
        Entry* c = nullptr;
        NWDSCCODE rc = ContextEntry(ctx, c);
        if (rc == 0) {
            for (Entry* e = c; e && e->parent; e = e->parent)
                base.push_back(e->Component());
            at = c;
        } else if (rc == ERR_NO_SUCH_ENTRY) {
            base = ctx.nameContext;
            known = false;
        } else {
            return rc;
        }
        for (int k = 0; k < p.up; ++k) {
            if (base.empty()) return ERR_ILLEGAL_DS_NAME;
            base.erase(base.begin());
            if (known) at = at->parent;
        }
    }
    std::vector<NameComponent> parts = p.parts;
    for (size_t k = parts.size(); k-- > 0;) {
        Entry* next = nullptr;
        if (known) {
            NWDSCCODE rc = ctx.backend->FindChild(at, parts[k], k > 0 || !leafIsObject, next);
            if (rc && rc != ERR_NO_SUCH_ENTRY) return rc;
        }
        if (next) {
            parts[k] = next->Component(); // the directory's spelling
            at = next;
        } else {
            known = false;
        }
    }
    out = parts;
    out.insert(out.end(), base.begin(), base.end());
    for (size_t k = 0; k < out.size(); ++k) {
        if (!out[k].type.empty()) continue;
        if (k == 0 && !p.parts.empty())
            out[k].type = "CN";
        else
            out[k].type = k + 1 == out.size() ? "O" : "OU";
    }
    return 0;
}

// The next entry of a listing. One whose name may need its type once siblings come waits for
// the end while they may still come (NameAwaitsSiblings), so that its name is handed out typed
// when one of them shares its value, and not once without and then never again. What the end
// has not settled the server is asked.
NWDSCCODE NextEntry(Context& ctx, Iteration& it, Entry*& e) {
    while (!it.drained) {
        NWDSCCODE rc = it.cursor->Next(e);
        if (rc == ERR_TRANSPORT_FAILURE) return rc;
        if (rc == 0 && e) {
            if (!NameAwaitsSiblings(e)) return 0;
            it.held.push_back(e);
            continue;
        }
        it.drained = true;
        it.ended = rc;
    }
    e = it.nextHeld < it.held.size() ? it.held[it.nextHeld++] : nullptr;
    if (e) return ctx.backend->SettleName(e);
    return it.ended;
}

NWDSCCODE Fill(Context& ctx, Iteration& it, NWDSBuffer* buf, bool& finished) {
    ResetBuffer(buf, kResultOperation);
    finished = false;
    if (it.deferred) return it.deferred;
    bool typed = ctx.Typed();
    for (;;) {
        Entry* e = it.pending;
        it.pending = nullptr;
        if (!e) {
            NWDSCCODE rc = NextEntry(ctx, it, e);
            if (rc) {
                // A lost server fails the listing at once; a limit comes after what it let by.
                if (buf->count == 0 || rc == ERR_TRANSPORT_FAILURE) return rc;
                it.deferred = rc;
                return 0;
            }
        }
        if (!e) {
            finished = true;
            return 0;
        }
        if (!it.subordinates) {
            NWDSCCODE rc = ctx.backend->SettleName(e, it.context);
            if (rc) return rc;
        }
        std::string name = it.subordinates ? FormatComponent(e->Component(), typed)
                                           : RelativeName(e, it.context, typed);
        if (name.size() > NW_MAX_DN_CHARS) {
            if (buf->count == 0) return ERR_DN_TOO_LONG;
            it.deferred = ERR_DN_TOO_LONG;
            return 0;
        }
        Object_Info_T info;
        FillObjectInfo(e, &info);
        if (!PutResult(buf, name, info)) {
            if (buf->count == 0) return ERR_BUFFER_FULL;
            it.pending = e;
            return 0;
        }
    }
}

// The iteration a listing's first call opens.
NWDSCCODE StartListing(Context& ctx, const char* object, int32_t scope, NWDSBuffer* filterBuf,
                       bool search, int32_t& handle) {
    std::unique_ptr<Filter> filter;
    if (search && filterBuf) {
        NWDSBuffer* fb = FindBuffer(filterBuf);
        if (!fb) return ERR_INVALID_HANDLE;
        if (fb->operation != DSV_SEARCH_FILTER || !fb->hasFilter) return ERR_INVALID_REQUEST;
        std::vector<NWDSFilterCursor::Token> tokens;
        NWDSCCODE rc = LoadTokens(fb->data, fb->used, tokens);
        filter = std::make_unique<Filter>();
        if (!rc) rc = ParseFilter(tokens, *filter);
        if (rc) return rc;
        BindClassNames(*filter, ctx.classes);
    }
    if (scope != DS_SEARCH_ENTRY && scope != DS_SEARCH_SUBORDINATES && scope != DS_SEARCH_SUBTREE)
        return ERR_INVALID_REQUEST;
    Entry* base = nullptr;
    NWDSCCODE rc = Resolve(ctx, object, base);
    if (rc) return rc;
    Iteration it;
    it.search = search;
    it.subordinates = scope == DS_SEARCH_SUBORDINATES;
    if ((rc = ContextEntry(ctx, it.context))) return rc;
    if ((rc = ctx.backend->Open(base, scope, filter.get(), it.cursor))) return rc;
    handle = ctx.nextIteration++;
    if (ctx.nextIteration <= 0) ctx.nextIteration = 1;
    ctx.iterations.emplace(handle, std::move(it));
    return 0;
}

NWDSCCODE Listing(NWDSContextHandle h, const char* object, int32_t scope, NWDSBuffer* filterBuf,
                  int32_t* iter, pBuf_T out, bool search, int32_t* searched) {
    return WithContext(h, {iter}, [&](Context& ctx) -> NWDSCCODE {
        NWDSBuffer* buf = FindBuffer(out);
        if (!buf) return ERR_INVALID_HANDLE;
        int32_t handle = *iter;
        if (handle == NW_NO_MORE_ITERATIONS) {
            NWDSCCODE rc = StartListing(ctx, object, scope, filterBuf, search, handle);
            if (rc) return rc;
        }
        auto found = ctx.iterations.find(handle);
        if (found == ctx.iterations.end() || found->second.search != search)
            return ERR_INVALID_HANDLE;
        bool finished = false;
        NWDSCCODE rc = Fill(ctx, found->second, buf, finished);
        if (rc || finished) {
            ctx.iterations.erase(found);
            *iter = NW_NO_MORE_ITERATIONS;
        } else {
            *iter = handle;
        }
        if (searched) *searched = rc ? 0 : static_cast<int32_t>(buf->count);
        return rc;
    });
}

} // namespace

NWDSCCODE WithSession(NWDSContextHandle handle, const std::function<NWDSCCODE(Session&)>& fn) {
    return WithContext(handle, {}, [&](Context& ctx) {
        Session s{*ctx.backend, ctx.classes, ctx.Typed(), ctx.diagnostic,
                  [&ctx](const char* name, Entry*& out) { return Resolve(ctx, name, out); }};
        return fn(s);
    });
}

} // namespace vesc

using namespace vesc;

extern "C" {

NWDSContextHandle Vesc_NWDSCreateContext(void) {
    std::lock_guard<std::mutex> g(S().lock);
    Config config;
    std::string error;
    if (!LoadConfig(config, error)) {
        Complain(error);
        return ERR_CONTEXT_CREATION;
    }
    auto ctx = std::make_unique<Context>();
    ctx->treeName = config.treeName;
    ctx->classes = config.classes;
    ctx->backend = GetBackend(config, error);
    if (!ctx->backend) {
        Complain(error);
        return ERR_CONTEXT_CREATION;
    }
    ParsedName p;
    if (ParseName(config.nameContext, ctx->backend->Types(), p) != 0 || p.up > 0) {
        Complain("name context '" + config.nameContext + "' is not a valid name");
        return ERR_CONTEXT_CREATION;
    }
    ctx->nameContext = p.parts;
    NWDSContextHandle h = S().nextContext++;
    S().contexts.emplace(h, std::move(ctx));
    return h;
}

NWDSCCODE Vesc_NWDSFreeContext(NWDSContextHandle context) {
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().contexts.find(context);
    if (it == S().contexts.end()) return ERR_BAD_CONTEXT;
    S().contexts.erase(it);
    return 0;
}

NWDSCCODE Vesc_NWDSGetContext(NWDSContextHandle context, int key, void* value) {
    return WithContext(context, {value}, [&](Context& ctx) -> NWDSCCODE {
        switch (key) {
        case DCK_FLAGS:
            memcpy(value, &ctx.flags, sizeof ctx.flags);
            return 0;
        case DCK_NAME_CONTEXT: {
            if (ctx.nameContext.empty()) return CopyOut("[Root]", static_cast<char*>(value));
            // A context the directory has is named as it spells it.
            Entry* at = nullptr;
            if (ContextEntry(ctx, at) == 0 && ctx.backend->SettleName(at) == 0)
                return CopyOut(FullName(at, ctx.Typed()), static_cast<char*>(value));
            std::vector<NameComponent> parts = ctx.nameContext;
            if (ctx.Typed()) {
                ParsedName p;
                p.absolute = true;
                p.parts = ctx.nameContext;
                NWDSCCODE rc = Canonical(ctx, p, false, parts);
                if (rc) return rc;
            }
            return CopyOut(FormatName(parts, ctx.Typed()), static_cast<char*>(value));
        }
        case DCK_TREE_NAME:
            return CopyOut(ctx.treeName, static_cast<char*>(value));
        default:
            return ERR_BAD_KEY;
        }
    });
}

NWDSCCODE Vesc_NWDSSetContext(NWDSContextHandle context, int key, const void* value) {
    return WithContext(context, {value}, [&](Context& ctx) -> NWDSCCODE {
        switch (key) {
        case DCK_FLAGS:
            memcpy(&ctx.flags, value, sizeof ctx.flags);
            return 0;
        case DCK_NAME_CONTEXT: {
            const char* name = static_cast<const char*>(value);
            ParsedName p;
            NWDSCCODE rc = ParseName(name, ctx.backend->Types(), p);
            if (rc) return rc;
            if (p.up > 0) return ERR_ILLEGAL_DS_NAME; // a name context is always a full name
            ctx.nameContext = p.parts;
            return 0;
        }
        case DCK_TREE_NAME: {
            const char* name = static_cast<const char*>(value);
            if (strnlen(name, NW_MAX_DN_CHARS + 1) > NW_MAX_DN_CHARS) return ERR_DN_TOO_LONG;
            ctx.treeName = name;
            return 0;
        }
        default:
            return ERR_BAD_KEY;
        }
    });
}

NWDSCCODE Vesc_NWDSCanonicalizeName(NWDSContextHandle context, const char* name, char* out) {
    return WithName(context, name, out, [&](Context& ctx, const ParsedName& p) {
        std::vector<NameComponent> parts;
        if (NWDSCCODE rc = Canonical(ctx, p, true, parts)) return rc;
        if (parts.empty()) return CopyOut("[Root]", out);
        return CopyOut(FormatName(parts, true), out);
    });
}

NWDSCCODE Vesc_NWDSRemoveAllTypes(NWDSContextHandle context, const char* name, char* out) {
    return WithName(context, name, out, [&](Context& ctx, ParsedName& p) {
        // The types a known entry's name cannot do without stay (Entry::Component).
        KeepNeededTypes(ctx, p);
        std::string s = p.absolute ? "." : "";
        s += FormatName(p.parts, false);
        s.append(static_cast<size_t>(p.up), '.');
        return CopyOut(s, out);
    });
}

NWDSCCODE Vesc_NWDSAllocBuf(size_t size, pBuf_T* out) {
    if (!out) return ERR_INVALID_REQUEST;
    *out = nullptr;
    NWDSBuffer* b = nullptr;
    if (NWDSCCODE rc = NewBuffer(size, b)) return rc;
    std::lock_guard<std::mutex> g(S().lock);
    S().buffers.insert(b);
    *out = b;
    return 0;
}

NWDSCCODE Vesc_NWDSFreeBuf(pBuf_T buffer) {
    std::lock_guard<std::mutex> g(S().lock);
    NWDSBuffer* b = FindBuffer(buffer);
    if (!b) return ERR_INVALID_HANDLE;
    S().buffers.erase(b);
    DeleteBuffer(b);
    return 0;
}

NWDSCCODE Vesc_NWDSInitBuf(NWDSContextHandle context, uint32_t operation, pBuf_T buffer) {
    return WithBuffer(context, buffer, [&](Context&, NWDSBuffer& b) {
        ResetBuffer(&b, operation);
        return 0;
    });
}

NWDSCCODE Vesc_NWDSAllocFilter(pFilter_Cursor_T* out) {
    if (!out) return ERR_INVALID_REQUEST;
    auto* f = new (std::nothrow) NWDSFilterCursor{};
    if (!f) return ERR_NOT_ENOUGH_MEMORY;
    f->magic = kFilterCursorMagic;
    std::lock_guard<std::mutex> g(S().lock);
    S().filters.insert(f);
    *out = f;
    return 0;
}

NWDSCCODE Vesc_NWDSAddFilterToken(pFilter_Cursor_T cursor, uint16_t token, const void* value,
                                  uint32_t syntax) {
    std::lock_guard<std::mutex> g(S().lock);
    if (!S().filters.count(cursor)) return ERR_INVALID_HANDLE;
    switch (token) {
    case FTOK_END:
    case FTOK_OR:
    case FTOK_AND:
    case FTOK_NOT:
    case FTOK_LPAREN:
    case FTOK_RPAREN:
    case FTOK_EQ:
        cursor->tokens.push_back({token, syntax, {}});
        return 0;
    case FTOK_AVAL:
    case FTOK_ANAME: {
        if (!value) return ERR_BAD_SYNTAX;
        const char* s = static_cast<const char*>(value);
        size_t n = strnlen(s, NW_MAX_DN_CHARS + 1);
        if (n > NW_MAX_DN_CHARS) return ERR_BAD_SYNTAX;
        cursor->tokens.push_back({token, syntax, std::string(s, n)});
        return 0;
    }
    default:
        return ERR_BAD_SYNTAX;
    }
}

NWDSCCODE Vesc_NWDSPutFilter(NWDSContextHandle context, pBuf_T buffer, pFilter_Cursor_T cursor,
                             void (*freeValue)(void*)) {
    std::lock_guard<std::mutex> g(S().lock);
    if (!S().filters.count(cursor)) return ERR_INVALID_HANDLE;
    // The expression is consumed whatever happens, as the caller no longer owns it.
    std::unique_ptr<NWDSFilterCursor> owned(cursor);
    S().filters.erase(cursor);
    (void)freeValue; // values were copied when added; the caller's own stay with the caller
    if (!Find(context)) return ERR_BAD_CONTEXT;
    NWDSBuffer* b = FindBuffer(buffer);
    if (!b) return ERR_INVALID_HANDLE;
    if (b->operation != DSV_SEARCH_FILTER) return ERR_BAD_VERB;
    Filter f;
    NWDSCCODE rc = ParseFilter(owned->tokens, f);
    if (rc) return rc;
    size_t used = 0;
    if ((rc = StoreTokens(owned->tokens, b->data, b->size, used))) return rc;
    b->used = used;
    b->hasFilter = true;
    return 0;
}

NWDSCCODE Vesc_NWDSList(NWDSContextHandle context, const char* object, int32_t* iterationHandle,
                        pBuf_T subordinates) {
    return Listing(context, object, DS_SEARCH_SUBORDINATES, nullptr, iterationHandle, subordinates,
                   false, nullptr);
}

NWDSCCODE Vesc_NWDSSearch(NWDSContextHandle context, const char* baseObject, int32_t scope,
                          uint8_t searchAliases, pBuf_T filter, uint32_t infoType, uint8_t allAttrs,
                          pBuf_T attrNames, int32_t* iterationHandle, int32_t countObjectsToSearch,
                          int32_t* countObjectsSearched, pBuf_T objectInfo) {
    return Listing(context, baseObject, scope, filter, iterationHandle, objectInfo, true,
                   countObjectsSearched);
}

NWDSCCODE Vesc_NWDSGetObjectCount(NWDSContextHandle context, pBuf_T buffer, uint32_t* count) {
    return WithBuffer(context, buffer, [&](Context&, NWDSBuffer& b) -> NWDSCCODE {
        if (!count) return ERR_INVALID_REQUEST;
        if (b.operation == DSV_SEARCH_FILTER) return ERR_BAD_VERB;
        *count = b.operation == kResultOperation ? b.count : 0;
        return 0;
    });
}

NWDSCCODE Vesc_NWDSGetObjectName(NWDSContextHandle context, pBuf_T buffer, char* objectName,
                                 uint32_t* attrCount, Object_Info_T* info) {
    return WithBuffer(context, buffer, [&](Context&, NWDSBuffer& b) -> NWDSCCODE {
        if (b.operation != kResultOperation) return ERR_BAD_VERB;
        NWDSCCODE rc = TakeResult(&b, objectName, info);
        if (rc == 0 && attrCount) *attrCount = 0;
        return rc;
    });
}

NWDSCCODE Vesc_NWDSReadObjectInfo(NWDSContextHandle context, const char* object,
                                  char* distinguishedName, Object_Info_T* info) {
    return WithContext(context, {}, [&](Context& ctx) -> NWDSCCODE {
        Entry* e = nullptr;
        NWDSCCODE rc = Resolve(ctx, object, e);
        if (rc) return rc;
        if ((rc = ctx.backend->Refresh(e))) return rc;
        if ((rc = ctx.backend->SettleName(e))) return rc;
        std::string full = FullName(e, ctx.Typed());
        if (full.size() > NW_MAX_DN_CHARS) return ERR_DN_TOO_LONG;
        if (distinguishedName) memcpy(distinguishedName, full.c_str(), full.size() + 1);
        FillObjectInfo(e, info);
        return 0;
    });
}

LCONV* Vesc_NWLlocaleconv(LCONV* record) {
    if (!record) return nullptr;
    memset(record, 0, sizeof *record);
    record->reserved[0] = '.'; // decimal point
    record->reserved[1] = ','; // thousands separator
    record->codePage = ConfiguredCodePage();
    record->country = 1;
    return record;
}

int32_t Vesc_NWInitUnicodeTables(int32_t countryCode, int32_t codePage) {
    (void)countryCode;
    return SetCodePage(codePage) == codePage ? 0 : NWU_ERR_UNSUPPORTED_CODE_PAGE;
}

int32_t Vesc_NWFreeUnicodeTables(void) {
    return 0;
}

int32_t Vesc_NWCCGetConnInfo(uint32_t connection, uint32_t infoType, uint32_t length,
                             void* buffer) {
    char* out = static_cast<char*>(buffer);
    if (out && length > 0) out[0] = 0;
    if (infoType != NWCC_INFO_TREE_NAME) return NWCC_ERR_BAD_INFO_TYPE;
    if (connection == 0) return NWCC_ERR_INVALID_CONNECTION;
    Config config;
    std::string error;
    if (!LoadConfig(config, error)) {
        Complain(error);
        return NWCC_ERR_INVALID_CONNECTION;
    }
    std::string tree = config.treeName;
    if (tree.size() < NWCC_TREE_NAME_CHARS) tree.append(NWCC_TREE_NAME_CHARS - tree.size(), '_');
    if (!out || length < tree.size() + 1) return NWCC_ERR_BUFFER_OVERFLOW;
    memcpy(out, tree.c_str(), tree.size() + 1);
    return 0;
}

void Vesc_DropCachedDirectories(void) {
    std::lock_guard<std::mutex> g(S().lock);
    S().last.reset();
    S().lastKey.clear();
    S().shared.clear();
}

} // extern "C"
