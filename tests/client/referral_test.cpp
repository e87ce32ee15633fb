// Referrals between two servers (referral_servers.sh): o=Home refers ou=Remote, ou=Private and
// ou=Loop to o=Lab, whose ou=Deeper,ou=Remote refers back to o=Home's ou=Local and whose ou=Loop
// refers back to o=Home's ou=Loop; ou=Private,o=Lab is readable by cn=reader,o=Readers alone.
#include "client_support.h"
#include "include/vesdir32.h"

#include <algorithm>

using namespace vestest;

namespace {

std::string Home() {
    return "ldap://127.0.0.1:" + std::to_string(VES_TEST_REFERRAL_PORT) + "/";
}
// The second server listens one port above the first, so both ports have to agree with the script
// that starts the servers.
std::string Lab() {
    return "ldap://127.0.0.1:" + std::to_string(VES_TEST_REFERRAL_PORT + 1) + "/";
}

// A null mode leaves VESDIR_REFERRALS out of the map altogether, which is how the default is
// tested, as opposed to naming "follow". Without bind, neither the name nor the password file is
// given.
std::map<std::string, std::string> Vars(const char* mode, bool bind) {
    std::map<std::string, std::string> v{
        {"VESDIR_URI", Home()}, {"VESDIR_BASE", "o=Home"}, {"VESDIR_TIMEOUT", "5"}};
    if (mode) v["VESDIR_REFERRALS"] = mode;
    if (bind) {
        v["VESDIR_BINDDN"] = "cn=reader,o=Readers";
        v["VESDIR_PASSWORD_FILE"] = std::string(VES_TEST_REFERRAL_DIR) + "/reader.pw";
    }
    return v;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using Texts = std::vector<std::string>;

// What one context of these settings says on standard error while fn runs.
template <class Fn> std::string Saying(const char* mode, bool bind, Fn fn) {
    // The settings go in before the context is created, because creation reads them; env lives
    // until the function returns and so covers fn and the freeing too.
    ClientEnv env(Vars(mode, bind));
    NWDSContextHandle ctx = NWDSCreateContext();
    // This is an EXPECT because gtest's ASSERT macros do not compile in a function that returns a
    // string; after a failure fn still runs with the bad handle.
    EXPECT_GT(ctx, 0);
    SetFlags(ctx, true);
    // The capture begins after creation and ends before the context is freed, so the text holds
    // what was said while fn ran. gtest allows one capture of standard error at a time, so fn must
    // not start its own.
    testing::internal::CaptureStderr();
    fn(ctx);
    std::string said = testing::internal::GetCapturedStderr();
    NWDSFreeContext(ctx);
    return said;
}

const std::string kLoopSaid = "ou=Loop,o=Home: the referral to " + Lab() +
                              "ou=Loop,o=Lab is not followed (it leads back to " + Home() +
                              "ou=Loop,o=Home)";
const std::string kPrivateSaid = "ou=Private,o=Home: the referral to " + Lab() +
                                 "ou=Private,o=Lab is not followed (ou=Private,o=Lab is not on " +
                                 Lab() + " for this bind)";

// Each container listed as the browser lists it, with what is said about the referrals on the
// way; the default is to follow them.
TEST(Referrals, ListingsFollowReportOrLeaveThemOut) {
    // An empty said is a strict demand for silence, while a filled one lists texts that must be
    // there and lets others pass.
    struct Case {
        const char* mode;
        bool bind;
        const char* container;
        NWDSCCODE rc;
        Texts names;
        Texts said; // each said on standard error
    };
    // When following, a loop or an unreadable target still appears by name in its parent's listing
    // and opens as an empty container with code 0. Under "report" Remote opens empty in the same
    // way, but "ignore" hides it, so opening it there gives ERR_NO_SUCH_ENTRY.
    const Case cases[] = {
        {nullptr, false, "", 0, {"Local", "Loop", "Private", "Remote"}, {kLoopSaid, kPrivateSaid}},
        {"follow", false, "Remote", 0, {"Bob", "Deeper"}, {}},
        {"follow", false, "Deeper.Remote", 0, {"Alice"}, {}},
        {"follow", false, "Loop", 0, {}, {kLoopSaid}},
        {"follow", false, "Private", 0, {}, {kPrivateSaid}},
        {"follow", true, "Private", 0, {"Secret"}, {}},
        {"report",
         false,
         "",
         0,
         {"Local", "Loop", "Private", "Remote"},
         {"ou=Remote,o=Home is a referral to " + Lab() +
          "ou=Remote,o=Lab; not followed (referrals = report)"}},
        {"report",
         false,
         "Remote",
         0,
         {},
         {"ou=Remote,o=Home is a referral to " + Lab() +
          "ou=Remote,o=Lab and does not open (referrals = report)"}},
        {"ignore",
         false,
         "",
         0,
         {"Local"},
         {"ou=Remote,o=Home, a referral to " + Lab() +
              "ou=Remote,o=Lab, is left out (referrals = ignore)",
          "ou=Loop,o=Home, a referral to " + Lab() +
              "ou=Loop,o=Lab, is left out (referrals = ignore)"}},
        {"ignore",
         false,
         "Remote",
         ERR_NO_SUCH_ENTRY,
         {},
         {"ou=Remote,o=Home, a referral to " + Lab() +
          "ou=Remote,o=Lab, is left out (referrals = ignore)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "default") + (c.bind ? " bound " : " ") +
                     c.container);
        Listing l;
        std::string said =
            Saying(c.mode, c.bind, [&](NWDSContextHandle ctx) { l = ReadAll(ctx, c.container); });
        EXPECT_EQ(c.rc, l.rc);
        EXPECT_EQ(c.names, Names(l));
        for (const std::string& s : c.said)
            EXPECT_TRUE(Has(said, "vesdir client: " + s)) << said;
        if (c.said.empty()) {
            EXPECT_EQ("", said);
        }
        // A referral is a unit line: its target's class when followed, a unit when not.
        for (const Object& o : l.objects) {
            if (o.name != "Remote" && o.name != "Loop" && o.name != "Deeper") continue;
            EXPECT_EQ("Organizational Unit", o.baseClass) << o.name;
            EXPECT_TRUE(o.flags & DS_CONTAINER_ENTRY) << o.name;
        }
    }
}

// Names behind a referral, typed and typeless, and a name context there, resolve on the
// server referred to; each name handed out there resolves back.
TEST(Referrals, NamesAndTheContextGoThroughReferrals) {
    struct Case {
        const char* name;
        bool typed;
        NWDSCCODE rc;
        const char* full;
    };
    // Full names keep the path as seen from o=Home, not the target's own name:
    // .Alice.Deeper.Remote crosses to the second server at Remote and back to ou=Local at Deeper,
    // yet comes back as Alice.Deeper.Remote and not Alice.Local.
    const Case cases[] = {
        {"Bob.Remote", false, 0, "Bob.Remote"},
        {"CN=Bob.OU=Remote", true, 0, "CN=Bob.OU=Remote"},
        {".Alice.Deeper.Remote", false, 0, "Alice.Deeper.Remote"},
        {"Remote", false, 0, "Remote"},
        {"Carol.Remote", false, ERR_NO_SUCH_ENTRY, ""},
        {"Bob.Loop", false, ERR_NO_SUCH_ENTRY, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char full[NW_MAX_DN_CHARS + 1] = "";
        Object_Info_T info{};
        std::string said = Saying(nullptr, false, [&](NWDSContextHandle ctx) {
            // Saying has already asked for typeless names; the typed row has to undo that here,
            // before the read.
            SetFlags(ctx, !c.typed);
            EXPECT_EQ(c.rc, NWDSReadObjectInfo(ctx, c.name, full, &info));
        });
        EXPECT_EQ(std::string(c.full), c.rc ? "" : full);
        if (c.rc && std::string(c.name) == "Bob.Loop") {
            EXPECT_TRUE(Has(said, kLoopSaid)) << said;
        }
    }
    Listing l;
    Saying(nullptr, false, [&](NWDSContextHandle ctx) {
        // A failed ASSERT in the lambda leaves just the lambda; l then stays empty and the
        // comparison after the call fails as well.
        ASSERT_EQ(0, NWDSSetContext(ctx, DCK_NAME_CONTEXT, "Remote"));
        l = ReadAll(ctx, "");
        for (const Object& o : l.objects) {
            char full[NW_MAX_DN_CHARS + 1] = "";
            // Names are read relative to the context now set behind the referral, so "Bob" has to
            // resolve as Bob.Remote does from the top.
            EXPECT_EQ(0, NWDSReadObjectInfo(ctx, o.name.c_str(), full, nullptr)) << o.name;
        }
    });
    EXPECT_EQ((Texts{"Bob", "Deeper"}), Names(l));
}

// A find below the top goes on at every referral it meets (the referral itself is handed out
// only when its own name matches).
TEST(Referrals, FindsGoThroughReferrals) {
    struct Case {
        const char* mode;
        bool bind;
        const char* base;
        const char* text;
        Texts names;
        Texts said;
    };
    // The text matches anywhere in an object's own name, in any case: "e" below Remote finds Alice
    // and Deeper but not Bob, and the base itself is not handed out. From [Root] Alice turns up
    // twice, once in Local and once by way of Deeper.
    const Case cases[] = {
        {nullptr, false, "[Root]", "bob", {"Bob.Remote"}, {kLoopSaid}},
        {nullptr, false, "[Root]", "alice", {"Alice.Deeper.Remote", "Alice.Local"}, {}},
        {nullptr, false, "Remote", "e", {"Alice.Deeper.Remote", "Deeper.Remote"}, {}},
        {nullptr, false, "[Root]", "secret", {}, {kPrivateSaid}},
        {"follow", true, "[Root]", "secret", {"Secret.Private"}, {}},
        {"report",
         false,
         "[Root]",
         "bob",
         {},
         {"ou=Remote,o=Home is a referral to " + Lab() +
          "ou=Remote,o=Lab; not followed (referrals = report)"}},
        {"report", false, "[Root]", "remote", {"Remote"}, {}},
        {"ignore",
         false,
         "[Root]",
         "remote",
         {},
         {"ou=Remote,o=Home, a referral to " + Lab() +
          "ou=Remote,o=Lab, is left out (referrals = ignore)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "default") + " " + c.base + " " + c.text);
        Texts found;
        int32_t more = -1;
        std::string said = Saying(c.mode, c.bind, [&](NWDSContextHandle ctx) {
            // The lambda captures nothing so that it converts to a plain callback pointer; the
            // result list travels through data instead. Returning 0 lets the find go on to further
            // objects.
            auto add = [](const char* name, const char*, void* data) -> int32_t {
                static_cast<Texts*>(data)->push_back(name);
                return 0;
            };
            EXPECT_EQ(0, VesdirFindObjects(ctx, c.base, c.text, nullptr, 0, 0, add, &found, &more));
        });
        // The order in which objects arrive is not under test, so the expected lists have to be
        // written sorted: Alice.Deeper.Remote before Alice.Local.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(c.names, found);
        for (const std::string& s : c.said)
            EXPECT_TRUE(Has(said, "vesdir client: " + s)) << said;
    }
}

} // namespace
