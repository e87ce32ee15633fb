/*
 * Builds the client's configuration in layers: a file, then environment variables, then the host's
 * own settings. All three go through the same key handler, so a later layer overrides an earlier
 * one and the same value checks hold everywhere. When the layers are in, combinations of settings
 * are checked and the named files are opened once to prove them readable. The work is done on a
 * local copy, and the caller's Config is replaced only when everything has passed. The data
 * directory and the code page can also be asked for on their own, without loading a configuration.
 */
#include "client/config.h"
#include "client/host_settings.h"

#include "client/bounded_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef VESC_INSTALL_DATADIR
#define VESC_INSTALL_DATADIR ""
#endif
#ifndef VESC_DATADIR_FROM_LIBDIR
#define VESC_DATADIR_FROM_LIBDIR "../share/vesdir32"
#endif

namespace vesc {
namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string Trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A path in a file counts from that file's folder: "data.ldif" in /etc/v/vesdir.conf becomes
// /etc/v/data.ldif. An empty path stays empty, so that a setting can be cleared. With no folder
// the path is left relative to the working directory.
std::string Resolve(const std::string& folder, const std::string& path) {
    if (path.empty() || path[0] == '/' || folder.empty()) return path;
    return folder + "/" + path;
}

// Only these lower-case words are known: "Yes" is refused, and out keeps its value.
bool ParseBool(const std::string& v, bool& out) {
    if (v == "1" || v == "yes" || v == "true" || v == "on") {
        out = true;
        return true;
    }
    if (v == "0" || v == "no" || v == "false" || v == "off") {
        out = false;
        return true;
    }
    return false;
}

bool ParseInt(const std::string& v, int lo, int hi, int& out) {
    if (v.empty()) return false;
    char* end = nullptr;
    long n = strtol(v.c_str(), &end, 10);
    // Text after the digits is refused, as in "30s", and so is text with no digits at all. On
    // failure out is left as it was.
    if (*end != 0 || n < lo || n > hi) return false;
    out = static_cast<int>(n);
    return true;
}

// "objectClass: Class Name" pairs, separated by ';' in the variable.
bool AddClassRules(Config& c, const std::string& rules, std::string& error) {
    size_t start = 0;
    // start may equal the size once, for an empty last item; end + 1 then passes it and ends the
    // loop.
    while (start <= rules.size()) {
        size_t end = rules.find(';', start);
        if (end == std::string::npos) end = rules.size();
        std::string item = Trim(rules.substr(start, end - start));
        start = end + 1;
        // Lets a list end in ';' or hold blank items.
        if (item.empty()) continue;
        size_t colon = item.find(':');
        // '=' serves as separator only when the item has no ':'.
        if (colon == std::string::npos) colon = item.find('=');
        std::string ldap = colon == std::string::npos ? "" : Trim(item.substr(0, colon));
        std::string name = colon == std::string::npos ? "" : Trim(item.substr(colon + 1));
        bool ok = !ldap.empty() && !name.empty() && name.size() <= 64;
        for (char ch : ldap)
            ok = ok && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                        (ch >= '0' && ch <= '9') || ch == '-');
        if (!ok) {
            error = "class mapping '" + item + "': expected objectClass: Class Name";
            return false;
        }
        // Each rule goes to the front, so the later of two items wins. Items before a refused one
        // are already in c, which matters to a caller that keeps c after an error.
        c.classes.Prefer(ldap, name);
    }
    return true;
}

// One setting by its key; the same keys serve the file and (upper case, VESDIR_ prefix) the
// environment.
bool Apply(Config& c, const std::string& key, const std::string& value, const std::string& folder,
           std::string& error) {
    // Messages have the form "key: reason"; LoadConfig relies on that ": " when it replaces the
    // key with the variable's name.
    auto bad = [&](const std::string& what) {
        error = key + ": " + what;
        return false;
    };
    if (key == "ldif") {
        c.ldifPath = Resolve(folder, value);
        // Naming one kind of directory drops the other, so the last layer to name one decides. An
        // empty value clears only its own setting.
        if (!value.empty()) c.uri.clear();
    } else if (key == "uri") {
        if (!value.empty() && value.rfind("ldap://", 0) != 0 && value.rfind("ldaps://", 0) != 0 &&
            value.rfind("ldapi://", 0) != 0)
            return bad("expected an ldap://, ldaps:// or ldapi:// address, got '" + value + "'");
        c.uri = value;
        if (!value.empty()) c.ldifPath.clear();
    } else if (key == "base") {
        c.base = value;
    } else if (key == "binddn") {
        c.bindDn = value;
    } else if (key == "password_file") {
        c.passwordFile = Resolve(folder, value);
    } else if (key == "sasl_mech") {
        std::string mech;
        // Kept in capitals, as LoadConfig compares it with "EXTERNAL": "external" in a file works
        // too.
        for (char ch : value)
            mech.push_back(static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch));
        bool ok = mech.size() <= 20;
        for (char ch : mech)
            ok = ok &&
                 ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_');
        if (!ok)
            return bad("expected a SASL mechanism such as GSSAPI or EXTERNAL, got '" + value + "'");
        c.saslMech = mech;
    } else if (key == "tls_cert") {
        c.tlsCert = Resolve(folder, value);
    } else if (key == "tls_key") {
        c.tlsKey = Resolve(folder, value);
    } else if (key == "starttls") {
        if (!ParseBool(value, c.startTls)) return bad("expected yes or no, got '" + value + "'");
    } else if (key == "tls_verify") {
        if (!ParseBool(value, c.tlsVerify)) return bad("expected yes or no, got '" + value + "'");
    } else if (key == "cacert") {
        c.caCert = Resolve(folder, value);
    } else if (key == "tree") {
        if (value.empty() || value.size() > 32) return bad("a tree name of 1 to 32 characters");
        c.treeName = value;
    } else if (key == "context") {
        if (value.size() > 256) return bad("longer than 256 characters");
        // An empty context means the root of the tree, not an unset value.
        c.nameContext = value.empty() ? "[Root]" : value;
    } else if (key == "timeout") {
        if (!ParseInt(value, 1, 3600, c.timeoutSeconds))
            return bad("expected seconds from 1 to 3600, got '" + value + "'");
    } else if (key == "pagesize") {
        if (!ParseInt(value, 0, 100000, c.pageSize))
            return bad("expected 0 (no paging) to 100000, got '" + value + "'");
    } else if (key == "codepage") {
        if (!ParseInt(value, 1, 65001, c.codePage))
            return bad("expected a code page number, got '" + value + "'");
    } else if (key == "referrals") {
        if (value == "follow")
            c.referrals = Referrals::kFollow;
        else if (value == "report")
            c.referrals = Referrals::kReport;
        else if (value == "ignore")
            c.referrals = Referrals::kIgnore;
        else
            return bad("expected follow, report or ignore, got '" + value + "'");
    } else if (key == "class") {
        std::string e;
        if (!AddClassRules(c, value, e)) return bad(e);
    } else if (key == "password") {
        return bad("passwords are read from a file only: use password_file");
    } else {
        error = "unknown setting '" + key + "'";
        return false;
    }
    return true;
}

// Far more than any configuration needs; a longer "file" is something else.
constexpr size_t kConfigLimit = 16 * 1024;

// A '#' at the start of a line or after a blank begins a comment that runs to the line's end.
std::string WithoutComment(const std::string& line) {
    // A '#' inside a word stays: "a#1 # main" is cut to "a#1 ". There is no quoting, so a value
    // cannot hold a blank followed by '#'.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

bool LoadFile(Config& c, const std::string& path, std::string& error) {
    std::string text;
    if (!ReadSmallFile(path, "configuration file", kConfigLimit, text, error)) return false;
    // A byte-order mark, as some editors write UTF-8 files.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::string folder = FolderOf(path);
    int lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string t = Trim(WithoutComment(text.substr(pos, nl - pos)));
        pos = nl + 1;
        // Counted before blank lines are skipped, so that messages name the line an editor shows.
        ++lineNo;
        if (t.empty()) continue;
        // The first '=' splits, so a value may hold more of them: "base = dc=example,dc=com" gives
        // the key base and the value dc=example,dc=com.
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            error = path + ":" + std::to_string(lineNo) + ": expected key = value";
            return false;
        }
        std::string key = Trim(t.substr(0, eq));
        std::string value = Trim(t.substr(eq + 1));
        std::string e;
        if (!Apply(c, key, value, folder, e)) {
            error = path + ":" + std::to_string(lineNo) + ": " + e;
            return false;
        }
    }
    return true;
}

// The file is there, a regular file and readable: said now, not at the first use.
bool CheckReadable(const std::string& path, const std::string& what, std::string& error) {
    int fd = OpenRegularFile(path, what, error);
    if (fd < 0) return false;
    // The descriptor is not kept: whoever uses the file opens it again and must still handle a
    // failure.
    close(fd);
    return true;
}

// Takes an empty variable as unset. LoadConfig uses it to find the sources, but calls getenv for
// the single settings, where an empty value clears what the file set.
const char* Env(const char* name) {
    const char* v = getenv(name);
    return v && *v ? v : nullptr;
}

std::string ModuleFolder() {
    Dl_info info;
    // Asks the loader which module holds this code, by the address of one of its functions, so the
    // folder is the library's and not the host program's.
    if (dladdr(reinterpret_cast<void*>(&DataDirectory), &info) && info.dli_fname)
        return FolderOf(info.dli_fname);
    return "";
}

} // namespace

// No folder is passed, so relative paths stay relative to the working directory.
bool ApplySetting(Config& c, const std::string& key, const std::string& value, std::string& error) {
    return Apply(c, key, Trim(value), "", error);
}

// Tells whether two configurations reach the same directory in the same way. The password file
// counts by its path, not its content. Tree name, context and code page are not included, so
// configurations that differ only there have the same fingerprint.
std::string Config::Fingerprint() const {
    return ldifPath + "\n" + uri + "\n" + base + "\n" + bindDn + "\n" + passwordFile + "\n" +
           saslMech + "\n" + (startTls ? "1" : "0") + (tlsVerify ? "1" : "0") + caCert + "\n" +
           tlsCert + "\n" + tlsKey + "\n" + std::to_string(timeoutSeconds) + "/" +
           std::to_string(pageSize) + "/" + std::to_string(static_cast<int>(referrals)) + "\n" +
           classes.Fingerprint();
}

std::string DataDirectory() {
    // Relative to the module first, so that a copy unpacked or installed elsewhere than its
    // configured prefix finds its own sample (and never the one of the tree it was built from).
    std::vector<std::string> candidates;
    std::string mod = ModuleFolder();
    if (!mod.empty()) {
        candidates.push_back(mod + "/../share/vesdir32"); // the build tree
        // Joined to "/" at compile time, so the macro must be a string literal. With the library
        // in /opt/v/lib its default gives /opt/v/lib/../share/vesdir32.
        candidates.push_back(mod + "/" VESC_DATADIR_FROM_LIBDIR);
    }
    if (*VESC_INSTALL_DATADIR) candidates.push_back(VESC_INSTALL_DATADIR);
    for (const auto& d : candidates)
        if (Exists(d + "/vesdir.conf")) return d;
    return "";
}

// The host's value wins over the variable, and 1252 stands when neither is valid. The
// configuration file is not read here, so a codepage set there does not show in this result.
int ConfiguredCodePage() {
    int cp = 1252;
    if (const char* v = Env("VESDIR_CODEPAGE")) {
        if (!ParseInt(v, 1, 65001, cp)) cp = 1252;
    }
    for (const auto& [key, value] : HostSettings())
        if (key == "codepage") ParseInt(value, 1, 65001, cp);
    return cp;
}

bool LoadConfig(Config& out, std::string& error) {
    // Filled in place of out, so that a failure at any step leaves the caller's configuration as
    // it was.
    Config c;
    const std::vector<std::pair<std::string, std::string>> host = HostSettings();
    // A host that names the directory decides it, whatever the environment names.
    bool hostNamesDirectory = false;
    for (const auto& [key, value] : host)
        hostNamesDirectory =
            hostNamesDirectory || ((key == "ldif" || key == "uri") && !value.empty());
    const char* file = Env("VESDIR_CONFIG");
    if (file) {
        if (!LoadFile(c, file, error)) return false;
    } else if (!Env("VESDIR_LDIF") && !Env("VESDIR_URI") && !hostNamesDirectory) {
        std::string dir = DataDirectory();
        if (dir.empty()) {
            error = "no configuration: set VESDIR_CONFIG, VESDIR_LDIF or VESDIR_URI (the sample "
                    "directory was not found)";
            return false;
        }
        if (!LoadFile(c, dir + "/vesdir.conf", error)) return false;
    }
    // Without this the uri would silently win, as it comes after ldif in the list below. When the
    // host names the directory the clash does not matter, since its choice is applied last.
    if (Env("VESDIR_LDIF") && Env("VESDIR_URI") && !hostNamesDirectory) {
        error = "VESDIR_LDIF and VESDIR_URI are both set: choose one directory";
        return false;
    }
    // A new key in Apply must be added here too, or its variable is reported as unknown and
    // ignored.
    static const char* keys[] = {"ldif",      "uri",       "base",       "binddn",  "password_file",
                                 "sasl_mech", "starttls",  "tls_verify", "cacert",  "tls_cert",
                                 "tls_key",   "tree",      "context",    "timeout", "pagesize",
                                 "codepage",  "referrals", "class"};
    for (const char* key : keys) {
        std::string var = "VESDIR_";
        for (const char* k = key; *k; ++k)
            var.push_back(static_cast<char>(*k >= 'a' && *k <= 'z' ? *k - 32 : *k));
        if (var == "VESDIR_CLASS") var = "VESDIR_CLASSMAP";
        // getenv rather than Env: VESDIR_BINDDN set to nothing removes a bind name that came from
        // the file.
        const char* v = getenv(var.c_str());
        if (!v) continue;
        std::string e;
        if (!Apply(c, key, Trim(v), "", e)) {
            // Drops the key up to the first ": ", so "timeout: expected seconds" becomes
            // "VESDIR_TIMEOUT: expected seconds".
            error = var + ": " + e.substr(e.find(": ") + 2);
            return false;
        }
    }
    // A mistyped variable would otherwise go unnoticed.
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "VESDIR_", 7) != 0) continue;
        // An entry has the form NAME=value; the name ends before the '='.
        std::string name(*e, strcspn(*e, "="));
        bool known =
            name == "VESDIR_CONFIG" || name == "VESDIR_CLASSMAP" || name == "VESDIR_PASSWORD";
        // VESDIR_PASSWORD counts as known above because it gets an error of its own further down,
        // not a mere warning.
        for (const char* key : keys) {
            std::string var = "VESDIR_";
            for (const char* k = key; *k; ++k)
                var.push_back(static_cast<char>(*k >= 'a' && *k <= 'z' ? *k - 32 : *k));
            known = known || var == name;
        }
        if (!known) fprintf(stderr, "vesdir client: %s is not a setting; ignored\n", name.c_str());
    }
    // Applied last, so the host overrides both the file and the variables.
    for (const auto& [key, value] : host) {
        if (!Apply(c, key, Trim(value), "", error)) {
            error = "the host's setting " + error;
            return false;
        }
    }
    // Its mere presence is refused, even when it is empty.
    if (getenv("VESDIR_PASSWORD")) {
        error = "VESDIR_PASSWORD is not read: put the password in a file named by "
                "VESDIR_PASSWORD_FILE";
        return false;
    }
    // From here on the checks look at the merged result, so a clash is found even when its two
    // halves come from different layers.
    if (c.ldifPath.empty() && c.uri.empty()) {
        error = "no directory: set an LDIF file (ldif, VESDIR_LDIF) or an LDAP address (uri, "
                "VESDIR_URI)";
        return false;
    }
    if (!c.ldifPath.empty() && !CheckReadable(c.ldifPath, "LDIF file", error)) return false;
    bool tls = c.startTls || c.uri.rfind("ldaps://", 0) == 0;
    if (!c.saslMech.empty() && (!c.bindDn.empty() || !c.passwordFile.empty())) {
        // Which of two binds was meant cannot be guessed; the password would go unused.
        error = "sasl_mech " + c.saslMech +
                " binds without a password: binddn and password_file are for a simple bind, "
                "remove them";
        return false;
    }
    // EXTERNAL takes the identity from the connection itself: the local user on a socket, or the
    // client certificate under TLS. With neither there is no identity to bind with.
    if (c.saslMech == "EXTERNAL" && c.uri.rfind("ldapi://", 0) != 0 &&
        !(tls && !c.tlsCert.empty())) {
        error = "sasl_mech EXTERNAL needs an ldapi:// address, or a client certificate "
                "(tls_cert, tls_key) over ldaps:// or StartTLS";
        return false;
    }
    if (c.tlsCert.empty() != c.tlsKey.empty()) {
        error = "a client certificate needs both tls_cert and tls_key";
        return false;
    }
    if (!c.tlsCert.empty() && !tls) {
        error = "a client certificate is sent over TLS only: use ldaps:// or starttls = yes";
        return false;
    }
    // The address of the field picks its label, so that the message says which of the two files
    // failed.
    for (const std::string* f : {&c.tlsCert, &c.tlsKey}) {
        if (!f->empty() &&
            !CheckReadable(*f, f == &c.tlsCert ? "client certificate file" : "client key file",
                           error))
            return false;
    }
    // Together with the next check this leaves two forms when no SASL mechanism is set: a bind
    // name with its password file, or neither of them.
    if (!c.bindDn.empty() && c.passwordFile.empty()) {
        error = "a bind name needs a password file (password_file, VESDIR_PASSWORD_FILE)";
        return false;
    }
    if (c.bindDn.empty() && !c.passwordFile.empty()) {
        error = "a password file is set without a bind name (binddn, VESDIR_BINDDN)";
        return false;
    }
    if (c.startTls && c.uri.rfind("ldaps://", 0) == 0) {
        error = "starttls is meant for ldap:// addresses; ldaps:// is encrypted already";
        return false;
    }
    if (!c.caCert.empty() && !CheckReadable(c.caCert, "CA certificate file", error)) return false;
    out = std::move(c);
    return true;
}

} // namespace vesc
