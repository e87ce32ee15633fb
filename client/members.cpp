// A group's members, and the members of the groups inside it walked with a guard against
// groups that hold each other.
#include "client/dn.h"
#include "client/directory.h"
#include "client/find.h"
#include "client/service.h"
#include "client/session.h"

#include <set>

namespace vesc {

// Gives the direct members as the names written in the entry, without checking that they exist.
// The comparison is exact, so attribute names must already be in lower case.
NWDSCCODE Backend::MemberDns(Entry* group, std::vector<std::string>& out) {
    out.clear();
    for (const auto& [name, value] : group->attributes)
        if (name == "member" || name == "uniquemember") out.push_back(value);
    return 0;
}

// Walks down from the root one component at a time. With the base o=acme, cn=bob,ou=sales,o=acme
// looks up ou=sales at i = 1, then cn=bob at i = 0.
NWDSCCODE Backend::EntryOfDn(const std::string& dn, Entry*& out) {
    out = nullptr;
    std::vector<Rdn> rdns;
    if (!ParseDn(dn, rdns)) return ERR_NO_SUCH_ENTRY;
    // The root's own components, the base's, end the name.
    std::vector<Rdn> base;
    // The size test must come before the iterator arithmetic, which would otherwise start before
    // the first component. It also refuses the base's own name.
    if (!ParseDn(root_->rdn, base) || rdns.size() <= base.size() ||
        NormalizeDn(std::vector<Rdn>(rdns.end() - (long)base.size(), rdns.end())) != root_->key)
        return ERR_NO_SUCH_ENTRY;
    Entry* e = root_;
    for (size_t i = rdns.size() - base.size(); i-- > 0;) {
        auto it = e->childByKey.find(NormalizeRdn(rdns[i]));
        if (it == e->childByKey.end() || it->second->gone) return ERR_NO_SUCH_ENTRY;
        e = it->second;
    }
    out = e;
    return 0;
}

NWDSCCODE Backend::Members(Entry* group, bool nested, std::vector<Entry*>& out) {
    out.clear();
    // The starting group counts as seen, so a cycle leading back to it does not list it as its own
    // member.
    std::set<const Entry*> seen{group};
    std::vector<Entry*> groups{group};
    // Goes by index because groups grows inside the loop, which would invalidate iterators.
    for (size_t next = 0; next < groups.size(); ++next) {
        std::vector<std::string> dns;
        if (NWDSCCODE rc = MemberDns(groups[next], dns)) return rc;
        for (const std::string& dn : dns) {
            Entry* m = nullptr;
            NWDSCCODE rc = EntryOfDn(dn, m);
            if (rc == ERR_NO_SUCH_ENTRY) continue; // outside the tree, or gone
            if (rc) return rc;
            if (!seen.insert(m).second) continue;
            out.push_back(m);
            // A nested group is both listed and queued; seen lets it be queued once, which ends
            // the walk.
            if (nested && m->cls->baseClass == "Group") groups.push_back(m);
        }
    }
    return 0;
}

} // namespace vesc

using namespace vesc;

extern "C" int32_t Vesc_VesdirGetGroupMembers(NWDSContextHandle context, const char* group,
                                              uint32_t flags, VesdirFoundProc found, void* data) {
    if (!group || !found) return ERR_INVALID_REQUEST;
    // Filled inside the session and reported after it, so found is not called at all when a step
    // fails.
    std::vector<Named> results;
    NWDSCCODE rc = WithSession(context, [&](Session& s) -> NWDSCCODE {
        Entry* g = nullptr;
        NWDSCCODE rc = s.resolve(group, g);
        if (rc) return rc;
        std::vector<Entry*> members;
        if ((rc = s.backend.Members(g, (flags & VESDIR_MEMBERS_NESTED) != 0, members))) return rc;
        return NameFound(s, members, results);
    });
    if (rc) return rc;
    ReportNamed(results, found, data);
    return 0;
}
