// What the picker prints for each object: --format name|typed|dn|uuid|json.
#pragma once

#include "vesdir32.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct Picker;

enum class OutputFormat { Name, Typed, Dn, Uuid, Json };

bool ParseOutputFormat(const std::string& text, OutputFormat* out);
// Whether the format needs the client's record of the object, beyond its name.
bool NeedsIdentity(OutputFormat f);
// One line, UTF-8. name: the full name as shown (typed with --typed), in the ANSI code page;
// toUtf8 converts the ANSI names.
// attrs: the members of the JSON "attrs" object, or empty for none.
std::string OutputLine(OutputFormat f, const std::string& name, const VesdirObjectIdentity* id,
                       const std::function<std::string(const std::string&)>& toUtf8,
                       const std::string& attrs = "");
// A name in the ANSI code page as UTF-8.
std::string ToUtf8(const std::string& ansi);
// Prints each object as --format says (to standard error for to); false when the client could
// not say what one is.
bool PrintObjects(Picker& p, const std::vector<std::string>& names, FILE* to = stdout);
