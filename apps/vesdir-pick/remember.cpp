#include "apps/vesdir-pick/remember.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

std::string Absolute(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? buf : path;
}

std::string StateFolder() {
    std::string base = Env("XDG_STATE_HOME");
    if (base.empty() || base[0] != '/') {
        std::string home = Env("HOME");
        if (home.empty()) return "";
        base = home + "/.local/state";
    }
    return base + "/vesdir32";
}

// Tabs and line ends would break the file's lines.
std::string OneField(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

bool MakeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

} // namespace

std::string DirectoryKey(const std::string& ldifOption, const std::string& uriOption,
                         const std::string& baseOption) {
    // An option names the directory whatever the environment says, as the client takes it.
    bool named = !ldifOption.empty() || !uriOption.empty();
    std::string ldif = named ? ldifOption : Env("VESDIR_LDIF");
    std::string uri = named ? uriOption : Env("VESDIR_URI");
    std::string base = !baseOption.empty() ? baseOption : Env("VESDIR_BASE");
    std::string config = Env("VESDIR_CONFIG");
    std::string key;
    if (!ldif.empty())
        key = "ldif " + Absolute(ldif);
    else if (!uri.empty())
        key = "ldap " + uri + " " + base;
    else if (!config.empty())
        key = "config " + Absolute(config);
    else
        key = "sample";
    return OneField(key);
}

std::string RecallContainer(const std::string& key) {
    std::string folder = StateFolder();
    if (folder.empty()) return "";
    std::ifstream in(folder + "/last-containers");
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos && line.compare(0, tab, key) == 0) return line.substr(tab + 1);
    }
    return "";
}

bool RememberContainer(const std::string& key, const std::string& container) {
    std::string folder = StateFolder();
    if (folder.empty() || !MakeFolders(folder)) return false;
    std::string path = folder + "/last-containers";
    std::vector<std::string> lines{key + "\t" + OneField(container)};
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos && line.compare(0, tab, key) != 0 && lines.size() < 64)
            lines.push_back(line);
    }
    in.close();
    // Written beside and renamed, so that a picker running at the same time reads a whole file.
    std::string temp = path + "." + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const std::string& l : lines)
            out << l << '\n';
        if (!out.flush()) {
            unlink(temp.c_str());
            return false;
        }
    }
    return rename(temp.c_str(), path.c_str()) == 0;
}

std::string ContainerOf(const std::string& fullName) {
    for (size_t i = 0; i < fullName.size(); ++i) {
        if (fullName[i] == '\\') {
            ++i;
            continue;
        }
        if (fullName[i] == '.') return fullName.substr(i + 1);
    }
    return "[Root]";
}
