// The bind password and the client key: files only their owner may read.
#include "client/ldap/connection.h"

#include "client/bounded_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesc {
namespace {

// A password is a line; a larger file is not a password file.
constexpr size_t kSecretLimit = 4096;

// Reads the bind password; refuses a file others can read.
bool ReadSecret(const std::string& path, std::string& out, std::string& error) {
    int fd = OpenRegularFile(path, "password file", error);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || (st.st_mode & (S_IRWXG | S_IRWXO))) {
        close(fd);
        error = "password file " + path + " may be read by others; make it private (chmod 600)";
        return false;
    }
    bool whole = false;
    bool ok = ReadAtMost(fd, kSecretLimit, out, &whole);
    close(fd);
    if (!ok || !whole) {
        explicit_bzero(out.data(), out.size());
        out.clear();
        error = "password file " + path +
                (ok ? " is larger than 4 kB: it holds no password alone" : " cannot be read");
        return false;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    if (out.empty()) {
        error = "password file " + path + " is empty";
        return false;
    }
    return true;
}

// A client key is a secret like a password file.
bool CheckPrivateKey(const std::string& path, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "client key file " + path + " is not a regular file";
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        error = "client key file " + path + " may be read by others; make it private (chmod 600)";
        return false;
    }
    return true;
}

} // namespace

bool Connection::LoadSecrets(std::string& error) {
    if (!config_.bindDn.empty() && !ReadSecret(config_.passwordFile, secret_, error)) return false;
    if (!config_.tlsKey.empty() && !CheckPrivateKey(config_.tlsKey, error)) return false;
    return true;
}

} // namespace vesc
