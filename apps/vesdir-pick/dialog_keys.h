// The dialog's keys over its controls: Tab and Shift+Tab go round the find field, the tree (or
// the find's results in its place), OK and Cancel.
#pragma once

#include "apps/vesdir-pick/picker.h"

// True when m was such a key and has been handled.
bool DialogKey(Picker& p, const MSG& m);
