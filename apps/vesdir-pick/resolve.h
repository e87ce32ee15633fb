// --resolve: names a user typed, each resolved to the one object it stands for, without a
// window.
#pragma once

#include "apps/vesdir-pick/picker.h"

#include <string>
#include <vector>

// The names of a list separated by ';': spaces around each dropped, empty ones left out, "\;"
// a ';' of the name (other escapes are the name's own and kept).
std::vector<std::string> SplitNameList(const std::string& list);
// The exit status: 0 each name stood for one object, 1 one stood for none, 3 one stood for
// several (and none for none), 2 the directory could not be read.
int ResolveWithoutWindow(Picker& p);
