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
const char kHasSubordinates[] = "hasSubordinates";

bool Named(const berval& attr, const char* name, size_t size) {
    return attr.bv_len == size - 1 && strncasecmp(attr.bv_val, name, attr.bv_len) == 0;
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

} // namespace

Entry* LdapBackend::Make(LDAPMessage* m, int scope, Entry* parent,
                         const std::vector<std::string>* extra, bool* tooLong) {
    LDAP* ld = connection_.Handle();
    // The name and the values are read in place, in one pass over the message.
    BerElement* ber = nullptr;
    berval dn{0, nullptr};
    if (ldap_get_dn_ber(ld, m, &ber, &dn) != LDAP_SUCCESS || !dn.bv_val) {
        if (ber) ber_free(ber, 0);
        return nullptr;
    }
    std::string classKey;
    // The server's word that the entry holds others, where it keeps one (not Active Directory).
    bool holds = false;
    berval attr{0, nullptr};
    berval* values = nullptr;
    while (ldap_get_attribute_ber(ld, m, ber, &attr, &values) == LDAP_SUCCESS && attr.bv_val) {
        bool classes = Named(attr, kObjectClass, sizeof kObjectClass);
        for (berval* v = values; classes && v && v->bv_val; ++v) {
            classKey.append(v->bv_val, v->bv_len);
            classKey.push_back('\n');
        }
        if (Named(attr, kHasSubordinates, sizeof kHasSubordinates) && values && values[0].bv_val)
            holds = values[0].bv_len == 4 && strncasecmp(values[0].bv_val, "TRUE", 4) == 0;
        ber_memfree(values);
        values = nullptr;
    }
    ber_free(ber, 0);
    // the name as a C string would have it, up to a zero byte
    std::string_view name(dn.bv_val, strnlen(dn.bv_val, dn.bv_len));
    Entry* e = Place(name, classKey, scope == LDAP_SCOPE_SUBTREE ? nullptr : parent, tooLong);
    // whatever its class, an entry that holds others opens
    if (e && holds) e->container = true;
    if (e && extra && !extra->empty()) Keep(ld, m, *extra, *e);
    return e;
}

// A subtree search may name entries whose parents it has not sent yet: those are made as
// containers of no known class, to be filled in when they come.
Entry* LdapBackend::Place(std::string_view dn, const std::string& classKey, Entry* parent,
                          bool* tooLong) {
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
        if (rdns.size() <= baseDepth_) return nullptr;
        parent = root_;
        for (size_t i = rdns.size() - baseDepth_ - 1; i > 0; --i) {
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
