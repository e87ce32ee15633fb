// The entries of what the server sends: a message's name and classes read in place, and the
// entry made or updated where its name puts it.
#include "client/complain.h"
#include "client/dn.h"
#include "client/ldap/backend.h"
#include "client/service.h"

#include <cstring>

namespace vesc {
namespace {

const char kObjectClass[] = "objectClass";
// What a referral entry is classified by while its target is not known.
const char kReferralClasses[] = "organizationalUnit\n";
const char kHasSubordinates[] = "hasSubordinates";

bool Named(const berval& attr, const char* name) {
    return attr.bv_len == strlen(name) && strncasecmp(attr.bv_val, name, attr.bv_len) == 0;
}

} // namespace

void ReadEntry(LDAP* ld, LDAPMessage* m, std::string* dn, std::string* classKey,
               std::vector<std::string>* refs, bool* holds) {
    // The name and the values are read in place, in one pass over the message.
    BerElement* ber = nullptr;
    berval name{0, nullptr};
    if (ldap_get_dn_ber(ld, m, &ber, &name) != LDAP_SUCCESS || !name.bv_val) {
        if (ber) ber_free(ber, 0);
        return;
    }
    // the name as a C string would have it, up to a zero byte
    if (dn) dn->assign(name.bv_val, strnlen(name.bv_val, name.bv_len));
    berval attr{0, nullptr};
    berval* values = nullptr;
    while (ldap_get_attribute_ber(ld, m, ber, &attr, &values) == LDAP_SUCCESS && attr.bv_val) {
        std::string* into = nullptr;
        if (Named(attr, kObjectClass)) into = classKey;
        for (berval* v = values; into && v && v->bv_val; ++v) {
            into->append(v->bv_val, v->bv_len);
            into->push_back('\n');
        }
        for (berval* v = values; refs && Named(attr, "ref") && v && v->bv_val; ++v)
            refs->emplace_back(v->bv_val, v->bv_len);
        if (holds && Named(attr, kHasSubordinates) && values && values[0].bv_val)
            *holds = values[0].bv_len == 4 && strncasecmp(values[0].bv_val, "TRUE", 4) == 0;
        ber_memfree(values);
        values = nullptr;
    }
    ber_free(ber, 0);
}

bool HasClass(const std::string& classKey, const char* name) {
    for (size_t pos = 0; pos < classKey.size();) {
        size_t nl = classKey.find('\n', pos);
        if (nl == std::string::npos) nl = classKey.size();
        if (nl - pos == strlen(name) && strncasecmp(classKey.data() + pos, name, nl - pos) == 0)
            return true;
        pos = nl + 1;
    }
    return false;
}
// A name holds 256 characters, and a character is at most four bytes of UTF-8.
constexpr size_t kMaxNameValue = 4 * NW_MAX_DN_CHARS;

// The values of attributes asked for, in place of what the entry had of them.
void Keep(LDAP* ld, LDAPMessage* m, const std::vector<std::string>& names, Entry& e) {
    for (const std::string& name : names) {
        std::string lower = name;
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        std::erase_if(e.attributes, [&](const auto& a) { return a.first == lower; });
        berval** v = ldap_get_values_len(ld, m, name.c_str());
        for (int i = 0; v && v[i]; ++i)
            e.attributes.emplace_back(lower, std::string(v[i]->bv_val, v[i]->bv_len));
        ldap_value_free_len(v);
    }
}

Entry* LdapBackend::Make(LDAPMessage* m, const SearchRequest& r, bool* tooLong) {
    std::string dn, classKey;
    std::vector<std::string> refs;
    // The server's word that the entry holds others, where it keeps one (not Active Directory).
    bool holds = false;
    ReadEntry(r.link->Handle(), m, &dn, &classKey, &refs, &holds);
    if (dn.empty()) return nullptr;
    bool referral = !refs.empty() && HasClass(classKey, "referral");
    // shown as a unit until its target's class is known
    Entry* e =
        Place(dn, referral ? kReferralClasses : classKey,
              r.scope == LDAP_SCOPE_SUBTREE ? nullptr : r.parent, r.anchor, r.anchorDepth, tooLong);
    if (!e) return nullptr;
    // whatever its class, an entry that holds others opens
    if (holds) e->container = true;
    if (referral) {
        Target& t = referrals_[e];
        if (t.urls != refs) {
            t = Target();
            t.urls = refs;
        }
    } else if (!referrals_.empty()) {
        referrals_.erase(e);
    }
    if (!r.extra.empty()) Keep(r.link->Handle(), m, r.extra, *e);
    return e;
}

// A subtree search may name entries whose parents it has not sent yet: those are made as
// containers of no known class, to be filled in when they come.
Entry* LdapBackend::Place(std::string_view dn, const std::string& classKey, Entry* parent,
                          Entry* anchor, size_t anchorDepth, bool* tooLong) {
    std::vector<Rdn> rdns;
    bool notUtf8 = false;
    if (!ParseDn(dn, rdns, parent != nullptr, &notUtf8) || rdns.empty()) {
        // No name could lead back to it: it is left out, and not in silence.
        if (notUtf8)
            Complain(config_.uri + ": the entry '" + PrintableDn(dn) +
                     "' is left out: its name is not UTF-8");
        return nullptr;
    }
    if (rdns[0][0].value.size() > kMaxNameValue) {
        if (tooLong) *tooLong = true;
        return nullptr;
    }
    if (!parent) {
        if (rdns.size() <= anchorDepth) return nullptr;
        parent = anchor;
        for (size_t i = rdns.size() - anchorDepth - 1; i > 0; --i) {
            std::string key = NormalizeRdn(rdns[i]);
            auto it = parent->childByKey.find(key);
            if (it != parent->childByKey.end()) {
                parent = it->second;
                continue;
            }
            static const ClassMap::Result unknown{"Top", true, {}};
            parent = Adopt(parent, FormatRdn(rdns[i]), key, NdsTypeOf(rdns[i][0].type),
                           rdns[i][0].value, &unknown);
        }
    }
    std::string rdn = FormatRdn(rdns[0]);
    std::string key = NormalizeRdn(rdns[0]);
    return Adopt(parent, std::move(rdn), std::move(key), NdsTypeOf(rdns[0][0].type),
                 std::move(rdns[0][0].value), Classify(config_.classes, classKey));
}

} // namespace vesc
