/*
 * Looks up one directory object by name and hands the values of the requested attributes to a
 * callback. The request is checked first, then one session call resolves the object, lets the
 * backend read, and copies the matches. The callback runs only after that call has succeeded, in
 * the order the attributes were asked for.
 */
#include "client/codepage.h"
#include "client/directory.h"
#include "client/service.h"
#include "client/session.h"

#include <cstring>

namespace vesc {
namespace {

// Attributes whose syntax is bytes, whatever the bytes of one value look like.
bool BinarySyntax(const std::string& lower) {
    static const char* const names[] = {
        "objectguid",       "objectsid",     "jpegphoto", "thumbnailphoto",       "photo",
        "usercertificate",  "cacertificate", "audio",     "usersmimecertificate", "userpkcs12",
        "msexchmailboxguid"};
    // The strict bound keeps the subtraction from wrapping and leaves a bare ";binary" unmatched;
    // "usercertificate;binary" has 22 bytes, so the comparison starts at 15.
    if (lower.size() > 7 && lower.compare(lower.size() - 7, 7, ";binary") == 0) return true;
    for (const char* n : names)
        if (lower == n) return true;
    return false;
}

// A zero byte is valid UTF-8, so it needs its own test; an empty value counts as text.
bool Text(const std::string& value) {
    for (char c : value)
        if (c == 0) return false;
    return IsValidUtf8(value);
}

} // namespace

// The file's entries hold every attribute already.
NWDSCCODE Backend::ReadAttributes(Entry*, const std::vector<std::string>&) {
    return 0;
}

} // namespace vesc

using namespace vesc;

extern "C" int32_t Vesc_VesdirGetObjectAttributes(NWDSContextHandle context, const char* name,
                                                  const char* const* attributes,
                                                  VesdirValueProc value, void* data) {
    if (!name || !attributes || !value) return ERR_INVALID_REQUEST;
    struct Values {
        std::string attribute; // as asked for
        std::vector<std::string> values;
        bool binary = false;
    };
    std::vector<Values> read;
    std::vector<std::string> names;
    for (const char* const* a = attributes; *a; ++a) {
        if (!**a) return ERR_INVALID_REQUEST;
        names.emplace_back(*a);
    }
    NWDSCCODE rc = WithSession(context, [&](Session& s) -> NWDSCCODE {
        Entry* e = nullptr;
        NWDSCCODE rc = s.resolve(name, e);
        if (rc) return rc;
        // An entry without a parent skips the backend read, but its stored attributes are still
        // searched.
        if (e->parent && (rc = s.backend.ReadAttributes(e, names))) return rc;
        for (const std::string& n : names) {
            std::string lower = FoldUtf8(n); // attribute names are ASCII
            Values v{n, {}, BinarySyntax(lower)};
            for (const auto& [attr, val] : e->attributes)
                if (attr == lower) v.values.push_back(val);
            // One value that is not text marks the whole attribute binary, so "abc" beside a value
            // holding a zero byte is also reported with 1.
            for (const std::string& val : v.values)
                v.binary = v.binary || !Text(val);
            read.push_back(std::move(v));
        }
        return 0;
    });
    if (rc) return rc;
    // Outside the lock, as the finds report.
    for (const Values& v : read)
        for (const std::string& val : v.values)
            if (value(v.attribute.c_str(), val.data(), (uint32_t)val.size(), v.binary ? 1 : 0,
                      data))
                return 0;
    // An attribute without values produces no call, and a callback that stops early also yields 0.
    return 0;
}
