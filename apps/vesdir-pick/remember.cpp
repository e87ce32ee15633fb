#include "apps/vesdir-pick/remember.h"

#include "client/bounded_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kStateLimit = 1024 * 1024; // bytes of the file read or written
constexpr size_t kStateLines = 64;          // directories remembered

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

// The state file's lines ("key<TAB>container", newest first), read to its bound: a longer file
// loses its oldest lines. A link in its place is not followed.
std::vector<std::string> ReadState(const std::string& path) {
    std::vector<std::string> lines;
    std::string error, text;
    int fd = vesc::OpenRegularFile(path, "state file", error, O_NOFOLLOW);
    if (fd < 0) return lines;
    bool whole = false;
    bool ok = vesc::ReadAtMost(fd, kStateLimit, text, &whole);
    close(fd);
    if (!ok) return lines;
    if (!whole) text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        if (text.find('\t', pos) < nl) lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

// The new line first, then the others' lines, to the bounds; written beside under a name
// nobody can foresee and renamed over the file, so that a reader always sees a whole file.
bool WriteState(const std::string& path, const std::string& first, const std::string& key) {
    std::string text = first + "\n";
    size_t kept = 1;
    for (const std::string& line : ReadState(path)) {
        if (line.compare(0, line.find('\t'), key) == 0) continue;
        if (kept == kStateLines || text.size() + line.size() + 1 > kStateLimit) break;
        text += line + "\n";
        ++kept;
    }
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        ok = n > 0 || (n < 0 && errno == EINTR);
        if (n > 0) done += static_cast<size_t>(n);
    }
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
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
    for (const std::string& line : ReadState(folder + "/last-containers")) {
        size_t tab = line.find('\t');
        if (line.compare(0, tab, key) == 0) return line.substr(tab + 1);
    }
    return "";
}

bool RememberContainer(const std::string& key, const std::string& container) {
    std::string folder = StateFolder();
    if (folder.empty() || !MakeFolders(folder)) return false;
    std::string path = folder + "/last-containers";
    // Read, merged and written under the lock, so that pickers ending together keep each
    // other's lines; the file itself is replaced, so the lock is a file of its own.
    int lock = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) return false;
    int rc;
    do {
        rc = flock(lock, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    bool ok = rc == 0 && WriteState(path, key + "\t" + OneField(container), key);
    close(lock);
    return ok;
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
