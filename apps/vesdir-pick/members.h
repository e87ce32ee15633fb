// --members: a group's members, without a window.
#pragma once

#include "apps/vesdir-pick/picker.h"

// The group is a name as --resolve takes it; the exit status: 0 members printed, 1 the group
// has none or no group has the name, 3 several groups have it, 2 the directory could not be
// read.
int MembersWithoutWindow(Picker& p);
