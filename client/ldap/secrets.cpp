// The bind password and the client key: files only their owner may read.
#include "client/ldap/connection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesc {
namespace {

// Reads the bind password; refuses a file others can read.
bool ReadSecret(const std::string& path, std::string& out, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "password file " + path + ": " + strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "password file " + path + " is not a regular file";
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        close(fd);
        error = "password file " + path + " may be read by others; make it private (chmod 600)";
        return false;
    }
    char chunk[512];
    ssize_t n;
    out.clear();
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<size_t>(n));
    explicit_bzero(chunk, sizeof chunk);
    close(fd);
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
