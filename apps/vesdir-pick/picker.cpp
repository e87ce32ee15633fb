/*
 * Opens the picker's directory client once; a failed try leaves clientOpen false, so a later call
 * tries again.
 */
#include "apps/vesdir-pick/picker.h"

#include <cstdio>

bool OpenClient(Picker& p) {
    std::string error;
    if (!p.clientOpen && !p.client.Open(p.options->typed, error)) {
        std::fprintf(stderr, "vesdir-pick: %s\n", error.c_str());
        return false;
    }
    p.clientOpen = true;
    return true;
}
