#include "apps/vesdir-pick/output.h"

#include <cstdio>

namespace {

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

} // namespace

bool ParseOutputFormat(const std::string& text, OutputFormat* out) {
    static const struct {
        const char* name;
        OutputFormat format;
    } formats[] = {{"name", OutputFormat::Name},
                   {"typed", OutputFormat::Typed},
                   {"dn", OutputFormat::Dn},
                   {"uuid", OutputFormat::Uuid},
                   {"json", OutputFormat::Json}};
    for (const auto& f : formats) {
        if (text == f.name) {
            *out = f.format;
            return true;
        }
    }
    return false;
}

bool NeedsIdentity(OutputFormat f) {
    return f != OutputFormat::Name;
}

std::string OutputLine(OutputFormat f, const std::string& name, const VesdirObjectIdentity* id,
                       const std::function<std::string(const std::string&)>& toUtf8) {
    switch (f) {
    case OutputFormat::Name:
        return toUtf8(name);
    case OutputFormat::Typed:
        return toUtf8(id->typedName);
    case OutputFormat::Dn:
        return id->dn;
    case OutputFormat::Uuid:
        return id->id;
    case OutputFormat::Json:
        break;
    }
    return "{\"name\":" + JsonString(toUtf8(id->name)) +
           ",\"typed\":" + JsonString(toUtf8(id->typedName)) + ",\"dn\":" + JsonString(id->dn) +
           ",\"uuid\":" + JsonString(id->id) + ",\"class\":" + JsonString(id->baseClass) + "}";
}
