// The client's words to the user: one line on standard error, as a host's terminal shows it.
#pragma once

#include <cstdio>
#include <string>

namespace vesc {

inline void Complain(const std::string& what) {
    fprintf(stderr, "vesdir client: %s\n", what.c_str());
}

} // namespace vesc
