// A search read as it comes: sent, its entries taken a page at a time while the next page is
// asked for ahead, abandoned when no longer wanted. The blocking form (Drain) is the same reading
// to the end, so that one rule for a lost connection serves both.
#pragma once

#include "client/directory.h"
#include "client/filter.h"

#include <ldap.h>
#include <memory>
#include <string>
#include <vector>

namespace vesc {

class Connection;
class LdapBackend;

constexpr char kEveryObject[] = "(objectClass=*)";

// What a base search of a referral's target found (referrals.cpp), instead of an entry made.
struct ReferralProbe {
    bool found = false;
    std::string classKey;               // its object classes, one a line
    std::vector<std::string> refs;      // its ref values, when it is a referral itself
    std::vector<std::string> referrals; // where the server referred the search instead
};

struct SearchRequest {
    Connection* link = nullptr; // the server asked
    std::string baseDn;         // on that server
    Entry* parent = nullptr;    // where base and one-level entries are adopted
    // The entry the server's names are placed under for a subtree search (the root, or the
    // referral whose target the base is), and how many components of their names stand for it.
    Entry* anchor = nullptr;
    size_t anchorDepth = 0;
    ReferralProbe* probe = nullptr;
    int hops = 0; // continuation references followed to come here
    int scope = LDAP_SCOPE_BASE;
    std::string filter;
    // Asked for besides objectClass and kept in the entries' attributes (a find's names).
    std::vector<std::string> extra;
    // Class terms the server can only approximate, applied to what it sends.
    std::unique_ptr<Filter> exact;
    int limit = 0;     // entries taken at most (0: any number)
    bool paged = true; // with the paged results control, where the server takes it
};

// The DN, object classes (one a line), ref values and whether it holds others (hasSubordinates)
// of an entry message, each when asked for.
void ReadEntry(LDAP* ld, LDAPMessage* m, std::string* dn, std::string* classKey,
               std::vector<std::string>* refs, bool* holds);

// classKey (ReadEntry's) holds the object class, in any case.
bool HasClass(const std::string& classKey, const char* name);

class LdapCursor : public Cursor {
  public:
    LdapCursor(LdapBackend& backend, SearchRequest request)
        : backend_(backend), request_(std::move(request)) {}
    ~LdapCursor() override;

    // Sends the search and reads its first page: what opening a listing reports.
    NWDSCCODE Start() { return FetchPage(); }
    NWDSCCODE Next(Entry*& out) override;
    // Every entry, then the search's result.
    NWDSCCODE Drain(std::vector<Entry*>& found);

  private:
    NWDSCCODE FetchPage();
    // Moves on to the next search of a referral's target the answer led to; false when none.
    bool NextSearch();
    NWDSCCODE ReadPage();
    int Send(bool paging);
    void Prefetch();
    void Abandon();
    bool Take(LDAPMessage* m);
    NWDSCCODE Ended(LDAPMessage* res, bool paging);
    bool RefusesPaging(LDAPMessage* result);

    LdapBackend& backend_;
    SearchRequest request_;
    std::vector<SearchRequest> more_; // the targets of referrals met, searched after this one
    bool followed_ = false;           // the search is one a referral led to
    berval cookie_{0, nullptr};
    bool started_ = false; // a request was sent, on connection_
    bool done_ = false;
    NWDSCCODE after_ = 0; // reported once the entries before it are out
    uint64_t connection_ = 0;
    int pending_ = -1; // the answer being read, or the next page asked for ahead
    int received_ = 0;
    int pages_ = 0; // answers read to their end
    std::vector<Entry*> page_;
    size_t next_ = 0;
};

} // namespace vesc
