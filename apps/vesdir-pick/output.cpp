#include "apps/vesdir-pick/output.h"

#include "apps/vesdir-pick/picker.h"
#include "platform/win32.h"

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

std::string ToUtf8(const std::string& ansi) {
    // ASCII is itself in every ANSI code page, and most names are ASCII.
    bool ascii = true;
    for (char c : ansi)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return ansi;
    std::vector<uint16_t> wide(ansi.size() + 1);
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), (int)wide.size());
    if (n <= 0) return ansi;
    std::string out(ansi.size() * 3 + 1, '\0');
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), (int)out.size(), nullptr,
                                nullptr);
    out.resize(m > 0 ? m - 1 : 0);
    return out;
}

bool PrintObjects(Picker& p, const std::vector<std::string>& names, FILE* to) {
    OutputFormat format = p.options->format;
    bool ok = true;
    for (const std::string& name : names) {
        VesdirObjectIdentity id = {};
        if (NeedsIdentity(format)) {
            int32_t rc =
                OpenClient(p) ? p.client.identity(p.client.context, name.c_str(), &id) : -1;
            if (rc) {
                std::fprintf(stderr, "vesdir-pick: %s: the directory cannot say what it is (%d)\n",
                             ToUtf8(name).c_str(), (int)rc);
                ok = false;
                continue;
            }
        }
        std::fprintf(to, "%s\n", OutputLine(format, name, &id, ToUtf8).c_str());
    }
    std::fflush(to);
    return ok;
}
