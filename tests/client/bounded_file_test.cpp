// Reading a named file: whatever it turns out to be (a FIFO, a device, a folder, a huge sparse
// file, a file behind a closed folder), the read ends at once with words that say what it is.
#include "client/bounded_file.h"
#include "tests/client/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesc;

namespace {

using BoundedFile = vestest::TempFolderTest;

// Nothing ever writes to the FIFO, so a reader that simply opened it and waited would hang this
// test instead of failing it.
TEST_F(BoundedFile, WhatIsNoFileIsRefusedAtOnceWithWhatItIs) {
    std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string sparse = dir_ + "/sparse";
    // Extending an empty file gives it a length of 1 GiB without writing its contents, so the size
    // bound is tested cheaply.
    ASSERT_EQ(0, truncate(Write("sparse", "").c_str(), 1L << 30));
    std::string small = Write("small", "key = value\n");
    struct Case {
        std::string path;
        const char* message; // empty: read
    };
    // Each message is only the tail: the expected error is the caller's label, the path and then
    // this text.
    const Case cases[] = {
        {fifo, " is not a regular file"},   {"/dev/zero", " is not a regular file"},
        {dir_, " is a folder, not a file"}, {dir_ + "/none", " does not exist"},
        {sparse, " is larger than 16 kB"},  {small, ""},
    };
    for (const Case& c : cases) {
        std::string text, error;
        bool ok = ReadSmallFile(c.path, "configuration file", 16 * 1024, text, error);
        EXPECT_EQ(!*c.message, ok) << c.path << ": " << error;
        if (*c.message)
            EXPECT_EQ("configuration file " + c.path + c.message, error);
        else
            EXPECT_EQ("key = value\n", text);
    }
    // Exactly at the bound is still whole.
    std::string text, error;
    std::string full = Write("full", std::string(4096, 'x'));
    EXPECT_TRUE(ReadSmallFile(full, "password file", 4096, text, error)) << error;
    EXPECT_EQ(4096u, text.size());
    // One byte over the bound must fail outright, not return the first 4096 bytes.
    EXPECT_FALSE(
        ReadSmallFile(Write("over", std::string(4097, 'x')), "password file", 4096, text, error));
}

TEST_F(BoundedFile, AFileBehindAClosedFolderIsSaidToBeUnreadableNotMissing) {
    std::string closed = dir_ + "/closed";
    // The folder starts out open so that the file can be written into it; mode 0 afterwards takes
    // away the search permission needed to reach the file.
    ASSERT_EQ(0, mkdir(closed.c_str(), 0700));
    std::string path = Write("closed/a.ldif", "dn: o=a\n");
    ASSERT_EQ(0, chmod(closed.c_str(), 0));
    // The superuser passes every folder: the look is taken as another user.
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status (3 user not changed, 4 pipe write failed, 5 file
    // opened after all) and leaves by _exit, so the test runner's exit handlers don't run twice.
    if (child == 0) {
        close(fds[0]);
        // The group goes first, because after setuid the process may no longer change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::string error;
        int fd = OpenRegularFile(path, "LDIF file", error);
        if (write(fds[1], error.data(), error.size()) < 0) _exit(4);
        _exit(fd < 0 ? 0 : 5);
    }
    // While the parent holds its own write end, read never reports end of file and the loop below
    // would not finish.
    close(fds[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("LDIF file " + path +
                  " cannot be read: permission denied (on the file or a folder on its path)",
              said);
}

TEST_F(BoundedFile, LinesComeWholeAcrossChunksAndALineOverTheBoundIsRefusedByNumber) {
    // Lines that straddle the reader's chunks, and a last line without its end.
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += "line " + std::to_string(i) + (i % 7 ? "\n" : "\r\n");
    text += "last";
    std::string path = Write("lines", text);
    std::string error;
    FileLines lines(OpenRegularFile(path, "LDIF file", error), 64);
    std::string_view line;
    int n = 0;
    for (; lines.Next(line, error); ++n) {
        std::string want = n < 30000 ? "line " + std::to_string(n) + (n % 7 ? "" : "\r") : "last";
        ASSERT_EQ(want, line);
    }
    // Next returns false at the end of the file and on failure alike; the empty error tells them
    // apart.
    EXPECT_EQ("", error);
    EXPECT_EQ(30001, n);

    std::string longLine = Write("long", "a\nb\n" + std::string(200000, 'x') + "\nc\n");
    FileLines refused(OpenRegularFile(longLine, "LDIF file", error), 100000);
    ASSERT_TRUE(refused.Next(line, error));
    ASSERT_TRUE(refused.Next(line, error));
    EXPECT_FALSE(refused.Next(line, error));
    EXPECT_EQ("line 3: longer than 100000 bytes", error);
}

} // namespace
