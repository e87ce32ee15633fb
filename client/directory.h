// The directory as the client knows it: entries linked to their parents, and the backends that
// fill it (an LDIF file read at once, or an LDAP server asked on demand).
#pragma once

#include "client/classmap.h"
#include "client/names.h"
#include "client/nwapi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesc {

struct Filter;
struct FindQuery;

struct Entry {
    Entry* parent = nullptr;
    std::string rdn;   // its own part of the directory name (the whole base for the top)
    std::string key;   // rdn normalised, unique among its siblings
    std::string type;  // NDS naming type
    std::string value; // UTF-8 naming value
    const ClassMap::Result* cls = nullptr; // shared by every entry of the same classes
    bool container = false;
    bool gone = false;                 // the server no longer has it
    bool complete = false;             // every child is known (a whole listing came)
    bool valueSettled = false;         // every sibling that shares its value is known
    bool multiValued = false;          // its RDN has more than one value (MultiValued)
    std::vector<std::string> lookedUp; // folded names the server was asked for under it
    uint32_t subordinates = 0;
    std::vector<std::pair<std::string, std::string>> attributes; // LDIF only: lower-case names

    std::vector<Entry*> children; // as far as known
    uint32_t position = 0;        // in the parent's children
    std::unordered_map<std::string, Entry*> childByKey;
    // Children by folded ANSI name, built on the first lookup and extended as children come.
    std::unordered_multimap<std::string, Entry*> childByName;
    size_t namesIndexed = 0;
    uint32_t namesGeneration = 0;
    // Bumped when a child comes, comes back or changes its value: which child a name leads to
    // may have changed.
    uint32_t namesVersion = 0;

    // The naming value in the current code page; cached per code page.
    const std::string& Ansi() const;
    // The shown value is not a name: the code page shows some of its characters as '?', or it
    // holds a control character.
    bool Lossy() const {
        Ansi();
        return lossy_;
    }
    // Its RDN has more than one value (cn=Bob+uid=bob).
    bool MultiValued() const { return multiValued; }
    std::string Dn() const; // the directory name, built from the parents' parts
    // Its part of the names handed out, one that leads to it alone: the value as shown (coded
    // when Lossy), with its type when the value alone leads to a sibling or may lead to one the
    // client does not know yet, and every value of a multi-valued RDN.
    NameComponent Component() const;
    // The component without the type a sibling may make it need.
    NameComponent PlainComponent() const;
    int Depth() const;

  private:
    mutable std::string ansi_;
    mutable uint32_t ansiGeneration_ = 0;
    mutable bool lossy_ = false;
    // Whether Component keeps the type and codes the value, as of formAt_ - 1 (FormStamp; 0:
    // not decided).
    void DecideForm() const;
    mutable bool keepType_ = false;
    mutable bool coded_ = false;
    mutable uint32_t formAt_ = 0;
    friend class Backend;
};

// True when the component names e by its value: the shown one, or the coded one.
bool NamedBy(const Entry& e, const NameComponent& c);
// What Entry::lookedUp keeps of a component the server was asked for.
std::string LookupKey(const NameComponent& c);
// The RDN a component names (cn=Bob+uid=bob), its values escaped; false when a value is ANSI
// the code page cannot convert.
bool ComponentRdn(const NameComponent& c, std::string& out);
// Whether the entry's typeless name may still need its type once siblings it does not know
// yet come: Component can tell for certain only when they are known.
bool NameAwaitsSiblings(const Entry* e);

// Yields the entries of one listing, one at a time.
class Cursor {
  public:
    virtual ~Cursor() = default;
    // 0 with out set, 0 with out null at the end, or an error code.
    virtual NWDSCCODE Next(Entry*& out) = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;
    Entry* Root() { return root_; }

    // A child of parent named by one component (typed or not), in the current code page. A
    // typed one names the child of that RDN. Of children that share a typeless name, one of a
    // single value wins, then a container when preferContainer is set (the component is not a
    // name's leaf), then one whose value it is byte for byte, then the type's fixed rank
    // (NamingTypeRank). A shown value names an entry whose value it is exactly, before any
    // whose value it shows with '?'; and such a one only when no other sibling shows the same.
    NWDSCCODE FindChild(Entry* parent, const NameComponent& c, bool preferContainer, Entry*& out);
    // The child FindChild would give where that is settled by what is known, with no server
    // asked; else null. candidate: the known child the component names, settled or not.
    Entry* KnownChild(Entry* parent, const NameComponent& c, bool preferContainer,
                      Entry** candidate = nullptr);
    // Asks the server, where it must, for the siblings that share the value of e or of one of
    // its parents, so that the names handed out for it are its own (NameAwaitsSiblings).
    // Up to the name context upTo, where the names are relative to it.
    NWDSCCODE SettleName(Entry* e, const Entry* upTo = nullptr);
    // The naming types this directory's names may carry.
    const NamingTypes& Types() const { return types_; }
    // Brings an entry's class up to date (the server's view).
    virtual NWDSCCODE Refresh(Entry* e) { return 0; }
    // scope: DS_SEARCH_ENTRY, DS_SEARCH_SUBORDINATES or DS_SEARCH_SUBTREE.
    virtual NWDSCCODE Open(Entry* base, int scope, const Filter* filter,
                           std::unique_ptr<Cursor>& out) = 0;
    // Objects below base whose name holds the query's text (find.cpp); the default walks what
    // is known, which for an LDIF file is everything.
    virtual NWDSCCODE Find(Entry* base, const FindQuery& q, std::vector<Entry*>& out, bool& more);
    // Objects below base a typed name stands for by a whole value (resolve.cpp); the default
    // walks what is known.
    virtual NWDSCCODE ResolveTypedName(Entry* base, const FindQuery& q, std::vector<Entry*>& out,
                                       bool& more);
    // Brings the values of these attributes into the entry's attributes (attributes.cpp); the
    // default has them all already.
    virtual NWDSCCODE ReadAttributes(Entry* e, const std::vector<std::string>& names);
    // ---- a group's members (members.cpp)
    // The group's members, each once, without the group; nested: the members of the groups
    // among them too. Members outside the tree are left out.
    virtual NWDSCCODE Members(Entry* group, bool nested, std::vector<Entry*>& out);
    // The DNs of the group's member (and uniqueMember) values.
    virtual NWDSCCODE MemberDns(Entry* group, std::vector<std::string>& out);
    // The entry of a DN; ERR_NO_SUCH_ENTRY for one outside the tree or not there. The default
    // finds it among the known entries.
    virtual NWDSCCODE EntryOfDn(const std::string& dn, Entry*& out);
    // The entry's stable identifier (identity.cpp), empty when the directory keeps none.
    virtual NWDSCCODE Identity(Entry* e, std::string& out);

  protected:
    // Asked when the known children do not have the name.
    virtual NWDSCCODE LookupChild(Entry* parent, const NameComponent& c, Entry*& out) {
        return ERR_NO_SUCH_ENTRY;
    }
    // The server was asked for the value of a typeless component under parent: the children
    // holding it are all known.
    void ValueAskedFor(Entry* parent, const NameComponent& c);
    // Lists every child of parent, so that it is complete.
    NWDSCCODE ListAll(Entry* parent);
    // Makes or updates the entry of dn under parent.
    Entry* Adopt(Entry* parent, std::string rdn, std::string key, const std::string& type,
                 std::string value, const ClassMap::Result* cls);
    Entry* MakeRoot(const std::string& dn, const std::string& key);
    // The class of an object with these object classes (one line each in key).
    const ClassMap::Result* Classify(const ClassMap& map, const std::string& key);

    std::unordered_map<std::string, ClassMap::Result> classCache_;
    NamingTypes types_;
    std::string lastType_; // the last one added to types_

    std::vector<std::unique_ptr<Entry>> entries_;
    Entry* root_ = nullptr;
};

// The entry's name relative to another (the name context): leaf first, one trailing dot per
// level the context lies below the common ancestor.
// Where a naming type stands when children share a typeless name: CN, OU, O, C, DC, L, S, UID,
// then any other type, in alphabetical order.
int NamingTypeRank(const std::string& type);

std::string RelativeName(const Entry* e, const Entry* context, bool typed);
std::string FullName(const Entry* e, bool typed);

void FillObjectInfo(const Entry* e, Object_Info_T* info);

} // namespace vesc
