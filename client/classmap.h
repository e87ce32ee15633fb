// Directory object classes and the class names the library knows objects by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesc {

struct ClassRule {
    std::string ldapClass; // lower case
    std::string name;      // the library's class name
};

class ClassMap {
  public:
    ClassMap();
    // A configured rule wins over the defaults and over earlier configured rules.
    void Prefer(std::string_view ldapClass, std::string_view name);

    struct Result {
        std::string baseClass;
        bool container = false;
        std::vector<std::string> classes; // folded: the object classes and their mapped names
    };
    Result Classify(const std::vector<std::string>& objectClasses) const;
    // The directory classes whose objects carry the class name (besides the name itself).
    std::vector<std::string> LdapClassesFor(std::string_view name) const;
    // True when some rule gives objects this class name (ignoring case).
    bool NamesClass(std::string_view name) const;
    std::string Fingerprint() const;

  private:
    std::vector<ClassRule> rules_; // most specific first
};

bool IsContainerClass(std::string_view name);

} // namespace vesc
