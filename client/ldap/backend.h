// The LDAP backend: a server read with one-level searches and the simple paged results control,
// entries kept so that every name handed out leads back to its directory entry. Its rooms: the
// connection (connection.cpp, bind.cpp, secrets.cpp), the cursor that reads a search
// (cursor.cpp), the entries made of what the server sends (entries.cpp) and the words for its
// refusals (advice.cpp).
#pragma once

#include "client/config.h"
#include "client/directory.h"
#include "client/ldap/connection.h"
#include "client/ldap/cursor.h"

#include <functional>
#include <ldap.h>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesc {

class LdapBackend : public Backend {
  public:
    bool Init(const Config& c, std::string& error);

    NWDSCCODE Refresh(Entry* e) override;
    NWDSCCODE Open(Entry* base, int scope, const Filter* filter,
                   std::unique_ptr<Cursor>& out) override;
    NWDSCCODE Find(Entry* base, const FindQuery& q, std::vector<Entry*>& out, bool& more) override;
    NWDSCCODE ResolveTypedName(Entry* base, const FindQuery& q, std::vector<Entry*>& out,
                               bool& more) override; // resolve.cpp
    NWDSCCODE Identity(Entry* e, std::string& out) override;
    NWDSCCODE ReadAttributes(Entry* e, const std::vector<std::string>& names) override;
    // members.cpp
    NWDSCCODE Members(Entry* group, bool nested, std::vector<Entry*>& out) override;
    NWDSCCODE MemberDns(Entry* group, std::vector<std::string>& out) override;
    NWDSCCODE EntryOfDn(const std::string& dn, Entry*& out) override;

    const Config& Settings() const { return config_; }

    // The entry of one message the server sent, made or updated under the request's parent (the
    // base's parent for a base search, the base for a one-level one, found from the name below
    // the anchor for a subtree one), with the attributes asked for besides (entries.cpp).
    // tooLong is set for a naming value no name can hold.
    Entry* Make(LDAPMessage* m, const SearchRequest& r, bool* tooLong);

    // ---- referrals (referrals.cpp)
    // Whether an entry of an answer is handed out: a referral is chased, told of or left out as
    // the settings say; a followed one met by a subtree search adds the search of its target.
    bool Admit(Entry* e, const SearchRequest& r, std::vector<SearchRequest>& more);
    // A continuation reference in an answer: a one-level search's becomes an entry of the page,
    // a subtree search's the search of its target, or it is told of.
    void Referenced(LDAPMessage* m, const SearchRequest& r, std::vector<Entry*>& page,
                    std::vector<SearchRequest>& more);

  protected:
    NWDSCCODE LookupChild(Entry* parent, const NameComponent& c, Entry*& out) override;

  private:
    // A referral entry's target as chased: where requests about it and below it go.
    struct Target {
        enum State { kUnchased, kFollowed, kRefused };
        std::vector<std::string> urls; // the entry's ref values
        State state = kUnchased;
        Connection* link = nullptr;
        std::string dn;       // the target's name on that server
        std::string classKey; // the target's classes
        bool told = false;    // what became of it was said
    };
    // A server referred to, with the settings it is asked with.
    struct Remote {
        explicit Remote(const Config& c) : config(c), link(config, false) {}
        Config config;
        Connection link;
    };

    // A subtree search below base for r's filter and attributes, narrowed by keep.
    NWDSCCODE Below(Entry* base, SearchRequest r, const std::function<bool(const Entry&)>& keep,
                    size_t limit, std::vector<Entry*>& out, bool& more);
    // The server says in its root entry that it is Active Directory (asked once; resolve.cpp).
    NWDSCCODE ActiveDirectory(bool& out);

    // One unpaged search whose entries are adopted under parent: names and base entries.
    NWDSCCODE Search(const SearchRequest& where, int scope, const std::string& filter,
                     std::vector<Entry*>& found);
    Entry* Place(std::string_view dn, const std::string& classKey, Entry* parent, Entry* anchor,
                 size_t anchorDepth, bool* tooLong);

    // Fills in where requests go (the server, the name there, the anchor) about e itself or
    // below it; ERR_NO_SUCH_ENTRY where a referral on the way is not followed (r.anchor).
    NWDSCCODE Route(Entry* e, SearchRequest& r, bool itself);
    // Chases a referral entry's target, hop by hop.
    Target& Chase(Entry* e);
    // The connection to the server of an LDAP URL, or null (said why).
    Connection* RemoteFor(const std::string& url, std::string& dn);
    // The entry stands for the name of a continuation reference: placed under parent.
    Entry* ReferenceEntry(const std::string& url, Entry* parent);
    // The referral entry e is or lies below, or null.
    Entry* ReferralAbove(Entry* e, int* hops);

    Config config_;
    Connection connection_{config_};
    size_t baseDepth_ = 0; // components of the base's name
    std::unordered_map<const Entry*, Target> referrals_;
    std::map<std::string, std::unique_ptr<Remote>> remotes_; // by scheme://host:port
    int activeDirectory_ = -1;                               // -1: not asked yet
};

} // namespace vesc
