// The client's reason behind the library's error box, in a box of its own.
#pragma once

#include "apps/vesdir-pick/picker.h"

// After the library showed a box: what the client last wrote, when it wrote something new.
void ExplainLibraryBox(Picker& p);
