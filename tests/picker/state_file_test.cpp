// The picker's remembered containers: pickers that end at the same moment each keep their line,
// links planted beside or in place of the file are never written through, and a huge file costs
// a bounded read.
#include "apps/vesdir-pick/remember.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class StateFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/ves-state-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
        setenv("XDG_STATE_HOME", dir_.c_str(), 1);
        folder_ = dir_ + "/vesdir32";
        path_ = folder_ + "/last-containers";
        ASSERT_EQ(0, mkdir(folder_.c_str(), 0700));
    }
    void TearDown() override {
        unsetenv("XDG_STATE_HOME");
        ASSERT_EQ(0, system(("rm -rf " + dir_).c_str()));
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir_, folder_, path_;
};

TEST_F(StateFile, TwentyPickersEndingTogetherEachKeepTheirContainer) {
    for (int round = 0; round < 3; ++round) {
        int gate[2];
        ASSERT_EQ(0, pipe(gate));
        std::vector<pid_t> pickers;
        for (int i = 0; i < 20; ++i) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(gate[1]);
                char c;
                if (read(gate[0], &c, 1) != 0) _exit(3); // all go when the gate closes
                bool ok =
                    RememberContainer("ldif /r" + std::to_string(round) + "/" + std::to_string(i),
                                      "C" + std::to_string(i) + ".Acme");
                _exit(ok ? 0 : 1);
            }
            pickers.push_back(pid);
        }
        close(gate[0]);
        close(gate[1]);
        for (pid_t pid : pickers) {
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (int r = 0; r <= round; ++r)
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ("C" + std::to_string(i) + ".Acme",
                          RecallContainer("ldif /r" + std::to_string(r) + "/" + std::to_string(i)))
                    << "round " << r << ", picker " << i;
    }
}

TEST_F(StateFile, APlantedLinkIsNeverWrittenThrough) {
    std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "precious\n";
    struct Case {
        std::string link; // a link to the victim, planted here
        bool remembered;  // the container is remembered all the same
    };
    const Case cases[] = {
        {path_ + "." + std::to_string(getpid()), true}, // the name a writer once chose
        {path_, true},                                  // replaced by a file, not followed
        {path_ + ".lock", false},                       // no lock taken through it
    };
    for (const Case& c : cases) {
        unlink(c.link.c_str()); // the lock file an earlier row made
        ASSERT_EQ(0, symlink(victim.c_str(), c.link.c_str())) << c.link;
        EXPECT_EQ(c.remembered, RememberContainer("ldif /x", "Sales.Acme")) << c.link;
        EXPECT_EQ("precious\n", Read(victim)) << c.link;
        EXPECT_EQ(c.remembered ? "Sales.Acme" : "", RecallContainer("ldif /x")) << c.link;
        unlink(c.link.c_str());
        unlink(path_.c_str());
    }
    // A link in the file's place is not read either.
    std::ofstream(victim) << "ldif /x\tSecret.Acme\n";
    ASSERT_EQ(0, symlink(victim.c_str(), path_.c_str()));
    EXPECT_EQ("", RecallContainer("ldif /x"));
}

TEST_F(StateFile, AHugeFileIsReadToItsBoundAndItsOldestLinesDropped) {
    {
        // Newest first: 100 lines of 20 kB, 2 MB in all.
        std::ofstream out(path_);
        for (int i = 0; i < 100; ++i)
            out << "ldif /" << i << "\t" << std::string(20000, 'a' + i % 26) << "\n";
    }
    EXPECT_EQ(std::string(20000, 'a' + 10), RecallContainer("ldif /10"));
    EXPECT_EQ("", RecallContainer("ldif /80")) << "a line past 1 MB was read";
    ASSERT_TRUE(RememberContainer("ldif /new", "Sales.Acme"));
    std::string text = Read(path_);
    EXPECT_LE(text.size(), 1024u * 1024u);
    EXPECT_EQ(0u, text.rfind("ldif /new\tSales.Acme\nldif /0\t", 0));
    EXPECT_EQ(std::string(20000, 'a' + 10), RecallContainer("ldif /10"));

    // A sparse gigabyte of nothing: read to the bound, then replaced by the one line.
    unlink(path_.c_str());
    std::ofstream(path_).close();
    ASSERT_EQ(0, truncate(path_.c_str(), 1L << 30));
    EXPECT_EQ("", RecallContainer("ldif /x"));
    ASSERT_TRUE(RememberContainer("ldif /x", "Sales.Acme"));
    EXPECT_EQ("ldif /x\tSales.Acme\n", Read(path_));
}

} // namespace
