/*
 * Looks up one group by name and prints its members, telling through the exit status whether no
 * group, one group or several groups matched before any member is read.
 */
#include "apps/vesdir-pick/members.h"

#include "apps/vesdir-pick/output.h"

#include <cstdio>

int MembersWithoutWindow(Picker& p) {
    const Options& o = *p.options;
    if (!OpenClient(p)) return 2;
    bool more = false;
    std::vector<FoundObject> groups;
    // Limited to the class Group, so a user with the same name is no candidate.
    int32_t rc = FindObjects(p.client, "[Root]", o.members, {"Group"}, 0, groups, more,
                             p.client.resolveName);
    const char* shown = o.members.c_str();
    if (rc) {
        std::fprintf(stderr, "vesdir-pick: %s: the group could not be looked up (%d)\n", shown,
                     (int)rc);
        return 2;
    }
    if (groups.empty()) {
        std::fprintf(stderr, "vesdir-pick: %s: no group has this name\n", shown);
        return 1;
    }
    if (groups.size() > 1) {
        std::fprintf(stderr, "vesdir-pick: %s: the name stands for several groups:\n", shown);
        std::vector<std::string> candidates;
        for (const FoundObject& g : groups)
            candidates.push_back(g.name);
        // The candidates go to standard error, which keeps standard output for members alone.
        return PrintObjects(p, candidates, stderr) ? 3 : 2;
    }
    std::vector<std::string> names;
    // It captures nothing, so it converts to a plain function pointer; the vector reaches it
    // through data.
    auto add = [](const char* name, const char*, void* data) -> int32_t {
        static_cast<std::vector<std::string>*>(data)->push_back(name);
        return 0;
    };
    rc = p.client.groupMembers(p.client.context, groups.front().name.c_str(),
                               o.nested ? VESDIR_MEMBERS_NESTED : 0, add, &names);
    if (rc) {
        std::fprintf(stderr, "vesdir-pick: %s: its members could not be read (%d)\n", shown,
                     (int)rc);
        return 2;
    }
    // A failed print outranks an empty result: 2 is returned before the choice between 1 and 0.
    if (!PrintObjects(p, names)) return 2;
    return names.empty() ? 1 : 0;
}
