#include "client/directory.h"

#include "client/codepage.h"
#include "client/dn.h"

#include <algorithm>
#include <cstring>

namespace vesc {

const std::string& Entry::Ansi() const {
    uint32_t gen = CodePageGeneration();
    if (ansiGeneration_ != gen) {
        lossy_ = false;
        ansi_ = Utf8ToAnsi(value, &lossy_);
        lossy_ = lossy_ || HoldsControl(value) || !IsComposed(value);
        ansiGeneration_ = gen;
        formAt_ = 0;
    }
    return ansi_;
}

namespace {

// A normalised RDN (NormalizeRdn) of more than one value.
bool SeveralValues(const std::string& key) {
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '\\')
            ++i;
        else if (key[i] == '+')
            return true;
    }
    return false;
}

// One value of an RDN as a name writes it.
NameComponent ValueComponent(const std::string& type, const std::string& utf8) {
    if (NeedsCode(utf8)) return NameComponent{type, utf8, true};
    return NameComponent{type, Utf8ToAnsi(utf8)};
}

// The values of a multi-valued RDN, each with its type.
NameComponent MultiComponent(const Entry& e) {
    std::vector<Rdn> rdns;
    if (!ParseDn(e.rdn, rdns, true) || rdns.empty() || rdns[0].size() < 2)
        return NameComponent{e.type, e.value, true};
    NameComponent c = ValueComponent(NdsTypeOf(rdns[0][0].type), rdns[0][0].value);
    c.keepType = true;
    for (size_t k = 1; k < rdns[0].size(); ++k)
        c.more.push_back(ValueComponent(NdsTypeOf(rdns[0][k].type), rdns[0][k].value));
    return c;
}

// What Entry::Component's cached form was decided on: the siblings known, and whether they
// are all known.
uint32_t FormStamp(const Entry* parent) {
    return ((parent->namesVersion << 1) | (parent->complete ? 1u : 0u)) + 1;
}

Entry* Resolve(Entry* parent, const NameComponent& c, bool preferContainer);

bool SharesShownValue(const Entry* e);

// Whether the server may hold a sibling, not known yet, that the typeless value of e leads to.
bool MayLeadElsewhere(const Entry* e) {
    const Entry* parent = e->parent;
    return !parent->complete && !e->valueSettled &&
           (NamingTypeRank(e->type) > 0 || e->MultiValued());
}

// Whether the typeless component c of e leads elsewhere, or may once the siblings come.
bool NeedsType(const Entry* e, const NameComponent& c) {
    if (c.value.empty()) return true; // only a type can write an empty value
    bool multi = e->MultiValued();
    // A plain CN value of one RDN is never another's: no other type ranks before it, and
    // siblings of the same type and value have the same RDN.
    if (!multi && NamingTypeRank(e->type) == 0) return false;
    if (MayLeadElsewhere(e)) return true;
    // One value of several names the entry while no sibling shows it: a sibling of that RDN
    // alone would take it.
    if (multi) return SharesShownValue(e);
    NameComponent typeless = c;
    typeless.type.clear();
    Entry* parent = e->parent;
    return Resolve(parent, typeless, false) != e ||
           (e->container && Resolve(parent, typeless, true) != e);
}

} // namespace

void Entry::DecideForm() const {
    const std::string& shown = Ansi();
    if (!parent) return;
    // Kept until a sibling comes: a listing asks again for every one it hands out.
    uint32_t stamp = FormStamp(parent);
    if (formAt_ == stamp) return;
    // As it shows while that is its name alone among every sibling; else coded.
    coded_ = lossy_ && (!parent->complete || HoldsControl(value) || SharesShownValue(this));
    keepType_ =
        NeedsType(this, coded_ ? NameComponent{type, value, true} : NameComponent{type, shown});
    formAt_ = stamp;
}

NameComponent Entry::PlainComponent() const {
    DecideForm();
    if (!parent && lossy_) return NameComponent{type, value, true};
    return coded_ ? NameComponent{type, value, true} : NameComponent{type, Ansi()};
}

NameComponent Entry::Component() const {
    NameComponent c = PlainComponent();
    if (!parent) return c;
    if (keepType_ && MultiValued()) return MultiComponent(*this);
    c.keepType = keepType_;
    return c;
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

bool NameAwaitsSiblings(const Entry* e) {
    const Entry* parent = e->parent;
    return parent && !parent->complete && (e->Lossy() || MayLeadElsewhere(e));
}

bool NamedBy(const Entry& e, const NameComponent& c) {
    if (!c.coded) return ShownKey(e.Ansi()) == ShownKey(c.value);
    // Folding keeps a value's length in bytes.
    return e.value.size() == c.value.size() && FoldUtf8(e.value) == FoldUtf8(c.value);
}

std::string LookupKey(const NameComponent& c) {
    // Values may hold any byte: the first one says which form the rest is in.
    std::string key(1, c.coded ? 'c' : 's');
    key += c.coded ? FoldUtf8(c.value) : FoldAnsi(c.value);
    return key;
}

bool ComponentRdn(const NameComponent& c, std::string& out) {
    out.clear();
    for (size_t k = 0; k <= c.more.size(); ++k) {
        const NameComponent& v = k == 0 ? c : c.more[k - 1];
        std::string utf8;
        if (!ValueUtf8(v, utf8)) return false;
        if (k) out.push_back('+');
        out += LdapTypeOf(v.type);
        out.push_back('=');
        out += EscapeDnValue(utf8);
    }
    return true;
}

namespace {

// The key Backend::Adopt files a typed component's child under (NormalizeRdn's form), and the
// one a second child gets whose RDN differs from the first in case alone.
bool TypedKeys(const NameComponent& c, std::string& key, std::string& exact) {
    if (!ComponentRdn(c, exact)) return false;
    std::vector<Rdn> rdns;
    if (!ParseDn(exact, rdns, true) || rdns.size() != 1) return false;
    key = NormalizeRdn(rdns[0]);
    exact = key + '\0' + FormatRdn(rdns[0]);
    return true;
}

// The child a typed component names by its RDN; null when none is known under that key.
Entry* ByKey(Entry* parent, const NameComponent& c) {
    std::string key, exact;
    if (!TypedKeys(c, key, exact)) return nullptr;
    auto it = parent->childByKey.find(exact);
    if (it != parent->childByKey.end() && !it->second->gone) return it->second;
    it = parent->childByKey.find(key);
    if (it != parent->childByKey.end() && !it->second->gone) return it->second;
    return nullptr;
}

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
        parent->childByName.emplace(ShownKey(child->Ansi()), child);
    }
}

// True when a sibling e knows of shows the same name, case folded.
bool SharesShownValue(const Entry* e) {
    Entry* parent = e->parent;
    IndexNames(parent);
    // Equal keys stand together: the first other one tells, however many share the value
    // (equal_range would walk them all).
    std::string key = ShownKey(e->Ansi());
    for (auto it = parent->childByName.find(key); it != parent->childByName.end(); ++it) {
        if (it->first != key) break;
        if (it->second != e && !it->second->gone) return true;
    }
    return false;
}

// True when a should be taken before b for the same typeless name, whose value the byte-equal
// ones hold exactly.
bool Before(const Entry* a, const Entry* b, bool preferContainer, bool aEqual, bool bEqual) {
    bool am = a->MultiValued(), bm = b->MultiValued();
    if (am != bm) return bm; // a name of one value is that RDN's, not a part of another's
    if (preferContainer && a->container != b->container) return a->container;
    if (aEqual != bEqual) return aEqual;
    int ra = NamingTypeRank(a->type), rb = NamingTypeRank(b->type);
    if (ra != rb) return ra < rb;
    if (ra == 8 && a->type != b->type) return a->type < b->type;
    return a->position < b->position; // the first one listed, whatever order the index keeps
}

// Of the children showing the component's value: one whose value it is exactly, by the rules of
// Before; else the only one showing it, when its value has characters the code page shows as
// '?'. A shown value that two such children share names neither of them: each is handed out
// coded, and which one a lookalike name meant is not for the client to guess.
Entry* ByShownValue(Entry* parent, const NameComponent& c, const std::string& folded,
                    bool preferContainer) {
    IndexNames(parent);
    auto [first, last] = parent->childByName.equal_range(folded);
    Entry* exact = nullptr;
    bool exactEqual = false;
    Entry* lossy = nullptr;
    int showing = 0;
    for (auto it = first; it != last; ++it) {
        Entry* child = it->second;
        if (child->gone) continue;
        ++showing;
        if (!c.type.empty() && c.type != child->type) continue;
        bool equal = child->Ansi() == c.value;
        // A twin in another canonical form shows its value itself: typed so, it is that one.
        if (child->Lossy() && !(equal && child->value == c.value)) {
            lossy = child;
            continue;
        }
        if (!exact || Before(child, exact, preferContainer, equal, exactEqual)) {
            exact = child;
            exactEqual = equal;
        }
    }
    if (exact) return exact;
    return showing == 1 ? lossy : nullptr;
}

// Of the children whose value a coded component writes, the one the rules of Before take.
// They all show as the component's value does, so the index of shown names has them.
Entry* ByCodedValue(Entry* parent, const NameComponent& c, bool preferContainer) {
    IndexNames(parent);
    auto [first, last] = parent->childByName.equal_range(ShownKey(Utf8ToAnsi(c.value)));
    Entry* found = nullptr;
    bool foundEqual = false;
    for (auto it = first; it != last; ++it) {
        Entry* child = it->second;
        if (child->gone || (!c.type.empty() && c.type != child->type)) continue;
        if (!NamedBy(*child, c)) continue;
        bool equal = child->value == c.value;
        if (!found || Before(child, found, preferContainer, equal, foundEqual)) {
            found = child;
            foundEqual = equal;
        }
    }
    return found;
}

// The known child a component names.
Entry* Resolve(Entry* parent, const NameComponent& c, bool preferContainer) {
    if (!c.more.empty()) return ByKey(parent, c);
    if (!c.type.empty()) {
        if (Entry* e = ByKey(parent, c)) return e;
    }
    return c.coded ? ByCodedValue(parent, c, preferContainer)
                   : ByShownValue(parent, c, ShownKey(c.value), preferContainer);
}

} // namespace

Entry* Backend::KnownChild(Entry* parent, const NameComponent& c, bool preferContainer,
                           Entry** candidate) {
    if (!parent) return nullptr;
    // Names handed out are ANSI forms; matching them against the known children finds an entry
    // even when the code page could not show its name.
    Entry* found = Resolve(parent, c, preferContainer);
    if (candidate) *candidate = found;
    if (!found) return nullptr;
    // A typeless name may stand for children not known yet: until the whole container or
    // this name was asked for, the server decides between them.
    std::string key = LookupKey(c);
    bool settled =
        !c.type.empty() || parent->complete ||
        std::find(parent->lookedUp.begin(), parent->lookedUp.end(), key) != parent->lookedUp.end();
    return settled ? found : nullptr;
}

NWDSCCODE Backend::FindChild(Entry* parent, const NameComponent& c, bool preferContainer,
                             Entry*& out) {
    out = nullptr;
    if (!parent) return ERR_NO_SUCH_ENTRY;
    Entry* found = nullptr;
    if ((out = KnownChild(parent, c, preferContainer, &found))) return 0;
    Entry* looked = nullptr;
    NWDSCCODE rc = LookupChild(parent, c, looked);
    if (rc && rc != ERR_NO_SUCH_ENTRY) return rc;
    ValueAskedFor(parent, c);
    if (looked) found = Resolve(parent, c, preferContainer); // what came, with what was known
    // A value as the code page shows it is no value the server can be asked for: what shows
    // so is known once every child is.
    if (!found && !c.coded && c.type.empty() && !parent->complete &&
        c.value.find('?') != std::string::npos) {
        if ((rc = ListAll(parent))) return rc;
        found = Resolve(parent, c, preferContainer);
    }
    if (!found) return ERR_NO_SUCH_ENTRY;
    out = found;
    return 0;
}

NWDSCCODE Backend::ListAll(Entry* parent) {
    std::unique_ptr<Cursor> cursor;
    NWDSCCODE rc = Open(parent, DS_SEARCH_SUBORDINATES, nullptr, cursor);
    for (Entry* e = nullptr; rc == 0;) {
        if ((rc = cursor->Next(e)) || !e) break;
    }
    return rc;
}

void Backend::ValueAskedFor(Entry* parent, const NameComponent& c) {
    if (!c.type.empty()) return; // a typed lookup asks for one RDN, not for the value
    IndexNames(parent);
    std::string shown = c.coded ? Utf8ToAnsi(c.value) : c.value;
    auto [first, last] = parent->childByName.equal_range(ShownKey(shown));
    for (auto it = first; it != last; ++it) {
        if (!NamedBy(*it->second, c)) continue;
        it->second->valueSettled = true;
        it->second->formAt_ = 0;
    }
}

NWDSCCODE Backend::SettleName(Entry* e, const Entry* upTo) {
    for (Entry* x = e; x && x != upTo && x->parent; x = x->parent) {
        if (!MayLeadElsewhere(x)) continue;
        Entry* looked = nullptr;
        NameComponent plain = x->PlainComponent();
        plain.type.clear(); // the value, whatever type names it
        NWDSCCODE rc = LookupChild(x->parent, plain, looked);
        if (rc && rc != ERR_NO_SUCH_ENTRY) return rc;
        ValueAskedFor(x->parent, plain);
        x->valueSettled = true;
        x->formAt_ = 0;
    }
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
    // A server that matches names by case may hold two whose RDNs differ in case alone: the
    // second is filed under its exact RDN too.
    if (it != parent->childByKey.end() && it->second->rdn != rdn) {
        key += '\0';
        key += rdn;
        it = parent->childByKey.find(key);
    }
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
        e->multiValued = SeveralValues(key);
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
        types_.Add(type);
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
