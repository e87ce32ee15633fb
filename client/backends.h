// Making the backend a configuration names.
#pragma once

#include "client/config.h"
#include "client/directory.h"

#include <memory>
#include <string>

namespace vesc {

std::shared_ptr<Backend> OpenLdifBackend(const Config& config, std::string& error);
std::shared_ptr<Backend> OpenLdapBackend(const Config& config, std::string& error);

} // namespace vesc
