// A test directory client with the NETWIN32 entry points over an in-memory directory.
#include <cstddef>

#include "client/nwapi.h"
#include "fake_directory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Plays a directory in memory for the browser tests: entries sit in a map by lower-case full name,
// and each entry lists its children's keys. The FakeDir controls and the NWDS entry points share
// the one State behind S(). A caller creates a context, allocates buffers, fills one with NWDSList
// or NWDSSearch and reads it name by name; a search first needs a second buffer, initialised for a
// filter and filled by NWDSPutFilter. Each NWDS call passes Enter first, which counts it and may
// inject a failure before anything else changes.
#define EXPORT extern "C" __attribute__((visibility("default")))

struct NWDSBuffer {
    bool filter = false;
    std::vector<uint16_t> tokens;
    std::vector<std::string> values;
    std::vector<std::string> names; // full typeless names of one batch
    size_t cursor = 0;
};
struct NWDSFilterCursor {
    std::vector<uint16_t> tokens;
    std::vector<std::string> values;
};

namespace {

struct Entry {
    std::string leaf;
    std::string baseClass;
    bool container = false;
    std::vector<std::string> children; // lower-case full names
};

struct Context {
    uint32_t flags = DCV_TYPELESS_NAMES;
    std::string nameContext; // typeless, "" = top
    std::string treeName = "FAKE_TREE";
};

struct Failure {
    int countdown;
    int code;
    bool persistent;
};

struct State {
    std::map<std::string, Entry> entries; // by lower-case full name; "" is the top
    std::string defaultContext;
    size_t batch = 50;
    std::map<std::string, Failure> failures;
    std::map<std::string, int> calls;
    std::map<intptr_t, Context> contexts;
    intptr_t nextContext = 1;
    std::set<NWDSBuffer*> buffers;
    std::set<NWDSFilterCursor*> cursors;
    std::vector<uint16_t> lastTokens;
    std::string lastValues;
    // The top must exist from the start, or entries with one-part names would have no proper
    // parent and listing [Root] would fail.
    State() { entries[""] = Entry{"[Root]", "Top", true, {}}; }
};

State& S() {
    static State s;
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// The first dot that is not escaped, or npos.
size_t FirstDot(const std::string& s) {
    // An escaped character is skipped together with its backslash: in "a\.b.c" the result is 4,
    // not 2.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '.')
            return i;
    }
    return std::string::npos;
}

bool IsRoot(const std::string& s) {
    return Lower(s) == "[root]" || s.empty();
}

// Splits at unescaped dots.
std::vector<std::string> Components(const std::string& name) {
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) {
            cur += name[i];
            cur += name[++i];
        } else if (name[i] == '.') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += name[i];
        }
    }
    parts.push_back(cur);
    return parts;
}

std::string StripType(const std::string& component) {
    size_t eq = component.find('=');
    return eq == std::string::npos ? component : component.substr(eq + 1);
}

// Drops the types part by part: "CN=Kim.OU=Sales.O=Acme" becomes "Kim.Sales.Acme". The top stays
// "" when given as "" and is "[Root]" otherwise, so a caller that needs its key must map "[Root]"
// to "" itself.
std::string Untyped(const std::string& name) {
    if (IsRoot(name)) return name.empty() ? "" : "[Root]";
    std::string out;
    for (const std::string& c : Components(name)) {
        if (!out.empty()) out += '.';
        out += StripType(c);
    }
    return out;
}

// Names are relative to the context: "Kim" in "Sales.Acme" is "Kim.Sales.Acme", and an empty name
// means the context itself.
std::string Join(const std::string& relative, const std::string& context) {
    if (relative.empty()) return context;
    return context.empty() ? relative : relative + "." + context;
}

const char* TypeOf(const std::string& baseClass) {
    if (baseClass == "Organization") return "O";
    if (baseClass == "Organizational Unit") return "OU";
    if (baseClass == "Country") return "C";
    return "CN";
}

// Climbs from the entry to the top, taking type and spelling from each stored entry:
// "kim.sales.acme" gives "CN=Kim.OU=Sales.O=Acme". The climb ends at the first missing entry, so
// an unknown name gives "".
std::string TypedFull(const std::string& fullLower) {
    std::string out, key = fullLower;
    while (!key.empty()) {
        auto it = S().entries.find(key);
        if (it == S().entries.end()) break;
        if (!out.empty()) out += '.';
        out += TypeOf(it->second.baseClass);
        out += '=';
        out += it->second.leaf;
        size_t dot = FirstDot(key);
        key = dot == std::string::npos ? "" : key.substr(dot + 1);
    }
    return out;
}

std::string ContextName(const Context& c) {
    if (c.nameContext.empty()) return "[Root]";
    if (c.flags & DCV_TYPELESS_NAMES) {
        auto it = S().entries.find(Lower(c.nameContext));
        if (it == S().entries.end()) return c.nameContext;
        std::string out, key = Lower(c.nameContext);
        while (!key.empty()) {
            auto e = S().entries.find(key);
            if (e == S().entries.end()) break;
            out += (out.empty() ? "" : ".") + e->second.leaf;
            size_t dot = FirstDot(key);
            key = dot == std::string::npos ? "" : key.substr(dot + 1);
        }
        return out;
    }
    return TypedFull(Lower(c.nameContext));
}

// Returns 0 to go on, or the code to fail with. With nth 3 the countdown goes 3, 2, 1 over two
// good calls and the third fails. A persistent failure stays at 1 and so hits every later call; a
// failed call is counted too.
int Enter(const char* entry) {
    State& s = S();
    ++s.calls[entry];
    auto it = s.failures.find(entry);
    if (it == s.failures.end()) return 0;
    Failure& f = it->second;
    if (f.countdown > 1) {
        --f.countdown;
        return 0;
    }
    // Copied first, because erase destroys the Failure that f refers to.
    int code = f.code;
    if (!f.persistent) s.failures.erase(it);
    return code;
}

Context* Ctx(NWDSContextHandle h) {
    auto it = S().contexts.find(h);
    return it == S().contexts.end() ? nullptr : &it->second;
}

// The caller's buffer needs NW_MAX_DN_CHARS + 1 bytes; longer names are cut without an error.
void CopyOut(char* out, const std::string& s) {
    size_t n = std::min<size_t>(s.size(), NW_MAX_DN_CHARS);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

// The filter's logic is not evaluated: an entry matches when its base class equals one of the
// filter's values, ignoring case. A filter without values matches nothing.
bool Matches(const NWDSBuffer* filter, const Entry& e) {
    if (!filter) return true;
    for (const std::string& v : filter->values)
        if (Lower(v) == Lower(e.baseClass)) return true;
    return false;
}

// Fills out with the next names and moves the iteration, an index into the children that is
// negative for a fresh start. With 5 children, a batch size of 2 and no filter, three calls return
// 2, 2 and 1 names and leave 2, 4 and NW_NO_MORE_ITERATIONS.
int Batch(Context* c, const char* object, int32_t* iteration, NWDSBuffer* out,
          const NWDSBuffer* filter) {
    if (!c || !out || !iteration) return ERR_INVALID_HANDLE;
    std::string target = Lower(Untyped(Join(object ? object : "", c->nameContext)));
    if (target == "[root]") target.clear();
    auto it = S().entries.find(target);
    if (it == S().entries.end()) return ERR_NO_SUCH_ENTRY;
    size_t pos = *iteration < 0 ? 0 : (size_t)*iteration;
    out->names.clear();
    out->cursor = 0;
    const auto& children = it->second.children;
    while (pos < children.size() && out->names.size() < S().batch) {
        const Entry& child = S().entries[children[pos]];
        // Children that do not match still advance pos, so a batch fills up with matches and comes
        // back empty only when the children are used up.
        if (Matches(filter, child)) out->names.push_back(children[pos]);
        ++pos;
    }
    *iteration = pos < children.size() ? (int32_t)pos : NW_NO_MORE_ITERATIONS;
    return 0;
}

} // namespace

// ---- controls
EXPORT void FakeDirReset(void) {
    // Contexts, buffers and cursors stay, as does the handle counter: a caller may still hold
    // them, and FakeDirLiveHandles goes on counting them.
    State& s = S();
    s.entries.clear();
    s.entries[""] = Entry{"[Root]", "Top", true, {}};
    s.defaultContext.clear();
    s.batch = 50;
    s.failures.clear();
    s.calls.clear();
    s.lastTokens.clear();
    s.lastValues.clear();
}

EXPORT void FakeDirAdd(const char* fullName, const char* baseClass, int container) {
    std::string full = fullName, key = Lower(full);
    size_t dot = FirstDot(key);
    std::string parent = dot == std::string::npos ? "" : key.substr(dot + 1);
    if (S().entries.count(key)) return; // one entry per name, as in a directory
    Entry e;
    e.leaf = dot == std::string::npos ? full : full.substr(0, dot);
    e.baseClass = baseClass;
    e.container = container != 0;
    // The parent must be there already: indexing a missing one creates a blank entry in its place,
    // and adding that parent later is then ignored as a duplicate.
    S().entries[parent].children.push_back(key);
    S().entries[key] = e;
}

EXPORT void FakeDirRemove(const char* fullName) {
    std::string key = Lower(fullName);
    std::vector<std::string> stack = {key};
    while (!stack.empty()) {
        std::string k = stack.back();
        stack.pop_back();
        auto it = S().entries.find(k);
        if (it == S().entries.end()) continue;
        for (auto& c : it->second.children)
            stack.push_back(c);
        S().entries.erase(it);
    }
    // Only the removed entry itself can still be listed by a survivor, since the parents of all
    // deeper entries are gone. Without this, Batch would bring the key back as a blank entry
    // through operator[].
    for (auto& [k, e] : S().entries)
        e.children.erase(std::remove(e.children.begin(), e.children.end(), key), e.children.end());
}

EXPORT void FakeDirSetNameContext(const char* name) {
    S().defaultContext = IsRoot(name) ? "" : Untyped(name);
}
EXPORT void FakeDirSetBatchSize(int count) {
    // At 0, Batch would return no names and the same position again and again.
    S().batch = count > 0 ? (size_t)count : 1;
}
EXPORT void FakeDirFailCall(const char* entry, int nth, int code, int persistent) {
    S().failures[entry] = Failure{nth, code, persistent != 0};
}
// Returns the full count even when max is smaller, so the caller can tell that tokens were cut
// off.
EXPORT int FakeDirFilterTokens(uint16_t* out, int max) {
    int n = 0;
    for (uint16_t t : S().lastTokens)
        if (n < max) out[n++] = t;
    return (int)S().lastTokens.size();
}
// The pointer is valid until the next NWDSPutFilter or reset changes the string.
EXPORT const char* FakeDirFilterValues(void) {
    return S().lastValues.c_str();
}
EXPORT int FakeDirLiveHandles(void) {
    return (int)(S().contexts.size() + S().buffers.size() + S().cursors.size());
}
EXPORT int FakeDirCalls(const char* entry) {
    return S().calls[entry];
}

// ---- the entry points
EXPORT NWDSContextHandle NWDSCreateContext(void) {
    if (int rc = Enter("NWDSCreateContext")) return rc;
    Context c;
    c.nameContext = S().defaultContext;
    // Numbers are not reused, even after a reset, so a freed handle is not mistaken for a newer
    // context.
    intptr_t h = S().nextContext++;
    S().contexts[h] = c;
    return h;
}

EXPORT NWDSCCODE NWDSFreeContext(NWDSContextHandle context) {
    if (int rc = Enter("NWDSFreeContext")) return rc;
    return S().contexts.erase(context) ? 0 : ERR_BAD_CONTEXT;
}

EXPORT NWDSCCODE NWDSGetContext(NWDSContextHandle context, int key, void* value) {
    if (int rc = Enter("NWDSGetContext")) return rc;
    Context* c = Ctx(context);
    if (!c || !value) return ERR_BAD_CONTEXT;
    switch (key) {
    case DCK_FLAGS:
        *static_cast<uint32_t*>(value) = c->flags;
        return 0;
    case DCK_NAME_CONTEXT:
        CopyOut(static_cast<char*>(value), ContextName(*c));
        return 0;
    case DCK_TREE_NAME:
        CopyOut(static_cast<char*>(value), c->treeName);
        return 0;
    }
    return ERR_BAD_KEY;
}

EXPORT NWDSCCODE NWDSSetContext(NWDSContextHandle context, int key, const void* value) {
    if (int rc = Enter("NWDSSetContext")) return rc;
    Context* c = Ctx(context);
    if (!c || !value) return ERR_BAD_CONTEXT;
    switch (key) {
    case DCK_FLAGS:
        c->flags = *static_cast<const uint32_t*>(value);
        return 0;
    case DCK_NAME_CONTEXT: {
        std::string name = static_cast<const char*>(value);
        if (name.size() > NW_MAX_DN_CHARS) return ERR_DN_TOO_LONG;
        // Stored without types and not looked up; ContextName adds the types again when the flags
        // ask for them.
        c->nameContext = IsRoot(name) ? "" : Untyped(name);
        return 0;
    }
    case DCK_TREE_NAME:
        c->treeName = static_cast<const char*>(value);
        return 0;
    }
    return ERR_BAD_KEY;
}

// Takes name as a single leaf below the context, without looking it up: "Kim" in "Sales.Acme"
// gives "CN=Kim.OU=Sales.O=Acme".
EXPORT NWDSCCODE NWDSCanonicalizeName(NWDSContextHandle context, const char* name, char* out) {
    if (int rc = Enter("NWDSCanonicalizeName")) return rc;
    Context* c = Ctx(context);
    if (!c || !name || !out) return ERR_BAD_CONTEXT;
    std::string typedContext = TypedFull(Lower(c->nameContext));
    CopyOut(out, "CN=" + std::string(name) + (typedContext.empty() ? "" : "." + typedContext));
    return 0;
}

EXPORT NWDSCCODE NWDSRemoveAllTypes(NWDSContextHandle context, const char* name, char* out) {
    if (int rc = Enter("NWDSRemoveAllTypes")) return rc;
    if (!Ctx(context) || !name || !out) return ERR_BAD_CONTEXT;
    CopyOut(out, Untyped(name));
    return 0;
}

// size has no effect: the number of names in a batch comes from FakeDirSetBatchSize. Later calls
// check the pointer against the set filled here.
EXPORT NWDSCCODE NWDSAllocBuf(size_t size, pBuf_T* out) {
    if (int rc = Enter("NWDSAllocBuf")) return rc;
    *out = new NWDSBuffer;
    S().buffers.insert(*out);
    return 0;
}

EXPORT NWDSCCODE NWDSFreeBuf(pBuf_T buffer) {
    if (int rc = Enter("NWDSFreeBuf")) return rc;
    if (!S().buffers.erase(buffer)) return ERR_INVALID_HANDLE;
    delete buffer;
    return 0;
}

// Must run before NWDSPutFilter: it sets the role that NWDSSearch checks and clears the tokens.
// Names and cursor are left to Batch.
EXPORT NWDSCCODE NWDSInitBuf(NWDSContextHandle context, uint32_t operation, pBuf_T buffer) {
    if (int rc = Enter("NWDSInitBuf")) return rc;
    if (!S().buffers.count(buffer)) return ERR_INVALID_HANDLE;
    buffer->filter = operation == DSV_SEARCH_FILTER;
    buffer->tokens.clear();
    buffer->values.clear();
    return 0;
}

EXPORT NWDSCCODE NWDSAllocFilter(pFilter_Cursor_T* out) {
    if (int rc = Enter("NWDSAllocFilter")) return rc;
    *out = new NWDSFilterCursor;
    S().cursors.insert(*out);
    return 0;
}

EXPORT NWDSCCODE NWDSAddFilterToken(pFilter_Cursor_T cursor, uint16_t token, const void* value,
                                    uint32_t syntax) {
    if (int rc = Enter("NWDSAddFilterToken")) return rc;
    if (!S().cursors.count(cursor)) return ERR_INVALID_HANDLE;
    cursor->tokens.push_back(token);
    if (token == FTOK_AVAL) cursor->values.push_back(static_cast<const char*>(value));
    return 0;
}

// Copies the filter into the buffer and, on success, frees the cursor, which the caller must not
// use again. On an error the cursor stays live and still counts in FakeDirLiveHandles.
EXPORT NWDSCCODE NWDSPutFilter(NWDSContextHandle context, pBuf_T buffer, pFilter_Cursor_T cursor,
                               void (*freeValue)(void*)) {
    if (int rc = Enter("NWDSPutFilter")) return rc;
    if (!S().buffers.count(buffer) || !S().cursors.count(cursor)) return ERR_INVALID_HANDLE;
    buffer->tokens = cursor->tokens;
    buffer->values = cursor->values;
    S().lastTokens = cursor->tokens;
    S().lastValues.clear();
    for (auto& v : cursor->values)
        S().lastValues += (S().lastValues.empty() ? "" : "|") + v;
    S().cursors.erase(cursor);
    delete cursor;
    return 0;
}

#ifndef FAKE_INCOMPLETE // without it the library must find the client incomplete
EXPORT NWDSCCODE NWDSList(NWDSContextHandle context, const char* object, int32_t* iterationHandle,
                          pBuf_T subordinates) {
    if (int rc = Enter("NWDSList")) return rc;
    return Batch(Ctx(context), object, iterationHandle, subordinates, nullptr);
}
#endif

// Looks at the direct children of baseObject, whatever scope says, and filters them by class. The
// filter buffer must have gone through NWDSInitBuf with DSV_SEARCH_FILTER and then NWDSPutFilter
// with at least one token, or the call gives ERR_BAD_VERB.
EXPORT NWDSCCODE NWDSSearch(NWDSContextHandle context, const char* baseObject, int32_t scope,
                            uint8_t searchAliases, pBuf_T filter, uint32_t infoType,
                            uint8_t allAttrs, pBuf_T attrNames, int32_t* iterationHandle,
                            int32_t countObjectsToSearch, int32_t* countObjectsSearched,
                            pBuf_T objectInfo) {
    if (int rc = Enter("NWDSSearch")) return rc;
    if (!S().buffers.count(filter) || !filter->filter || filter->tokens.empty())
        return ERR_BAD_VERB;
    return Batch(Ctx(context), baseObject, iterationHandle, objectInfo, filter);
}

EXPORT NWDSCCODE NWDSGetObjectCount(NWDSContextHandle context, pBuf_T buffer, uint32_t* count) {
    if (int rc = Enter("NWDSGetObjectCount")) return rc;
    if (!S().buffers.count(buffer)) return ERR_INVALID_HANDLE;
    *count = (uint32_t)buffer->names.size();
    return 0;
}

EXPORT NWDSCCODE NWDSGetObjectName(NWDSContextHandle context, pBuf_T buffer, char* objectName,
                                   uint32_t* attrCount, Object_Info_T* info) {
    if (int rc = Enter("NWDSGetObjectName")) return rc;
    Context* c = Ctx(context);
    if (!c || !S().buffers.count(buffer)) return ERR_INVALID_HANDLE;
    if (buffer->cursor >= buffer->names.size()) return ERR_BUFFER_EMPTY;
    // The cursor moves before the lookup: a name whose entry was removed after the listing gives
    // ERR_NO_SUCH_ENTRY, and the next call goes on with the following name.
    const std::string& key = buffer->names[buffer->cursor++];
    auto it = S().entries.find(key);
    if (it == S().entries.end()) return ERR_NO_SUCH_ENTRY;
    const Entry& e = it->second;
    // Only the leaf, not the full name: "Sales" or "OU=Sales", depending on the context's flag.
    std::string name =
        (c->flags & DCV_TYPELESS_NAMES) ? e.leaf : std::string(TypeOf(e.baseClass)) + "=" + e.leaf;
    CopyOut(objectName, name);
    if (attrCount) *attrCount = 0;
    if (info) {
        std::memset(info, 0, sizeof *info);
        info->objectFlags = e.container ? DS_CONTAINER_ENTRY : 0;
        info->subordinateCount = (uint32_t)e.children.size();
        std::strncpy(info->baseClass, e.baseClass.c_str(), sizeof info->baseClass - 1);
    }
    return 0;
}

EXPORT NWDSCCODE NWDSReadObjectInfo(NWDSContextHandle context, const char* object,
                                    char* distinguishedName, Object_Info_T* info) {
    if (int rc = Enter("NWDSReadObjectInfo")) return rc;
    Context* c = Ctx(context);
    if (!c || !object) return ERR_BAD_CONTEXT;
    std::string key = Lower(Untyped(Join(object, c->nameContext)));
    auto it = S().entries.find(key);
    // The top has no object info: its key "" is in the map but is refused here, and "[Root]" gives
    // a key that the map does not hold.
    if (key.empty() || it == S().entries.end()) return ERR_NO_SUCH_ENTRY;
    if (distinguishedName) CopyOut(distinguishedName, TypedFull(key));
    if (info) {
        std::memset(info, 0, sizeof *info);
        info->objectFlags = it->second.container ? DS_CONTAINER_ENTRY : 0;
        std::strncpy(info->baseClass, it->second.baseClass.c_str(), sizeof info->baseClass - 1);
    }
    return 0;
}
