// --class in the window says what may be picked, not what may be opened: the containers stay
// listed so that the objects below them can be reached, and OK takes only the classes asked.
#pragma once

#include "apps/vesdir-pick/picker.h"

#include <string>
#include <vector>

// The browser's class list for the classes asked: those and the classes it opens.
std::vector<std::string> ListedClasses(const std::vector<std::string>& asked);
// False for a container listed only to be opened.
bool OfAskedClass(Picker& p, const std::string& name);
