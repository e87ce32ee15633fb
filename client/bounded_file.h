// Files the client and the picker read (configuration, LDIF, password, certificates, state):
// opened without waiting, so that a FIFO or a device never blocks; taken only when they are
// regular files; read up to a bound, so that a huge or endless file costs nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesc {

// An open descriptor of a regular file, or -1 with "<what> <path> <why>" in error. The type is
// checked on the descriptor itself, before anything is read. flags: more open flags (O_NOFOLLOW).
int OpenRegularFile(const std::string& path, const std::string& what, std::string& error,
                    int flags = 0);

// Up to limit bytes from an open descriptor; *whole says whether its end was reached.
bool ReadAtMost(int fd, size_t limit, std::string& out, bool* whole);

// A whole regular file of at most limit bytes; a larger one is refused with its bound.
bool ReadSmallFile(const std::string& path, const std::string& what, size_t limit, std::string& out,
                   std::string& error);

// A regular file read line by line, a chunk at a time; a line longer than the bound is refused
// with its number.
class FileLines {
  public:
    FileLines(int fd, size_t maxLine) : fd_(fd), maxLine_(maxLine) {}
    ~FileLines();
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

    // The next line without its LF (a CR before it stays); false at the end or with error set.
    // The view holds until the next call.
    bool Next(std::string_view& line, std::string& error);
    int LineNumber() const { return lineNo_; }

  private:
    int fd_;
    size_t maxLine_;
    std::string buffer_;
    size_t start_ = 0; // where the next line begins in buffer_
    bool atEnd_ = false;
    int lineNo_ = 0;
};

} // namespace vesc
