// Why a TLS connection failed. libldap's GnuTLS build reports only "(unknown error code)" for a
// certificate it does not accept, so the client makes a handshake of its own to say why.
#pragma once

#include "client/config.h"

#include <string>

namespace vesc {

struct TlsFinding {
    bool reached = false;       // a TLS handshake was attempted (the server answered)
    bool verified = false;      // the handshake went through and the certificate was accepted
    unsigned status = 0;        // GnuTLS verification status bits when it was not
    std::string text;           // GnuTLS' words for the problem
    bool unknownIssuer = false; // no CA given (or in the system store) signed it
    bool wrongName = false;     // it names another host than the address
};

// One handshake with the server of c.uri (after StartTLS for ldap:// when c.startTls), checked
// with c's CA file (the system store without one) and client certificate, within timeoutMs.
TlsFinding CheckTls(const Config& c, int timeoutMs);

} // namespace vesc
