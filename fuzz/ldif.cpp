// LDIF files (RFC 2849) from elsewhere: the reader, then the backend that builds a tree of them.
// What the reader accepts keeps its shape; every distinguished name it passes on formats back
// to the same name; the tree gives every entry its name and directory name.
#include "client/backends.h"
#include "client/dn.h"
#include "client/ldif.h"
#include "fuzz/memory_file.h"

#include <cstdlib>
#include <vector>

using namespace vesc;

namespace {

void Walk(const Entry* e, int depth) {
    if (depth > 1000) abort(); // a cycle
    for (const Entry* c : e->children) {
        if (c->parent != e) abort();
        std::vector<Rdn> rdns;
        if (!ParseDn(c->Dn(), rdns) || rdns.empty()) abort();
        (void)c->Ansi();
        Walk(c, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<LdifRecord> records;
    std::string error;
    if (!ReadLdif(text, records, error)) {
        if (error.rfind("line ", 0) != 0 || !records.empty()) abort();
        return 0;
    }
    bool named = true;
    for (const auto& r : records) {
        if (r.attributes.size() != r.attributeLines.size()) abort();
        std::vector<Rdn> rdns, again;
        if (!ParseDn(r.dn, rdns)) {
            named = false;
            continue;
        }
        if (!ParseDn(FormatDn(rdns), again) || NormalizeDn(rdns) != NormalizeDn(again)) abort();
    }
    if (!named) return 0;
    static MemoryFile file;
    Config config;
    config.ldifPath = file.Write(data, size);
    std::shared_ptr<Backend> backend = OpenLdifBackend(config, error);
    if (backend) Walk(backend->Root(), 0);
    return 0;
}
