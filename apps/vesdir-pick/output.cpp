/*
 * Prints objects in the format the user chose. PrintObjects goes through the names, asks the
 * client for an object's identity when the format needs more than the name, has AttributesJson
 * fetch the extra attributes when some were asked for, and gives all of it to OutputLine, which
 * builds the line. Names arrive in the ANSI code page and pass through ToUtf8 on the way out,
 * while JsonString expects text that is UTF-8 already.
 */
#include "apps/vesdir-pick/output.h"

#include "apps/vesdir-pick/picker.h"
#include "platform/win32.h"

#include <cstdio>
#include <gnutls/gnutls.h>

namespace {

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    // Unsigned, so that the bytes of a multibyte character are 0x80 and up and are copied as they
    // are, instead of being negative and taken for control characters.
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

std::string Base64(const std::string& bytes) {
    gnutls_datum_t in{reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                      static_cast<unsigned>(bytes.size())};
    gnutls_datum_t out{nullptr, 0};
    // gnutls allocates the output, so it is copied and then released with gnutls_free. On failure
    // nothing is left to free and the result is empty.
    if (gnutls_base64_encode2(&in, &out) < 0) return {};
    std::string text(reinterpret_cast<char*>(out.data), out.size);
    gnutls_free(out.data);
    return text;
}

// The members of the "attrs" object: "name":[values] for each attribute asked for, in the order
// asked, [] for one the object does not hold.
bool AttributesJson(Picker& p, const std::string& name, std::string& out) {
    // The callback gets a single pointer, so names and values travel together; values[i] belongs
    // to names[i].
    struct Read {
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> values;
    } read;
    std::vector<const char*> list;
    for (const std::string& a : p.options->attrs) {
        read.names.push_back(a);
        list.push_back(a.c_str());
    }
    // The list carries no count; the null marks its end.
    list.push_back(nullptr);
    read.values.resize(read.names.size());
    auto add = [](const char* attribute, const char* value, uint32_t length, int32_t binary,
                  void* data) -> int32_t {
        auto& r = *static_cast<Read*>(data);
        // Built from the length, as a binary value may contain zero bytes.
        std::string v(value, length);
        for (size_t i = 0; i < r.names.size(); i++)
            if (r.names[i] == attribute) {
                // Stored as finished JSON strings, so that the loop below only has to join them
                // with commas.
                r.values[i].push_back(JsonString(binary ? Base64(v) : v));
                break;
            }
        return 0;
    };
    int32_t rc = p.client.attributes(p.client.context, name.c_str(), list.data(), add, &read);
    if (rc) {
        std::fprintf(stderr, "vesdir-pick: %s: its attributes cannot be read (%d)\n",
                     ToUtf8(name).c_str(), (int)rc);
        return false;
    }
    out.clear();
    for (size_t i = 0; i < read.names.size(); i++) {
        if (i) out += ',';
        out += JsonString(read.names[i]) + ":[";
        for (size_t j = 0; j < read.values[i].size(); j++)
            out += (j ? "," : "") + read.values[i][j];
        out += ']';
    }
    return true;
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

// The plain name is the one format that needs no identity from the directory.
bool NeedsIdentity(OutputFormat f) {
    return f != OutputFormat::Name;
}

// For every format but Name, id must have been filled in. The name and typed name are converted
// with toUtf8, the other identity fields are written as they are. An empty attrs leaves the
// "attrs" key out.
std::string OutputLine(OutputFormat f, const std::string& name, const VesdirObjectIdentity* id,
                       const std::function<std::string(const std::string&)>& toUtf8,
                       const std::string& attrs) {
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
           ",\"uuid\":" + JsonString(id->id) + ",\"class\":" + JsonString(id->baseClass) +
           (attrs.empty() ? "" : ",\"attrs\":{" + attrs + "}") + "}";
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
    // A UTF-16 unit takes at most three bytes in UTF-8, and one more is for the terminator.
    std::string out(ansi.size() * 3 + 1, '\0');
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), (int)out.size(), nullptr,
                                nullptr);
    // The count n included the terminator, so m does too, and it is cut off here.
    out.resize(m > 0 ? m - 1 : 0);
    return out;
}

// A name that cannot be read is reported and skipped, and the others are still printed; false
// means at least one was left out.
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
        std::string attrs;
        if (!p.options->attrs.empty() && !AttributesJson(p, name, attrs)) {
            ok = false;
            continue;
        }
        std::fprintf(to, "%s\n", OutputLine(format, name, &id, ToUtf8, attrs).c_str());
    }
    std::fflush(to);
    return ok;
}
