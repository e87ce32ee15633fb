// The client's words to the user: one line on standard error, as a host's terminal shows it.
#pragma once

#include "client/diagnostic.h"

#include <cstdio>
#include <string>

namespace vesc {

// Kept as well for the host to show (VesdirGetLastDiagnostic).
inline void Complain(const std::string& what) {
    fprintf(stderr, "vesdir client: %s\n", what.c_str());
    RememberDiagnostic(what);
}

} // namespace vesc
