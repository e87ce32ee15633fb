/*
 * Turns LDAP results and diagnostics into the client's error codes and into sentences that say
 * what failed and, where it is known, what helps. MapResult gives the general code, and the
 * refusal functions look for special causes first and fall back on it. Remedies are picked by enum
 * value from one table, so that different failures share the same wording. The functions keep no
 * state, so a caller must pick up the diagnostic, and errno for LostReason, before another call
 * replaces them.
 */
#include "client/ldap/advice.h"

#include "client/ldap/connection.h"

#include <cstring>
#include <strings.h>

namespace vesc {
namespace {

// Each value needs a row in kRemedies. Without one Text returns an empty string and the message
// ends in a bare semicolon.
enum class Remedy {
    kProtect,      // a refusal for want of protection, on a plain connection
    kTls,          // the same for a SASL bind, which GSSAPI would not avoid
    kGssapi,       // a simple bind refused even over TLS
    kBind,         // an anonymous search refused
    kGssapiAlone,  // GSSAPI refused over TLS
    kMechanism,    // a SASL mechanism that wants a name or password
    kTicket,       // GSSAPI failed on this machine's side
    kGssapiModule, // no SASL plugin for GSSAPI
    kCaCert,       // a certificate of an unknown issuer, no CA file given
    kHostName,     // a certificate made for another host
    kEnable,       // an account disabled
    kExtend,       // an account expired
    kNewPassword,  // a password that must be changed or has expired
    kUnlock,       // an account locked out
};

struct RemedyText {
    Remedy remedy;
    const char* text;
};

// Every remedy the client gives, as it is written after the reason.
constexpr RemedyText kRemedies[] = {
    {Remedy::kProtect,
     "use ldaps://, --starttls (starttls = yes) or --sasl GSSAPI (sasl_mech = GSSAPI)"},
    {Remedy::kTls, "use ldaps:// or --starttls (starttls = yes)"},
    {Remedy::kGssapi, "use --sasl GSSAPI (sasl_mech = GSSAPI)"},
    {Remedy::kBind, "the server lets no anonymous client read it: bind with --bind DN "
                    "--password-file FILE (binddn, password_file) or --sasl GSSAPI (sasl_mech)"},
    {Remedy::kGssapiAlone,
     "GSSAPI signs and seals by itself: use it over ldap:// without StartTLS"},
    {Remedy::kMechanism, "use GSSAPI or EXTERNAL"},
    {Remedy::kTicket, "GSSAPI needs a Kerberos ticket (kinit, KRB5CCNAME) and an address naming "
                      "the server by the host name of its ldap/ service principal"},
    {Remedy::kGssapiModule, "install libsasl2-modules-gssapi-mit"},
    {Remedy::kCaCert, "name the CA that issued it with cacert (VESDIR_CACERT)"},
    {Remedy::kHostName, "use the host name the certificate was made for"},
    {Remedy::kEnable, "an administrator of the domain must enable it"},
    {Remedy::kExtend, "an administrator of the domain must extend it"},
    {Remedy::kNewPassword, "set a new one (a desktop login to the domain asks for it), then bind "
                           "with it"},
    {Remedy::kUnlock, "wait until the lockout ends or have an administrator unlock it"},
};

// Active Directory refuses a simple bind with one result for every reason and tells them apart
// by the hexadecimal code after "data" in its diagnostic; a wrong password is 52e.
struct AccountRefusal {
    // Digits as text, compared without regard to case and never converted to a number.
    const char* code;
    const char* what;
    Remedy remedy;
};

// A code that is not listed, such as that of a wrong password, leaves BindRefusal with the plain
// reason.
constexpr AccountRefusal kAccountRefusals[] = {
    {"533", "the account is disabled", Remedy::kEnable},
    {"701", "the account has expired", Remedy::kExtend},
    {"773", "the password must be changed before the account can be used", Remedy::kNewPassword},
    {"532", "the password has expired", Remedy::kNewPassword},
    {"775", "the account is locked out after too many wrong passwords", Remedy::kUnlock},
};

// Returns a row of the table, or null when the result is another one, the diagnostic has no data
// field or the code is not listed.
const AccountRefusal* AccountRefused(int rc, const std::string& diag) {
    if (rc != LDAP_INVALID_CREDENTIALS) return nullptr;
    size_t at = diag.find(", data ");
    if (at == std::string::npos) return nullptr;
    // Steps over the 7 characters of the search text. From "x, data 533, y" the code becomes 533,
    // ending at the next comma or space, or at the end of the text when neither follows.
    at += 7;
    std::string code = diag.substr(at, diag.find_first_of(", ", at) - at);
    for (const AccountRefusal& r : kAccountRefusals)
        if (strcasecmp(code.c_str(), r.code) == 0) return &r;
    return nullptr;
}

const char* Text(Remedy r) {
    for (const RemedyText& t : kRemedies)
        if (t.remedy == r) return t.text;
    return "";
}

// The remedy as it follows a reason.
std::string Then(Remedy r) {
    return std::string("; ") + Text(r);
}

// Refusals that more protection (TLS, a signing SASL bind) would have avoided.
bool WantsProtection(int rc, const std::string& diag) {
    // The first two results are enough by themselves. The other two have further causes, so they
    // count only when the diagnostic names this one.
    return rc == LDAP_STRONG_AUTH_REQUIRED || rc == LDAP_CONFIDENTIALITY_REQUIRED ||
           (rc == LDAP_INAPPROPRIATE_AUTH && strcasestr(diag.c_str(), "strong")) ||
           // 389 Directory Server's security strength floor (nsslapd-minssf)
           (rc == LDAP_UNWILLING_TO_PERFORM && strcasestr(diag.c_str(), "minimum ssf not met"));
}

// The code of a refusal that protection would have avoided.
NWDSCCODE ProtectionCode(int rc) {
    // MapResult has no case for LDAP_UNWILLING_TO_PERFORM and would blame the request, though here
    // the server refused access.
    return rc == LDAP_UNWILLING_TO_PERFORM ? ERR_NO_ACCESS : MapResult(rc);
}

} // namespace

// A server that answers busy or unavailable counts here like a lost connection, so callers report
// both as a transport failure.
bool IsTransport(int rc) {
    return rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR || rc == LDAP_TIMEOUT ||
           rc == LDAP_UNAVAILABLE || rc == LDAP_BUSY;
}

NWDSCCODE MapResult(int rc) {
    switch (rc) {
    case LDAP_SUCCESS:
        return 0;
    case LDAP_NO_SUCH_OBJECT:
        return ERR_NO_SUCH_ENTRY;
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_AUTH_METHOD_NOT_SUPPORTED:
    case LDAP_AUTH_UNKNOWN:
        return ERR_FAILED_AUTHENTICATION;
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_CONFIDENTIALITY_REQUIRED:
    case LDAP_STRONG_AUTH_REQUIRED:
        return ERR_NO_ACCESS;
    // Limits on entries, on the server's work and on time all become one code, so a caller cannot
    // tell them apart by it.
    case LDAP_SIZELIMIT_EXCEEDED:
    case LDAP_ADMINLIMIT_EXCEEDED:
    case LDAP_TIMELIMIT_EXCEEDED:
        return ERR_SIZE_LIMIT_EXCEEDED;
    case LDAP_INVALID_DN_SYNTAX:
        return ERR_ILLEGAL_DS_NAME;
    case LDAP_FILTER_ERROR:
        return ERR_BAD_SYNTAX;
    default:
        // ERR_INVALID_REQUEST stands for every result without a case of its own. BindRefusal
        // relies on this to replace it with a code that fits a bind.
        return IsTransport(rc) ? ERR_TRANSPORT_FAILURE : ERR_INVALID_REQUEST;
    }
}

std::string Diagnostic(LDAP* ld) {
    char* diag = nullptr;
    // The library hands over an allocated string, which has to be copied before it is freed. With
    // no message the pointer stays null and the result is empty.
    ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diag);
    std::string out = diag ? diag : "";
    ldap_memfree(diag);
    return out;
}

std::string Reason(int rc, const std::string& diag) {
    return std::string(ldap_err2string(rc)) + (diag.empty() ? "" : ": " + diag);
}

std::string LostReason(int rc, int err, const std::string& diag) {
    // ERANGE together with a lost server is taken as the sign of a message over the limit. The
    // shift turns bytes into whole megabytes, so 16777216 would be written as 16.
    if (err == ERANGE && rc == LDAP_SERVER_DOWN)
        return "the server sent a message of more than " + std::to_string(kMaxMessage >> 20) +
               " MB, which the client refuses: no entry's names and classes need that much";
    return Reason(rc, diag);
}

bool UsesTls(const Config& c) {
    return c.startTls || c.uri.rfind("ldaps://", 0) == 0;
}

std::string SearchRefusal(const Config& c, int rc, const char* diag) {
    // A search that hit the size limit or found no object was still answered, so there is no
    // refusal to explain.
    if (rc == LDAP_SUCCESS || rc == LDAP_SIZELIMIT_EXCEEDED || rc == LDAP_NO_SUCH_OBJECT) return "";
    std::string said =
        c.uri + ": " + ldap_err2string(rc) + (diag && *diag ? std::string(" (") + diag + ")" : "");
    // Tested before the anonymous case because LDAP_INAPPROPRIATE_AUTH can meet both conditions.
    // When the diagnostic asks for stronger authentication, the advice on protection wins.
    if (WantsProtection(rc, diag ? diag : "")) return said + Then(Remedy::kProtect);
    bool anonymous = c.bindDn.empty() && c.saslMech.empty();
    // An Active Directory answers an anonymous search with an operations error.
    bool wantsBind = rc == LDAP_INSUFFICIENT_ACCESS || rc == LDAP_INAPPROPRIATE_AUTH ||
                     (rc == LDAP_OPERATIONS_ERROR && diag && strstr(diag, "authentication"));
    // A client that did bind gets the bare message, since telling it to bind would not help.
    if (anonymous && wantsBind) return said + Then(Remedy::kBind);
    return said;
}

// The order of the tests decides the message, from the most specific cause to the general one, and
// each path sets said. rc must be a failure: LDAP_SUCCESS would reach MapResult and come back as
// 0.
NWDSCCODE BindRefusal(const Config& c, int rc, const std::string& diag, const std::string& asked,
                      std::string& said) {
    const bool sasl = !c.saslMech.empty();
    const std::string& uri = c.uri;
    const std::string& mech = c.saslMech;
    const std::string why = " (" + Reason(rc, diag) + ")";
    // Names may be shown; the password never is.
    if (sasl && mech == "GSSAPI" && UsesTls(c) &&
        (rc == LDAP_UNWILLING_TO_PERFORM || WantsProtection(rc, diag))) {
        // Servers differ in what they take over TLS; none refuses GSSAPI's own layer.
        said = uri + ": the server refuses a SASL GSSAPI bind over TLS" + why +
               Then(Remedy::kGssapiAlone);
        // The general mapping of LDAP_UNWILLING_TO_PERFORM would be ERR_INVALID_REQUEST, which
        // says nothing of a failed bind.
        return rc == LDAP_UNWILLING_TO_PERFORM ? ERR_FAILED_AUTHENTICATION : MapResult(rc);
    }
    if (WantsProtection(rc, diag)) {
        std::string bind = sasl ? "a SASL " + mech + " bind" : "a simple bind";
        // Without TLS a SASL bind is told only of TLS, while a simple bind is offered GSSAPI as
        // well. Over TLS a simple bind is pointed to GSSAPI, and a SASL bind gets no remedy, as
        // none is known for it.
        if (!UsesTls(c))
            said = uri + ": the server refuses " + bind + " without TLS" + why +
                   Then(sasl ? Remedy::kTls : Remedy::kProtect);
        else
            said = uri + ": the server refuses " + bind + " even over TLS" + why +
                   (sasl ? "" : Then(Remedy::kGssapi));
        return ProtectionCode(rc);
    }
    // Comes before the tests on names and passwords, so that a broken connection is not reported
    // as a refused account.
    if (IsTransport(rc)) {
        said = uri + ": the connection was lost during the bind" + why;
        return ERR_TRANSPORT_FAILURE;
    }
    // Checked before the server's result is explained, because the missing answer is the cause and
    // the result only its consequence.
    if (!asked.empty()) {
        said = uri + ": the SASL mechanism " + mech + " asks for " + asked +
               ", which a SASL bind is never given" + Then(Remedy::kMechanism);
        return ERR_FAILED_AUTHENTICATION;
    }
    if (!sasl) {
        // A known account state replaces the bare reason. With code 775 the message says that the
        // account is locked out, gives the server's words in parentheses and ends with the advice
        // to wait or have it unlocked. The returned code is the same for every state.
        const AccountRefusal* account = AccountRefused(rc, diag);
        said = uri + ": bind as '" + c.bindDn + "' failed: " +
               (account ? account->what + why + Then(account->remedy) : Reason(rc, diag));
        return MapResult(rc);
    }
    std::string hint;
    // LDAP_LOCAL_ERROR arises on the client's side, so the advice is about the ticket and the host
    // name and not about the server.
    if (rc == LDAP_LOCAL_ERROR && mech == "GSSAPI") hint = Then(Remedy::kTicket);
    // The SASL library found no plugin for it: GSSAPI's comes in a package of its own.
    if (rc == LDAP_AUTH_UNKNOWN)
        hint = "; this machine has no SASL module for " + mech +
               (mech == "GSSAPI" ? " (" + std::string(Text(Remedy::kGssapiModule)) + ")" : "");
    said = uri + ": SASL " + mech + " bind failed: " + Reason(rc, diag) + hint;
    NWDSCCODE mapped = MapResult(rc);
    // LDAP_LOCAL_ERROR, for one, has no case in MapResult and would come out as an invalid
    // request. For a bind it becomes a failed authentication, and more exact codes are kept.
    return mapped == ERR_INVALID_REQUEST ? ERR_FAILED_AUTHENTICATION : mapped;
}

NWDSCCODE BaseRefusal(const Config& c, int rc, const std::string& diag, std::string& said) {
    if (IsTransport(rc)) {
        said = c.uri + ": the connection was lost reading the base (" + Reason(rc, diag) + ")";
        return ERR_TRANSPORT_FAILURE;
    }
    const std::string base = "the base DN '" + c.base + "'";
    if (rc == LDAP_NO_SUCH_OBJECT) {
        said = base + " does not exist on " + c.uri;
        return ERR_NO_SUCH_ENTRY;
    }
    // LDAP_SUCCESS comes here when the search ended well but returned no entry. That is treated
    // like a refused read, since a missing base would have given LDAP_NO_SUCH_OBJECT.
    if (rc == LDAP_SUCCESS || rc == LDAP_INSUFFICIENT_ACCESS) {
        bool anonymous = c.bindDn.empty() && c.saslMech.empty();
        said = base + " on " + c.uri + " cannot be read by this bind" +
               (anonymous ? Then(Remedy::kBind) : "");
        return ERR_NO_ACCESS;
    }
    // What is left gets the wording of an ordinary search, including its advice on protection.
    said = SearchRefusal(c, rc, diag.c_str());
    return MapResult(rc);
}

std::string TlsRefusal(const Config& c, TlsFinding f, const std::string& diag) {
    // The text is put in parentheses within a sentence, so its closing periods and spaces go. f
    // was passed by value, so the caller's finding keeps them.
    while (!f.text.empty() && (f.text.back() == ' ' || f.text.back() == '.'))
        f.text.pop_back();
    std::string what;
    // The certificate is blamed only when verification is on, the probe reached the server and it
    // came back with a nonzero status.
    if (c.tlsVerify && f.reached && f.status) {
        what = "the server's certificate failed verification (" + f.text + ")";
        // With no CA file given the advice is to name one. With one given, the message says that
        // this CA did not issue the certificate.
        if (f.unknownIssuer && c.caCert.empty())
            what += Then(Remedy::kCaCert);
        else if (f.unknownIssuer)
            what += "; it was not issued by the CA in " + c.caCert;
        // Independent of the issuer, so a certificate with both faults gets both remarks.
        if (f.wrongName) what += Then(Remedy::kHostName);
    } else {
        // The probe's words are used only when it has some and f.verified is false. Otherwise they
        // do not explain the failure and diag is shown.
        what = "the TLS handshake failed (" + (f.text.empty() || f.verified ? diag : f.text) + ")";
    }
    return c.uri + ": " + what;
}

} // namespace vesc

namespace vesc {

std::string ReferralSetting(Referrals mode) {
    // Written as the line would stand in the configuration, so that a reader can find the setting
    // behind the behaviour. A mode other than the first two reads as follow.
    return mode == Referrals::kIgnore   ? "referrals = ignore"
           : mode == Referrals::kReport ? "referrals = report"
                                        : "referrals = follow";
}

std::string ReferralNotFollowed(const std::string& dn, const std::string& url,
                                const std::string& why) {
    return dn + ": the referral to " + url + " is not followed (" + why + ")";
}

std::string ReferralShown(const std::string& dn, const std::string& url, Referrals mode) {
    // Under kIgnore the entry is missing from the results, while in the other modes it is there
    // but leads nowhere, hence the two wordings.
    if (mode == Referrals::kIgnore)
        return dn + ", a referral to " + url + ", is left out (" + ReferralSetting(mode) + ")";
    return dn + " is a referral to " + url + "; not followed (" + ReferralSetting(mode) + ")";
}

std::string ReferralClosed(const std::string& dn, const std::string& url, Referrals mode) {
    return dn + " is a referral to " + url + " and does not open" +
           (mode == Referrals::kFollow ? "" : " (" + ReferralSetting(mode) + ")");
}

std::string ContinuationNotFollowed(const std::string& base, const std::string& url,
                                    const std::string& why) {
    return "the search below " + base + " goes on at " + url + "; not followed (" + why + ")";
}

std::string ReferredElsewhere(const std::string& dn, const std::string& uri,
                              const std::vector<std::string>& urls) {
    // Only the first address is shown when there are several, and a question mark when the server
    // gave none.
    return uri + ": the server refers " + dn + " to " + (urls.empty() ? "?" : urls[0]) +
           "; not followed";
}

} // namespace vesc
