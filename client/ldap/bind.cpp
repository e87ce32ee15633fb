// The bind: simple with the password file's secret, or SASL with nothing but the mechanism.
#include "client/complain.h"
#include "client/ldap/advice.h"
#include "client/ldap/connection.h"

#include <sasl/sasl.h>

namespace vesc {
namespace {

struct SaslAnswers {
    std::string asked; // what the mechanism wanted that is not given, for the message
};

// Answers the SASL library: the authorization identity is the authenticated one (empty);
// names and passwords are never given, so mechanisms that need them fail.
int SaslInteract(LDAP*, unsigned, void* defaults, void* in) {
    auto* answers = static_cast<SaslAnswers*>(defaults);
    for (auto* i = static_cast<sasl_interact_t*>(in); i->id != SASL_CB_LIST_END; ++i) {
        if (i->id == SASL_CB_USER) {
            i->result = "";
            i->len = 0;
            continue;
        }
        answers->asked = i->id == SASL_CB_PASS       ? "a password"
                         : i->id == SASL_CB_AUTHNAME ? "a user name"
                         : i->id == SASL_CB_GETREALM ? "a realm"
                                                     : "an answer";
        return LDAP_OTHER;
    }
    return LDAP_SUCCESS;
}

} // namespace

NWDSCCODE Connection::Bind(LDAP* ld) {
    const bool sasl = !config_.saslMech.empty();
    if (!sasl && config_.bindDn.empty()) return 0;
    SaslAnswers answers;
    int rc;
    CountRequest();
    if (sasl) {
        rc = ldap_sasl_interactive_bind_s(ld, nullptr, config_.saslMech.c_str(), nullptr, nullptr,
                                          LDAP_SASL_QUIET, SaslInteract, &answers);
    } else {
        berval cred;
        cred.bv_val = secret_.data();
        cred.bv_len = secret_.size();
        rc = ldap_sasl_bind_s(ld, config_.bindDn.c_str(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr,
                              nullptr);
    }
    if (rc == LDAP_SUCCESS) return 0;
    std::string said;
    NWDSCCODE code = BindRefusal(config_, rc, Diagnostic(ld), answers.asked, said);
    Complain(said);
    return code;
}

} // namespace vesc
