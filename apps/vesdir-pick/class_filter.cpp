#include "apps/vesdir-pick/class_filter.h"

#include <algorithm>

namespace {

// The client's classes of entries that hold others (the browser opens them).
const char* const kContainerClasses[] = {"Organization", "Organizational Unit", "Country",
                                         "Locality", "Domain"};

bool Has(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

std::vector<std::string> ListedClasses(const std::vector<std::string>& asked) {
    std::vector<std::string> listed = asked;
    for (const char* c : kContainerClasses)
        if (!Has(listed, c)) listed.push_back(c);
    return listed;
}

bool OfAskedClass(Picker& p, const std::string& name) {
    const std::vector<std::string>& asked = p.options->classes;
    if (asked.empty()) return true;
    VesdirObjectIdentity id;
    if (!OpenClient(p) || p.client.identity(p.client.context, name.c_str(), &id) != 0) return false;
    // Whatever else is listed passed the browser's filter (a directory class such as
    // posixAccount too); only the containers listed to be opened were not asked for.
    for (const char* c : kContainerClasses)
        if (id.baseClass == std::string(c)) return Has(asked, c);
    return true;
}
