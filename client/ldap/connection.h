// One connection to the server as the configuration asks for it: connected, TLS put on, bound.
// The cursor opens it again when it was lost (cursor.cpp).
#pragma once

#include "client/config.h"
#include "client/ldap/deadline.h"
#include "client/nwapi.h"

#include <cstdint>
#include <ldap.h>
#include <string>

namespace vesc {

// No message of an entry's names and classes comes near this; libldap refuses a bigger one
// before allocating it.
constexpr ber_len_t kMaxMessage = 4u << 20;

// Counts a request sent to a server (Vesc_LdapRequestCount).
void CountRequest();

class Connection {
  public:
    // checkBase: the configured base is read once bound (not on a server a referral names,
    // which holds another part of the tree).
    explicit Connection(const Config& config, bool checkBase = true)
        : config_(config), checkBase_(checkBase) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Reads the bind password and checks the client key (secrets.cpp): false with a message.
    bool LoadSecrets(std::string& error);
    // Connects, puts TLS on and binds, all before the deadline (the timeout setting from now
    // without one); says why not on standard error.
    NWDSCCODE Open();
    NWDSCCODE Open(const Deadline& deadline);
    void Close();
    LDAP* Handle() const { return ld_; }
    const Config& Settings() const { return config_; }
    const std::string& Uri() const { return config_.uri; }
    // Which connection the handle is, for what belongs to one (a paging cookie).
    uint64_t Generation() const { return generation_; }

    bool pagingRefused = false; // the server answers no paged search (for this bind)

  private:
    NWDSCCODE Reach(LDAP* ld, const Deadline& deadline);
    NWDSCCODE Bind(LDAP* ld); // bind.cpp
    NWDSCCODE CheckBase(LDAP* ld, const Deadline& deadline);

    const Config& config_;
    bool checkBase_;
    std::string secret_; // the bind password, wiped when the connection goes
    LDAP* ld_ = nullptr;
    uint64_t generation_ = 0;
};

} // namespace vesc
