// The find in the window: the field's text found in the directory, the results shown in the
// tree's place, and a chosen result opened in the tree.
#pragma once

#include "apps/vesdir-pick/picker.h"

// The find field's text found and shown; 0, or the client's code when the find failed.
int32_t RunFind(Picker& p);
// WM_COMMAND from the find field (id ID_FIND), its results (ID_RESULTS) or the scope button.
void OnFindCommand(Picker& p, int id, int code);
