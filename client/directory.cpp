#include "client/directory.h"

#include "client/codepage.h"

#include <cstring>

namespace vesc {

const std::string& Entry::Ansi() const {
    uint32_t gen = CodePageGeneration();
    if (ansiGeneration_ != gen) {
        ansi_ = Utf8ToAnsi(value);
        ansiGeneration_ = gen;
    }
    return ansi_;
}

int Entry::Depth() const {
    int d = 0;
    for (const Entry* p = parent; p; p = p->parent)
        ++d;
    return d;
}

NWDSCCODE Backend::FindChild(Entry* parent, const NameComponent& c, Entry*& out) {
    out = nullptr;
    if (!parent) return ERR_NO_SUCH_ENTRY;
    std::string want = FoldAnsi(c.value);
    // Names handed out are ANSI forms; matching them against the known children finds an entry
    // even when the code page could not show its name.
    for (Entry* child : parent->children) {
        if (child->gone) continue;
        if (!c.type.empty() && c.type != child->type) continue;
        if (FoldAnsi(child->Ansi()) == want) {
            out = child;
            return 0;
        }
    }
    return LookupChild(parent, c, out);
}

Entry* Backend::MakeRoot(const std::string& dn, const std::string& key) {
    auto e = std::make_unique<Entry>();
    e->dn = dn;
    e->key = key;
    e->baseClass = "Tree Root";
    e->container = true;
    root_ = e.get();
    entries_.push_back(std::move(e));
    return root_;
}

Entry* Backend::Adopt(Entry* parent, const std::string& dn, const std::string& key,
                      const std::string& type, const std::string& value,
                      const ClassMap::Result& cls) {
    auto it = parent->childByKey.find(key);
    Entry* e;
    if (it != parent->childByKey.end()) {
        e = it->second;
    } else {
        auto owned = std::make_unique<Entry>();
        e = owned.get();
        entries_.push_back(std::move(owned));
        e->parent = parent;
        e->key = key;
        parent->children.push_back(e);
        parent->childByKey.emplace(key, e);
    }
    e->dn = dn;
    e->type = type;
    e->value = value;
    e->baseClass = cls.baseClass;
    e->container = cls.container;
    e->classes = cls.classes;
    e->gone = false;
    RegisterType(type);
    return e;
}

std::string RelativeName(const Entry* e, const Entry* context, bool typed) {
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
    size_t n = e->baseClass.size();
    if (n >= sizeof info->baseClass) n = sizeof info->baseClass - 1;
    memcpy(info->baseClass, e->baseClass.data(), n);
}

} // namespace vesc
