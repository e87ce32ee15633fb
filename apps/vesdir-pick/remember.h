// The container of the last object picked, per directory, in a small state file
// ($XDG_STATE_HOME/vesdir32/last-containers, or ~/.local/state/... without it).
#pragma once

#include <string>

// Which directory the client is configured for: the options' LDIF file or address and base,
// else the VESDIR_ variables'.
std::string DirectoryKey(const std::string& ldif, const std::string& uri, const std::string& base);
// The container remembered for the directory, or empty.
std::string RecallContainer(const std::string& key);
// False when the state file could not be written.
bool RememberContainer(const std::string& key, const std::string& container);
// The container part of a full name ("[Root]" for a top-level object).
std::string ContainerOf(const std::string& fullName);
