/*
 * Reports an object's stable identifier as text, with its names and base class, in the fixed-size
 * fields of a caller's struct. The exported call resolves the name, gets the identifier through
 * Backend::Identity, settles the name and fills the fields last, once the names are known to fit.
 */
#include "client/find.h"
#include "client/service.h"
#include "client/session.h"

#include <cstdio>
#include <cstring>

namespace vesc {

// An identifier value as people write it: an AD objectGUID comes as 16 bytes, the first three
// fields little-endian; entryUUID is text already.
std::string IdentityText(const std::string& attribute, const std::string& value) {
    // A value of any other length is passed on unchanged.
    if (attribute != "objectguid" || value.size() != 16) return value;
    const auto* b = reinterpret_cast<const unsigned char*>(value.data());
    // The text takes 32 digits, 4 hyphens and 2 braces, 38 characters and a terminator. Bytes 01
    // 02 03 04 at the start come out as 04030201.
    char out[40];
    snprintf(out, sizeof out,
             "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
             b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
             b[15]);
    return out;
}

// From what the entry brought (the LDIF file, a find that asked for it).
bool KnownIdentity(const Entry& e, std::string& out) {
    // The outer loop runs over the preferred order, so an entryuuid wins even where the entry
    // lists its objectguid first.
    for (const std::string& want : IdentityAttributes()) {
        for (const auto& [name, value] : e.attributes) {
            if (name == want) {
                out = IdentityText(name, value);
                return true;
            }
        }
    }
    return false;
}

NWDSCCODE Backend::Identity(Entry* e, std::string& out) {
    out.clear();
    // Having no identifier is not an error: out stays empty and the call succeeds.
    KnownIdentity(*e, out);
    return 0;
}

namespace {

void CopyField(char* field, size_t size, const std::string& value) {
    // Cuts a value that does not fit, so size must be at least 1. The caller has checked the names
    // already, which leaves only the identifier and the class to be cut.
    size_t n = value.size() < size ? value.size() : size - 1;
    memcpy(field, value.data(), n);
    field[n] = 0;
}

} // namespace
} // namespace vesc

using namespace vesc;

extern "C" int32_t Vesc_VesdirGetObjectIdentity(NWDSContextHandle context, const char* name,
                                                VesdirObjectIdentity* out) {
    if (!name || !out) return ERR_INVALID_REQUEST;
    // After a later failure the caller finds empty strings in every field.
    memset(out, 0, sizeof *out);
    return WithSession(context, [&](Session& s) -> NWDSCCODE {
        Entry* e = nullptr;
        NWDSCCODE rc = s.resolve(name, e);
        if (rc) return rc;
        std::string id;
        // An entry without a parent is not asked for an identifier, and its id field stays empty.
        if (e->parent && (rc = s.backend.Identity(e, id))) return rc;
        if ((rc = s.backend.SettleName(e))) return rc;
        std::string plain = FullName(e, false), typed = FullName(e, true), dn = e->Dn();
        // A length equal to the field's size is refused too, as the terminator needs a byte. A
        // name cut short could name another object, so the call fails instead.
        if (plain.size() >= sizeof out->name || typed.size() >= sizeof out->typedName ||
            dn.size() >= sizeof out->dn)
            return ERR_DN_TOO_LONG;
        CopyField(out->name, sizeof out->name, plain);
        CopyField(out->typedName, sizeof out->typedName, typed);
        CopyField(out->dn, sizeof out->dn, dn);
        CopyField(out->id, sizeof out->id, id);
        CopyField(out->baseClass, sizeof out->baseClass, e->cls->baseClass);
        return 0;
    });
}
