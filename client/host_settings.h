// The settings a host gave through VesdirSetConfig, which count over the configuration file and
// the VESDIR_ variables for every context created after them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vesc {

// In the order they were last set: an LDIF file and an address each clear the other.
std::vector<std::pair<std::string, std::string>> HostSettings();

} // namespace vesc
