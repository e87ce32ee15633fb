// The LDAP backend: a server read with one-level searches and the simple paged results control,
// entries kept so that every name handed out leads back to its directory entry. Its rooms: the
// connection (connection.cpp, bind.cpp, secrets.cpp), the cursor that reads a search
// (cursor.cpp), the entries made of what the server sends (entries.cpp) and the words for its
// refusals (advice.cpp).
#pragma once

#include "client/config.h"
#include "client/directory.h"
#include "client/ldap/connection.h"

#include <ldap.h>
#include <string>
#include <vector>

namespace vesc {

class LdapBackend : public Backend {
  public:
    bool Init(const Config& c, std::string& error);

    NWDSCCODE Refresh(Entry* e) override;
    NWDSCCODE Open(Entry* base, int scope, const Filter* filter,
                   std::unique_ptr<Cursor>& out) override;
    NWDSCCODE Find(Entry* base, const FindQuery& q, std::vector<Entry*>& out, bool& more) override;
    NWDSCCODE Identity(Entry* e, std::string& out) override;

    const Config& Settings() const { return config_; }
    Connection& Link() { return connection_; }

    // The entry of one message the server sent, made or updated under parent (the base's parent
    // for a base search, the base for a one-level one, found from the name for a subtree one),
    // with the attributes asked for besides (entries.cpp). tooLong is set for a naming value no
    // name can hold.
    Entry* Make(LDAPMessage* m, int scope, Entry* parent, const std::vector<std::string>* extra,
                bool* tooLong);

  protected:
    NWDSCCODE LookupChild(Entry* parent, const NameComponent& c, Entry*& out) override;

  private:
    // One unpaged search whose entries are adopted under parent: names and base entries.
    NWDSCCODE Search(const std::string& base, int scope, const std::string& filter,
                     std::vector<Entry*>& found, Entry* parent);
    Entry* Place(std::string_view dn, const std::string& classKey, Entry* parent, bool* tooLong);

    Config config_;
    Connection connection_{config_};
    size_t baseDepth_ = 0; // components of the base's name
};

} // namespace vesc
