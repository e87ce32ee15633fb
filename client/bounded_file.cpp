/*
 * Opens files and reads them within a bound on memory. Opening yields a descriptor whose type has
 * been checked. Small files are then read whole in one call, long ones line by line through an
 * object that owns the descriptor and closes it. Reads share one helper that retries after a
 * signal. ReadAtMost gives no message on failure and leaves the reason in errno, which its caller
 * turns into text.
 */
#include "client/bounded_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesc {
namespace {

// Picks the largest unit that divides the size evenly, so the bound in a message is exact: 16384
// gives "16 kB", 1536 stays "1536 bytes".
std::string Size(size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " kB";
    return std::to_string(bytes) + " bytes";
}

ssize_t ReadSome(int fd, char* to, size_t n) {
    ssize_t got;
    do {
        got = read(fd, to, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

int OpenRegularFile(const std::string& path, const std::string& what, std::string& error,
                    int flags) {
    // O_NOCTTY keeps a terminal named by the path from becoming the process's controlling
    // terminal, and O_CLOEXEC keeps the descriptor out of programs the host starts.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags);
    if (fd < 0) {
        // Saved first, as building the message may change errno.
        int e = errno;
        if (e == ENOENT)
            error = what + " " + path + " does not exist";
        else if (e == EACCES)
            error = what + " " + path + " cannot be read: permission denied (on the file or a " +
                    "folder on its path)";
        else
            error = what + " " + path + " cannot be opened: " + strerror(e);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool folder = S_ISDIR(st.st_mode);
        close(fd);
        error =
            what + " " + path + (folder ? " is a folder, not a file" : " is not a regular file");
        return -1;
    }
    return fd;
}

// False means a read error, with errno set. A file longer than limit is a success with *whole
// false, and out then holds its first limit bytes.
bool ReadAtMost(int fd, size_t limit, std::string& out, bool* whole) {
    out.clear();
    *whole = false;
    char chunk[8192];
    out.reserve(std::min(limit, sizeof chunk * 8)); // a small secret is never copied on growing
    while (out.size() < limit) {
        ssize_t got = ReadSome(fd, chunk, std::min(sizeof chunk, limit - out.size()));
        if (got < 0) break;
        if (got == 0) {
            *whole = true;
            break;
        }
        out.append(chunk, static_cast<size_t>(got));
    }
    // The chunk may have held a password.
    explicit_bzero(chunk, sizeof chunk);
    if (*whole || out.size() < limit) return *whole;
    // Full to the bound: the end is reached only when nothing follows.
    char probe;
    ssize_t more = ReadSome(fd, &probe, 1);
    if (more < 0) return false;
    *whole = more == 0;
    return true;
}

bool ReadSmallFile(const std::string& path, const std::string& what, size_t limit, std::string& out,
                   std::string& error) {
    int fd = OpenRegularFile(path, what, error);
    if (fd < 0) return false;
    bool whole = false;
    bool ok = ReadAtMost(fd, limit, out, &whole);
    // close may overwrite errno, so the reason is taken before it.
    int e = errno;
    close(fd);
    if (!ok) {
        error = what + " " + path + " cannot be read: " + strerror(e);
        return false;
    }
    if (!whole) {
        out.clear();
        error = what + " " + path + " is larger than " + Size(limit);
        return false;
    }
    return true;
}

FileLines::~FileLines() {
    if (fd_ >= 0) close(fd_);
}

// At the end of the file false comes back with error untouched, so a caller must pass an empty
// error to tell the end from a failure. The buffer holds at most one unfinished line plus one
// chunk.
bool FileLines::Next(std::string_view& line, std::string& error) {
    for (size_t searched = start_;;) {
        size_t nl = buffer_.find('\n', searched);
        if (nl != std::string::npos && nl - start_ <= maxLine_) {
            line = std::string_view(buffer_).substr(start_, nl - start_);
            start_ = nl + 1;
            ++lineNo_;
            return true;
        }
        if (buffer_.size() - start_ > maxLine_) {
            error = "line " + std::to_string(lineNo_ + 1) + ": longer than " + Size(maxLine_);
            return false;
        }
        // A last line without LF is still returned; a file that ends in LF yields no extra empty
        // line.
        if (atEnd_) {
            if (start_ >= buffer_.size()) return false;
            line = std::string_view(buffer_).substr(start_);
            start_ = buffer_.size();
            ++lineNo_;
            return true;
        }
        // Keep only the unfinished line, then read more behind it.
        buffer_.erase(0, start_);
        start_ = 0;
        // The kept part is known to hold no LF, so the next search starts at the new bytes.
        searched = buffer_.size();
        size_t had = buffer_.size();
        buffer_.resize(had + 65536);
        ssize_t got = ReadSome(fd_, buffer_.data() + had, 65536);
        if (got < 0) {
            error = std::string("cannot be read: ") + strerror(errno);
            buffer_.resize(had);
            return false;
        }
        buffer_.resize(had + static_cast<size_t>(got));
        atEnd_ = got == 0;
    }
}

} // namespace vesc
