// What the client makes of a server's refusals: the error code each result maps to, and the
// reasons and remedies it writes (the remedies in one table, advice.cpp).
#pragma once

#include "client/config.h"
#include "client/ldap/tls_check.h"
#include "client/nwapi.h"

#include <ldap.h>
#include <string>
#include <vector>

namespace vesc {

bool IsTransport(int rc);
NWDSCCODE MapResult(int rc);

// The server's or libldap's words on the handle's last operation.
std::string Diagnostic(LDAP* ld);
// "Strong(er) authentication required: what the server added".
std::string Reason(int rc, const std::string& diag);
// Why a connection was lost; err is errno right after the call that lost it.
std::string LostReason(int rc, int err, const std::string& diag);

// A search the server ended with rc: what to say ("" for a result that is no refusal).
std::string SearchRefusal(const Config& c, int rc, const char* diag);
// A bind the server refused: what to say and the code it fails with. asked is what a SASL
// mechanism wanted that it was not given ("" when it wanted nothing).
NWDSCCODE BindRefusal(const Config& c, int rc, const std::string& diag, const std::string& asked,
                      std::string& said);
// A base search of the configured base that found nothing (rc the search's result): what to
// say and the code the connection fails with.
NWDSCCODE BaseRefusal(const Config& c, int rc, const std::string& diag, std::string& said);
// A TLS handshake that failed, told from the client's own probe of the server (f).
std::string TlsRefusal(const Config& c, TlsFinding f, const std::string& diag);

bool UsesTls(const Config& c);

} // namespace vesc

namespace vesc {

// What became of a referral (referrals.cpp); dn is the referral entry's or the search's base.
std::string ReferralNotFollowed(const std::string& dn, const std::string& url,
                                const std::string& why);
std::string ReferralShown(const std::string& dn, const std::string& url, Referrals mode);
std::string ReferralClosed(const std::string& dn, const std::string& url, Referrals mode);
std::string ContinuationNotFollowed(const std::string& base, const std::string& url,
                                    const std::string& why);
std::string ReferredElsewhere(const std::string& dn, const std::string& uri,
                              const std::vector<std::string>& urls);
// "referrals = report" and the like.
std::string ReferralSetting(Referrals mode);

} // namespace vesc
