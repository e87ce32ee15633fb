/*
 * Translates an object's directory classes into one class name of the library and tells whether
 * that class is a container. It all rests on one ordered rule list: the constructor fills it with
 * defaults, configured rules are put in front, and classification takes the first rule that
 * matches. The same list is searched the other way to find the directory classes behind a name.
 * Configured rules have to be added before objects are classified, or they have no effect on those
 * results.
 */
#include "client/classmap.h"

#include "client/ascii.h"

#include <strings.h>

namespace vesc {

ClassMap::ClassMap() {
    // Subclasses before their superclasses: the first rule an object matches names its class.
    rules_ = {
        {"ncpserver", "NCP Server"},
        {"volume", "Volume"},
        // A directory computer is also a user (and a person): it must be named first.
        {"computer", "Computer"},
        {"ipahost", "Computer"},
        {"nshost", "Computer"},
        {"inetorgperson", "User"},
        {"user", "User"},
        {"organizationalperson", "Organizational Person"},
        {"residentialperson", "Person"},
        {"person", "Person"},
        {"organizationalrole", "Organizational Role"},
        {"group", "Group"},
        {"groupofnames", "Group"},
        {"groupofuniquenames", "Group"},
        {"posixgroup", "Group"},
        {"organizationalunit", "Organizational Unit"},
        // Plain containers have no class of their own in the library; they open like units.
        {"container", "Organizational Unit"},
        {"builtindomain", "Organizational Unit"},
        {"nscontainer", "Organizational Unit"},
        // Active Directory's own containers, which do not name container among their classes.
        {"lostandfound", "Organizational Unit"},
        {"msds-quotacontainer", "Organizational Unit"},
        {"infrastructureupdate", "Organizational Unit"},
        {"grouppolicycontainer", "Organizational Unit"},
        {"domainpolicy", "Organizational Unit"},
        {"filelinktracking", "Organizational Unit"},
        {"dfsconfiguration", "Organizational Unit"},
        {"msdfsr-globalsettings", "Organizational Unit"},
        {"msdfsr-replicationgroup", "Organizational Unit"},
        {"msdfsr-topology", "Organizational Unit"},
        {"msdfsr-content", "Organizational Unit"},
        {"msds-passwordsettingscontainer", "Organizational Unit"},
        {"classstore", "Organizational Unit"},
        {"ntfrssettings", "Organizational Unit"},
        {"organization", "Organization"},
        {"domaindns", "Organization"},
        {"domain", "Organization"},
        {"dcobject", "Organization"},
        {"country", "Country"},
        {"locality", "Locality"},
        {"device", "Computer"},
    };
}

// The old rule for the class is removed, so each directory class has one rule at most. The new one
// goes to the very front, ahead of more specific classes: after Prefer("person", "User") an object
// that is both person and computer is a User.
void ClassMap::Prefer(std::string_view ldapClass, std::string_view name) {
    std::string key = AsciiLower(ldapClass);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (it->ldapClass == key) {
            rules_.erase(it);
            // The erase ends the use of the iterator, so the loop must stop here.
            break;
        }
    }
    rules_.insert(rules_.begin(), ClassRule{key, std::string(name)});
}

ClassMap::Result ClassMap::Classify(const std::vector<std::string>& objectClasses) const {
    Result r;
    std::vector<std::string> lower;
    lower.reserve(objectClasses.size());
    for (const auto& c : objectClasses) {
        lower.push_back(AsciiLower(c));
        r.classes.push_back(lower.back());
    }
    // Rules form the outer loop, so their order decides and not the order of the object's values.
    // With top, person, user, computer the rule for computer comes first and baseClass is
    // "Computer"; the names of the later matches, User and Person, are still added to classes.
    for (const auto& rule : rules_) {
        for (const auto& c : lower) {
            if (c != rule.ldapClass) continue;
            if (r.baseClass.empty()) r.baseClass = rule.name;
            r.classes.push_back(AsciiLower(rule.name));
        }
    }
    // No rule matched: the first class other than top is used as the object spells it, and "Top"
    // when there is none.
    if (r.baseClass.empty()) {
        for (const auto& c : objectClasses) {
            if (strcasecmp(c.c_str(), "top") != 0) {
                r.baseClass = c;
                break;
            }
        }
        if (r.baseClass.empty()) r.baseClass = "Top";
    }
    r.container = IsContainerClass(r.baseClass);
    return r;
}

// One name may stand for several classes: "Group" gives group, groupofnames, groupofuniquenames
// and posixgroup under the default rules.
std::vector<std::string> ClassMap::LdapClassesFor(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& rule : rules_)
        if (strcasecmp(rule.name.c_str(), std::string(name).c_str()) == 0)
            out.push_back(rule.ldapClass);
    return out;
}

bool ClassMap::NamesClass(std::string_view name) const {
    for (const auto& rule : rules_)
        if (rule.name.size() == name.size() &&
            strncasecmp(rule.name.data(), name.data(), name.size()) == 0)
            return true;
    return false;
}

// The rules are written in their order, so a mere change of precedence also gives another
// fingerprint.
std::string ClassMap::Fingerprint() const {
    std::string out;
    for (const auto& r : rules_)
        out += r.ldapClass + "=" + r.name + ";";
    return out;
}

// Classify passes the mapped name here, so mapping a class to one of these names is what makes its
// objects containers.
bool IsContainerClass(std::string_view name) {
    static const char* containers[] = {
        "Organization", "Organizational Unit", "Country", "Locality", "Domain", "Tree Root"};
    std::string n(name);
    for (const char* c : containers)
        if (strcasecmp(n.c_str(), c) == 0) return true;
    return false;
}

} // namespace vesc
