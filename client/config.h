// The client's configuration: a small file (VESDIR_CONFIG, or the shipped default), VESDIR_
// variables on top of it and the host's settings (VesdirSetConfig) on top of those, read each
// time a context is created.
#pragma once

#include "client/classmap.h"

#include <string>

namespace vesc {

// What the LDAP backend does with a server's referrals and continuation references.
enum class Referrals {
    kFollow, // asks the server referred to, with the same bind and TLS settings
    kReport, // shows a referral as a container that does not open, and says where it leads
    kIgnore, // leaves it out, and says so
};

struct Config {
    std::string ldifPath;     // LDIF backend
    std::string uri;          // LDAP backend
    std::string base;         // the directory entry shown as [Root]
    std::string bindDn;       // empty: anonymous
    std::string passwordFile; // the bind password, never in the configuration itself
    std::string saslMech;     // a SASL bind (GSSAPI, EXTERNAL) instead of a simple one
    bool startTls = false;
    bool tlsVerify = true;
    std::string caCert;
    std::string tlsCert, tlsKey; // a client certificate, for EXTERNAL over TLS
    std::string treeName = "VESDIR_TREE";
    std::string nameContext = "[Root]";
    int timeoutSeconds = 10;
    int pageSize = 1000; // 0: no paged results control
    int codePage = 1252; // what NWLlocaleconv reports
    Referrals referrals = Referrals::kFollow;
    ClassMap classes;

    std::string Fingerprint() const;
};

// False with a message naming the bad setting (never a secret).
bool LoadConfig(Config& out, std::string& error);

// One setting by its key in the configuration file (ldif, uri, base...); false with a message.
bool ApplySetting(Config& c, const std::string& key, const std::string& value, std::string& error);

// The folder of the shipped sample data, or empty.
std::string DataDirectory();

// Code page NWLlocaleconv reports: the host's setting, VESDIR_CODEPAGE or 1252.
int ConfiguredCodePage();

} // namespace vesc
