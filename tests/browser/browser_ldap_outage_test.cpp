// The LDAP server stops in the middle of a large listing and comes back: one error box naming
// the entry point and the transport failure, the objects read before it stay, and the same
// container lists fully once the server is back. A private server, so that stopping it
// disturbs no other test.
#include "browser_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace browser_test;

namespace {

const int kUsers = 3000;

std::string Script() {
    return std::string(BROWSER_TEST_SOURCE_DIR) + "/scripts/slapd.sh";
}
// One server per test, as ctest runs the tests of this program side by side: ports p and
// p + 2 for the first, p + 1 and p + 3 for the second.
std::string Dir(int server) {
    return BinaryDir() + "/tests/browser/outage-slapd" + std::to_string(server);
}

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null").c_str());
}

struct Outage {
    int seen = 0;
    int stopAt = 0;
    bool stopped = false;
    int server = 0;
    bool freeze = false; // SIGSTOP: the connections stay open and nothing answers
} g_outage;

std::string Signal(const char* signal, int server) {
    return "kill -" + std::string(signal) + " $(cat " + Dir(server) + "/slapd.pid)";
}

intptr_t StopServerMidway(const char*, int32_t) {
    if (++g_outage.seen == g_outage.stopAt && !g_outage.stopped)
        g_outage.stopped =
            Shell(g_outage.freeze ? Signal("STOP", g_outage.server)
                                  : Script() + " pause " + Dir(g_outage.server)) == 0;
    return 0;
}

class BrowserLdapOutage : public ::testing::Test {
  protected:
    void Start(int server) {
        // Two private servers started side by side do not both come up: one test at a time.
        lock_ = open((BinaryDir() + "/tests/browser/outage.lock").c_str(), O_CREAT | O_RDWR, 0600);
        if (lock_ >= 0) flock(lock_, LOCK_EX);
        server_ = server;
        port_ = BROWSER_OUTAGE_PORT + server;
        started = Shell("VES_SLAPD_USERS=" + std::to_string(kUsers) + " " + Script() + " data " +
                        Dir(server)) == 0 &&
                  Shell(Script() + " start " + Dir(server) + " " + std::to_string(port_)) == 0;
    }
    void TearDown() override {
        if (port_) {
            Shell(Signal("CONT", server_));
            Shell(Script() + " stop " + Dir(server_));
        }
        if (lock_ >= 0) close(lock_);
    }
    std::string Resume() { return Script() + " resume " + Dir(server_); }
    bool started = false;
    int server_ = 0, port_ = 0, lock_ = -1;
};

} // namespace

// Stopped in the middle of a listing, over ldap:// and over ldaps:// (where closing the dead
// connection writes to it: the host must not die of SIGPIPE), then back.
TEST_F(BrowserLdapOutage, ServerStoppedMidListingThenBack) {
    Start(0);
    ASSERT_TRUE(started) << "private slapd did not start";
    LoadLibraryOnce("");
    ASSERT_EQ(LibCompletedNDSInit(), 1);
    setenv("VESDIR_BASE", "dc=vesdir,dc=test", 1);
    setenv("VESDIR_CONTEXT", "[Root]", 1);
    setenv("VESDIR_PAGESIZE", "200", 1);
    setenv("VESDIR_TLS_VERIFY", "no", 1);
    for (std::string uri : {"ldap://127.0.0.1:" + std::to_string(port_) + "/",
                            "ldaps://127.0.0.1:" + std::to_string(port_ + 2) + "/"}) {
        SCOPED_TRACE(uri);
        setenv("VESDIR_URI", uri.c_str(), 1);
        Host h;
        h.Start(0, nullptr, (void*)&StopServerMidway);
        h.Activate(0);
        int big = h.LineOf("Big");
        ASSERT_GE(big, 0);
        int base = h.LineCount();

        g_outage = {0, kUsers / 3, false, server_};
        h.Activate(big);
        ASSERT_TRUE(g_outage.stopped);
        ASSERT_EQ(Seen().boxes.size(), 1u);
        const std::string& text = Seen().boxes[0].text;
        EXPECT_EQ(text.substr(0, 4), "NWDS") << text;
        EXPECT_NE(text.find(" error -625 "), std::string::npos) << text;
        int kept = h.LineCount() - base;
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, kUsers);
        EXPECT_EQ(h.LineAt(big + 1).level, 2);

        ASSERT_EQ(Shell(Resume()), 0);
        h.Activate(big); // close what was kept
        EXPECT_EQ(h.LineCount(), base);
        h.Activate(big);
        EXPECT_EQ(h.LineCount() - base, kUsers);
        EXPECT_EQ(Seen().boxes.size(), 1u);
        EXPECT_EQ(h.LineAt(big + 1).name, "user00001.Big");
    }
    unsetenv("VESDIR_TLS_VERIFY");
}

// Frozen over ldaps:// (SIGSTOP): the next page waits for the timeout, and so does the new
// connection's TLS handshake when the container is opened again while the server is frozen.
TEST_F(BrowserLdapOutage, FrozenServerOverLdapsEndsEachWaitAtTheTimeout) {
    Start(1);
    ASSERT_TRUE(started) << "private slapd did not start";
    LoadLibraryOnce("");
    ASSERT_EQ(LibCompletedNDSInit(), 1);
    setenv("VESDIR_URI", ("ldaps://127.0.0.1:" + std::to_string(port_ + 2) + "/").c_str(), 1);
    setenv("VESDIR_TLS_VERIFY", "no", 1);
    setenv("VESDIR_BASE", "dc=vesdir,dc=test", 1);
    setenv("VESDIR_CONTEXT", "[Root]", 1);
    setenv("VESDIR_PAGESIZE", "200", 1);
    setenv("VESDIR_TIMEOUT", "2", 1);

    Host h;
    h.Start(0, nullptr, (void*)&StopServerMidway);
    h.Activate(0);
    int big = h.LineOf("Big");
    ASSERT_GE(big, 0);
    int base = h.LineCount();

    g_outage = {0, kUsers / 3, false, server_, true};
    h.Activate(big);
    ASSERT_TRUE(g_outage.stopped);
    ASSERT_EQ(Seen().boxes.size(), 1u);
    EXPECT_NE(Seen().boxes[0].text.find(" error -625 "), std::string::npos);
    h.Activate(big);
    EXPECT_EQ(h.LineCount(), base);

    // The boxes come when each wait has ended; a handshake without an end never shows one.
    h.Activate(big);
    ASSERT_EQ(Seen().boxes.size(), 2u);
    EXPECT_NE(Seen().boxes[1].text.find(" error -625 "), std::string::npos);
    EXPECT_EQ(h.LineCount(), base);

    ASSERT_EQ(Shell(Signal("CONT", server_)), 0);
    h.Activate(big);
    EXPECT_EQ(h.LineCount() - base, kUsers);
    unsetenv("VESDIR_TLS_VERIFY");
    unsetenv("VESDIR_TIMEOUT");
}
