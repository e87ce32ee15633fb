#include "client/directory.h"

#include "client/codepage.h"

#include <algorithm>
#include <cstring>

namespace vesc {

const std::string& Entry::Ansi() const {
    uint32_t gen = CodePageGeneration();
    if (ansiGeneration_ != gen) {
        lossy_ = false;
        ansi_ = Utf8ToAnsi(value, &lossy_);
        ansiGeneration_ = gen;
        sharedAt_ = 0;
    }
    return ansi_;
}

NameComponent Entry::Component() const {
    const std::string& shown = Ansi();
    if (!lossy_ || !parent) return NameComponent{type, shown};
    // Kept until a sibling comes: a listing asks again for every one it hands out.
    if (sharedAt_ != parent->namesVersion + 1) {
        shared_ = ShownNameShared(this);
        sharedAt_ = parent->namesVersion + 1;
    }
    if (!shared_) return NameComponent{type, shown};
    return NameComponent{type, value, true};
}

std::string Entry::Dn() const {
    if (!parent) return rdn;
    std::string up = parent->Dn();
    return up.empty() ? rdn : rdn + "," + up;
}

int Entry::Depth() const {
    int d = 0;
    for (const Entry* p = parent; p; p = p->parent)
        ++d;
    return d;
}

int NamingTypeRank(const std::string& type) {
    static const char* const ranked[] = {"CN", "OU", "O", "C", "DC", "L", "S", "UID"};
    for (int i = 0; i < 8; ++i)
        if (type == ranked[i]) return i;
    return 8;
}

namespace {

// Brings the index of parent's children by folded shown name up to date.
void IndexNames(Entry* parent) {
    uint32_t gen = CodePageGeneration();
    if (parent->namesGeneration != gen) {
        parent->childByName.clear();
        parent->namesIndexed = 0;
        parent->namesGeneration = gen;
    }
    for (; parent->namesIndexed < parent->children.size(); ++parent->namesIndexed) {
        Entry* child = parent->children[parent->namesIndexed];
        parent->childByName.emplace(FoldAnsi(child->Ansi()), child);
    }
}

// True when a should be taken before b for the same typeless name.
bool Before(const Entry* a, const Entry* b, bool preferContainer) {
    if (preferContainer && a->container != b->container) return a->container;
    int ra = NamingTypeRank(a->type), rb = NamingTypeRank(b->type);
    if (ra != rb) return ra < rb;
    if (ra == 8 && a->type != b->type) return a->type < b->type;
    return a->position < b->position; // the first one listed, whatever order the index keeps
}

} // namespace

bool ShownNameShared(const Entry* e) {
    Entry* parent = e->parent;
    if (!parent) return false;
    IndexNames(parent);
    auto [first, last] = parent->childByName.equal_range(FoldAnsi(e->Ansi()));
    for (auto it = first; it != last; ++it)
        if (it->second != e && !it->second->gone) return true;
    return false;
}

bool NamedBy(const Entry& e, const NameComponent& c) {
    if (!c.coded) return FoldAnsi(e.Ansi()) == FoldAnsi(c.value);
    // Folding keeps a value's length in bytes.
    return e.value.size() == c.value.size() && FoldUtf8(e.value) == FoldUtf8(c.value);
}

std::string LookupKey(const NameComponent& c) {
    // No ANSI name holds a NUL, so a coded value's key is never a shown one's.
    if (!c.coded) return FoldAnsi(c.value);
    std::string key(1, '\0');
    key += FoldUtf8(c.value);
    return key;
}

namespace {

// Of the children showing the component's value: one whose value it is exactly, by the rules of
// Before; else the only one showing it, when its value has characters the code page shows as
// '?'. A shown value that two such children share names neither of them: each is handed out
// coded, and which one a lookalike name meant is not for the client to guess.
Entry* ByShownValue(Entry* parent, const NameComponent& c, const std::string& folded,
                    bool preferContainer) {
    IndexNames(parent);
    auto [first, last] = parent->childByName.equal_range(folded);
    Entry* exact = nullptr;
    Entry* lossy = nullptr;
    int showing = 0;
    for (auto it = first; it != last; ++it) {
        Entry* child = it->second;
        if (child->gone) continue;
        ++showing;
        if (!c.type.empty() && c.type != child->type) continue;
        if (child->Lossy())
            lossy = child;
        else if (!exact || Before(child, exact, preferContainer))
            exact = child;
    }
    if (exact) return exact;
    return showing == 1 ? lossy : nullptr;
}

// Of the children whose value a coded component writes, the one the rules of Before take.
Entry* ByCodedValue(Entry* parent, const NameComponent& c, bool preferContainer) {
    Entry* found = nullptr;
    for (Entry* child : parent->children) {
        if (child->gone || (!c.type.empty() && c.type != child->type)) continue;
        if (!NamedBy(*child, c)) continue;
        if (!found || Before(child, found, preferContainer)) found = child;
    }
    return found;
}

} // namespace

NWDSCCODE Backend::FindChild(Entry* parent, const NameComponent& c, bool preferContainer,
                             Entry*& out) {
    out = nullptr;
    if (!parent) return ERR_NO_SUCH_ENTRY;
    // Names handed out are ANSI forms; matching them against the known children finds an entry
    // even when the code page could not show its name.
    std::string key = LookupKey(c);
    auto best = [&]() {
        return c.coded ? ByCodedValue(parent, c, preferContainer)
                       : ByShownValue(parent, c, key, preferContainer);
    };
    Entry* found = best();
    // A typeless name may stand for children not known yet: until the whole container or
    // this name was asked for, the server decides between them.
    bool settled =
        !c.type.empty() || parent->complete ||
        std::find(parent->lookedUp.begin(), parent->lookedUp.end(), key) != parent->lookedUp.end();
    if (found && settled) {
        out = found;
        return 0;
    }
    Entry* looked = nullptr;
    NWDSCCODE rc = LookupChild(parent, c, looked);
    if (rc && rc != ERR_NO_SUCH_ENTRY) return rc;
    if (looked) found = best(); // what the lookup brought, with what was known
    if (!found) return ERR_NO_SUCH_ENTRY;
    out = found;
    return 0;
}

Entry* Backend::MakeRoot(const std::string& dn, const std::string& key) {
    static const ClassMap::Result top{"Tree Root", true, {}};
    auto e = std::make_unique<Entry>();
    e->rdn = dn;
    e->key = key;
    e->cls = &top;
    e->container = true;
    root_ = e.get();
    entries_.push_back(std::move(e));
    return root_;
}

Entry* Backend::Adopt(Entry* parent, std::string rdn, std::string key, const std::string& type,
                      std::string value, const ClassMap::Result* cls) {
    auto it = parent->childByKey.find(key);
    Entry* e;
    if (it != parent->childByKey.end()) {
        e = it->second;
        if (e->gone || e->value != value) ++parent->namesVersion;
    } else {
        ++parent->namesVersion;
        auto owned = std::make_unique<Entry>();
        e = owned.get();
        entries_.push_back(std::move(owned));
        e->parent = parent;
        e->position = static_cast<uint32_t>(parent->children.size());
        parent->children.push_back(e);
        parent->childByKey.emplace(key, e);
        e->key = std::move(key);
    }
    if (e->rdn != rdn) e->rdn = std::move(rdn);
    if (e->type != type) e->type = type;
    if (e->value != value) e->value = std::move(value);
    e->cls = cls;
    e->container = cls->container;
    e->gone = false;
    if (type != lastType_) {
        RegisterType(type);
        lastType_ = type;
    }
    return e;
}

const ClassMap::Result* Backend::Classify(const ClassMap& map, const std::string& key) {
    auto it = classCache_.find(key);
    if (it == classCache_.end()) {
        std::vector<std::string> names;
        size_t start = 0, nl;
        while ((nl = key.find('\n', start)) != std::string::npos) {
            names.push_back(key.substr(start, nl - start));
            start = nl + 1;
        }
        it = classCache_.emplace(key, map.Classify(names)).first;
    }
    return &it->second;
}

std::string RelativeName(const Entry* e, const Entry* context, bool typed) {
    if (e->parent == context) return FormatComponent(e->Component(), typed);
    // Ancestors of the context, to find the common one.
    std::vector<const Entry*> up;
    for (const Entry* p = context; p; p = p->parent)
        up.push_back(p);
    std::string out;
    int climb = 0;
    const Entry* common = nullptr;
    for (const Entry* a : up) {
        for (const Entry* p = e; p; p = p->parent) {
            if (p == a) {
                common = a;
                break;
            }
        }
        if (common) break;
        ++climb;
    }
    bool first = true;
    for (const Entry* p = e; p && p != common; p = p->parent) {
        if (!first) out.push_back('.');
        out += FormatComponent(p->Component(), typed);
        first = false;
    }
    out.append(static_cast<size_t>(climb), '.');
    return out;
}

std::string FullName(const Entry* e, bool typed) {
    if (!e->parent) return "[Root]";
    std::string out;
    for (const Entry* p = e; p && p->parent; p = p->parent) {
        if (!out.empty()) out.push_back('.');
        out += FormatComponent(p->Component(), typed);
    }
    return out;
}

void FillObjectInfo(const Entry* e, Object_Info_T* info) {
    if (!info) return;
    memset(info, 0, sizeof *info);
    info->objectFlags = e->container ? DS_CONTAINER_ENTRY : 0;
    info->subordinateCount = e->subordinates;
    const std::string& base = e->cls->baseClass;
    size_t n = base.size();
    if (n >= sizeof info->baseClass) n = sizeof info->baseClass - 1;
    memcpy(info->baseClass, base.data(), n);
}

} // namespace vesc
