// The LDAP server stops in the middle of a large listing and comes back: one error box naming
// the entry point and the transport failure, the objects read before it stay, and the same
// container lists fully once the server is back. A private server, so that stopping it
// disturbs no other test.
#include "browser_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace browser_test;

namespace {

const int kUsers = 3000;

std::string Script() {
    return std::string(BROWSER_TEST_SOURCE_DIR) + "/scripts/slapd.sh";
}
std::string Dir() {
    return BinaryDir() + "/tests/browser/outage-slapd";
}

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null").c_str());
}

struct Outage {
    int seen = 0;
    int stopAt = 0;
    bool stopped = false;
} g_outage;

intptr_t StopServerMidway(const char*, int32_t) {
    if (++g_outage.seen == g_outage.stopAt && !g_outage.stopped)
        g_outage.stopped = Shell(Script() + " pause " + Dir()) == 0;
    return 0;
}

class BrowserLdapOutage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        started =
            Shell("VES_SLAPD_USERS=" + std::to_string(kUsers) + " " + Script() + " data " +
                  Dir()) == 0 &&
            Shell(Script() + " start " + Dir() + " " + std::to_string(BROWSER_OUTAGE_PORT)) == 0;
    }
    static void TearDownTestSuite() { Shell(Script() + " stop " + Dir()); }
    static inline bool started = false;
};

} // namespace

TEST_F(BrowserLdapOutage, ServerStoppedMidListingThenBack) {
    ASSERT_TRUE(started) << "private slapd did not start";
    LoadLibraryOnce("");
    ASSERT_EQ(LibCompletedNDSInit(), 1);
    setenv("VESDIR_URI", ("ldap://127.0.0.1:" + std::to_string(BROWSER_OUTAGE_PORT) + "/").c_str(),
           1);
    setenv("VESDIR_BASE", "dc=vesdir,dc=test", 1);
    setenv("VESDIR_CONTEXT", "[Root]", 1);
    setenv("VESDIR_PAGESIZE", "200", 1);

    Host h;
    h.Start(0, nullptr, (void*)&StopServerMidway);
    h.Activate(0);
    int big = h.LineOf("Big");
    ASSERT_GE(big, 0);
    int base = h.LineCount();

    g_outage = {0, kUsers / 3, false};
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

    ASSERT_EQ(Shell(Script() + " resume " + Dir()), 0);
    h.Activate(big); // close what was kept
    EXPECT_EQ(h.LineCount(), base);
    h.Activate(big);
    EXPECT_EQ(h.LineCount() - base, kUsers);
    EXPECT_EQ(Seen().boxes.size(), 1u);
    EXPECT_EQ(h.LineAt(big + 1).name, "user00001.Big");
}
