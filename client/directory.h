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
    // Bumped when a child comes, comes back or changes its value: what a child's shown name is
    // shared with may have changed.
    uint32_t namesVersion = 0;

    // The naming value in the current code page; cached per code page.
    const std::string& Ansi() const;
    // The code page shows the value with '?' for some of its characters.
    bool Lossy() const {
        Ansi();
        return lossy_;
    }
    std::string Dn() const; // the directory name, built from the parents' parts
    // Its part of the names handed out: the value as shown, or coded when the shown value is
    // not the entry's alone among its known siblings (see ShownNameShared).
    NameComponent Component() const;
    int Depth() const;

  private:
    mutable std::string ansi_;
    mutable uint32_t ansiGeneration_ = 0;
    mutable bool lossy_ = false;
    // ShownNameShared, as of the parent's namesVersion sharedAt_ - 1 (0: not known).
    mutable bool shared_ = false;
    mutable uint32_t sharedAt_ = 0;
};

// True when a sibling the client knows shows the same name as e, case folded.
bool ShownNameShared(const Entry* e);
// True when the component names e by its value: the shown one, or the coded one.
bool NamedBy(const Entry& e, const NameComponent& c);
// What Entry::lookedUp keeps of a component the server was asked for.
std::string LookupKey(const NameComponent& c);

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

    // A child of parent named by one component (typed or not), in the current code page. Of
    // children that share a typeless name, a container wins when preferContainer is set (the
    // component is not a name's leaf), then the type's fixed rank (NamingTypeRank). A shown
    // value names an entry whose value it is exactly, before any whose value it shows with '?';
    // and such a one only when no other sibling shows the same.
    NWDSCCODE FindChild(Entry* parent, const NameComponent& c, bool preferContainer, Entry*& out);
    // Brings an entry's class up to date (the server's view).
    virtual NWDSCCODE Refresh(Entry* e) { return 0; }
    // scope: DS_SEARCH_ENTRY, DS_SEARCH_SUBORDINATES or DS_SEARCH_SUBTREE.
    virtual NWDSCCODE Open(Entry* base, int scope, const Filter* filter,
                           std::unique_ptr<Cursor>& out) = 0;
    // Objects below base whose name holds the query's text (find.cpp); the default walks what
    // is known, which for an LDIF file is everything.
    virtual NWDSCCODE Find(Entry* base, const FindQuery& q, std::vector<Entry*>& out, bool& more);
    // The entry's stable identifier (identity.cpp), empty when the directory keeps none.
    virtual NWDSCCODE Identity(Entry* e, std::string& out);

  protected:
    // Asked when the known children do not have the name.
    virtual NWDSCCODE LookupChild(Entry* parent, const NameComponent& c, Entry*& out) {
        return ERR_NO_SUCH_ENTRY;
    }
    // Makes or updates the entry of dn under parent.
    Entry* Adopt(Entry* parent, std::string rdn, std::string key, const std::string& type,
                 std::string value, const ClassMap::Result* cls);
    Entry* MakeRoot(const std::string& dn, const std::string& key);
    // The class of an object with these object classes (one line each in key).
    const ClassMap::Result* Classify(const ClassMap& map, const std::string& key);

    std::unordered_map<std::string, ClassMap::Result> classCache_;
    std::string lastType_;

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
