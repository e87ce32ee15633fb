// Answers in shapes slapd never sends, from flood_server.py on loopback, listed through the entry
// points in this process.
#include "client_support.h"
#include "include/vesdir32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vestest;

extern char** environ;

namespace {

// The server of one mode, stopped when the test ends (it also ends by itself after its life).
class Server {
  public:
    explicit Server(const std::vector<std::string>& modeArgs) {
        int pipefd[2];
        if (pipe(pipefd) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
        posix_spawn_file_actions_addclose(&fa, pipefd[0]);
        std::vector<std::string> args{"python3", VES_TEST_FLOOD_SERVER};
        args.insert(args.end(), modeArgs.begin(), modeArgs.end());
        args.insert(args.end(), {"--life", "30"});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "python3", &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(pipefd[1]);
        char line[32] = {};
        FILE* out = fdopen(pipefd[0], "r");
        if (pid_ > 0 && fgets(line, sizeof line, out))
            port_ = std::string(line, strcspn(line, "\n"));
        fclose(out);
    }
    ~Server() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::string Uri() const { return "ldap://127.0.0.1:" + port_; }
    bool Up() const { return !port_.empty(); }

  private:
    pid_t pid_ = -1;
    std::string port_;
};

} // namespace

// An entry's classes are the values of its objectClass attribute however the server spells the
// name and wherever it puts it; a description with options, or a longer name, is another
// attribute.
TEST(ServerAnswers, ClassesComeFromObjectClassInAnySpellingAndPlace) {
    Server server({"classes", "0"});
    ASSERT_TRUE(server.Up());
    ClientEnv env({{"VESDIR_URI", server.Uri()}, {"VESDIR_BASE", "o=Flood"}});
    NWDSContextHandle ctx = NWDSCreateContext();
    ASSERT_GE(ctx, 0);
    SetFlags(ctx, true);
    ASSERT_EQ(0, NWDSSetContext(ctx, DCK_NAME_CONTEXT, "[Root]"));
    Listing l = ReadAll(ctx, "");
    EXPECT_EQ(l.rc, 0);
    struct Row {
        const char* name;
        const char* baseClass;
        bool container;
    } const expected[] = {
        {"plain", "User", false},
        {"upper", "Group", false},
        {"lower", "Organizational Unit", true},
        {"tagged", "Computer", false},
        {"none", "Top", false},
    };
    ASSERT_EQ(l.objects.size(), std::size(expected));
    for (const Row& row : expected) {
        auto o = std::find_if(l.objects.begin(), l.objects.end(),
                              [&](const Object& x) { return x.name == row.name; });
        ASSERT_NE(o, l.objects.end()) << row.name;
        EXPECT_EQ(o->baseClass, row.baseClass) << row.name;
        EXPECT_EQ((o->flags & DS_CONTAINER_ENTRY) != 0, row.container) << row.name;
    }
    NWDSFreeContext(ctx);
}

namespace {

std::string Times(uint32_t cp, int n) {
    std::string one;
    if (cp < 0x800) {
        one = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
        one = {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
               static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    std::string out;
    for (int i = 0; i < n; ++i)
        out += one;
    return out;
}

} // namespace

// A naming value is bounded by the characters a name holds, not by its bytes of UTF-8: one of
// 256 emoji (1,024 bytes) is shown in 1252 as 256 '?', one of 257 is too long, from a server
// (which slapd cannot store) or a file alike. In 65001 a name is handed out in UTF-8, and there
// the bytes of the caller's buffer bound it.
TEST(ServerAnswers, NamingValuesOfManyBytesAreBoundedByTheirCharacters) {
    const uint32_t alpha = 0x3B1, emoji = 0x1F600;
    struct Case {
        uint32_t cp;
        int count;
        int codePage;
        NWDSCCODE rc;
        std::string name; // the one object listed, when rc is 0
    };
    const Case cases[] = {
        {alpha, 128, 1252, 0, std::string(128, '?')}, {alpha, 200, 1252, 0, std::string(200, '?')},
        {emoji, 250, 1252, 0, std::string(250, '?')}, {emoji, 256, 1252, 0, std::string(256, '?')},
        {emoji, 257, 1252, ERR_DN_TOO_LONG, ""},      {alpha, 257, 1252, ERR_DN_TOO_LONG, ""},
        {alpha, 128, 65001, 0, Times(alpha, 128)}, // 256 bytes
        {alpha, 129, 65001, ERR_DN_TOO_LONG, ""},     {emoji, 64, 65001, 0, Times(emoji, 64)},
        {emoji, 65, 65001, ERR_DN_TOO_LONG, ""},
    };
    std::string ldif = Setting("VES_BINARY_DIR") + "/tests/client/lengths.ldif";
    for (const Case& c : cases) {
        char hex[16];
        snprintf(hex, sizeof hex, "%X", c.cp);
        for (bool ldap : {false, true}) {
            SCOPED_TRACE(std::to_string(c.count) + " x U+" + hex + " in " +
                         std::to_string(c.codePage) + (ldap ? " from a server" : " from a file"));
            std::map<std::string, std::string> vars{{"VESDIR_BASE", "o=Flood"},
                                                    {"VESDIR_CONTEXT", "[Root]"}};
            std::unique_ptr<Server> server;
            if (ldap) {
                server = std::make_unique<Server>(
                    std::vector<std::string>{"chars", std::to_string(c.count), "--char", hex});
                ASSERT_TRUE(server->Up());
                vars["VESDIR_URI"] = server->Uri();
            } else {
                std::ofstream(ldif) << "dn: o=Flood\nobjectClass: organization\n\n"
                                    << "dn: cn=" << Times(c.cp, c.count) << ",o=Flood\n"
                                    << "objectClass: inetOrgPerson\n";
                vars["VESDIR_LDIF"] = ldif;
            }
            ClientEnv env(vars);
            ASSERT_EQ(0, NWInitUnicodeTables(1, c.codePage));
            NWDSContextHandle ctx = NWDSCreateContext();
            ASSERT_GT(ctx, 0);
            SetFlags(ctx, true);
            Listing l = ReadAll(ctx, "");
            EXPECT_EQ(c.rc, l.rc);
            if (c.rc == 0) {
                ASSERT_EQ(1u, l.objects.size());
                EXPECT_EQ(c.name, l.objects[0].name);
                EXPECT_EQ("User", l.objects[0].baseClass);
            } else {
                EXPECT_TRUE(l.objects.empty());
            }
            NWDSFreeContext(ctx);
        }
    }
    NWInitUnicodeTables(1, 1252);
    std::remove(ldif.c_str());
}

// A server with a floor on the connection's security strength refuses a bind with a name, and
// every search, with unwillingToPerform and "Minimum SSF not met.": the client says how to
// protect the connection, for the bind as for the search.
TEST(ServerAnswers, AMinimumSecurityStrengthNotMetSaysHowToProtectTheConnection) {
    char pw[] = "/tmp/ves-minssf-XXXXXX";
    int fd = mkstemp(pw);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(6, write(fd, "secret", 6));
    close(fd);
    const std::string protect =
        "; use ldaps://, --starttls (starttls = yes) or --sasl GSSAPI (sasl_mech = GSSAPI)\n";
    struct Case {
        bool bound;
        NWDSCCODE rc;
        std::string said; // after "vesdir client: URI: "
    } const cases[] = {
        {true, ERR_NO_ACCESS,
         "the server refuses a simple bind without TLS (Server is unwilling to perform: Minimum "
         "SSF not met.)" +
             protect},
        {false, ERR_INVALID_REQUEST,
         "Server is unwilling to perform (Minimum SSF not met.)" + protect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound ? "bound" : "anonymous");
        Server server({"minssf", "0"});
        ASSERT_TRUE(server.Up());
        std::map<std::string, std::string> vars{{"VESDIR_URI", server.Uri()},
                                                {"VESDIR_BASE", "o=Flood"}};
        if (c.bound) {
            vars["VESDIR_BINDDN"] = "cn=someone,o=Flood";
            vars["VESDIR_PASSWORD_FILE"] = pw;
        }
        ClientEnv env(vars);
        NWDSContextHandle ctx = NWDSCreateContext();
        ASSERT_GE(ctx, 0);
        SetFlags(ctx, true);
        testing::internal::CaptureStderr();
        NWDSCCODE rc = NWDSSetContext(ctx, DCK_NAME_CONTEXT, "[Root]");
        if (rc == 0) rc = ReadAll(ctx, "").rc;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.rc, rc);
        EXPECT_EQ("vesdir client: " + server.Uri() + ": " + c.said, said);
        NWDSFreeContext(ctx);
    }
    unlink(pw);
}

// Names only a server that keeps them apart sends: each listed under a name of its own that
// leads back to it in a directory that has read nothing yet, typeless and typed; the entries
// whose DNs are not UTF-8 are left out, and standard error says which and why.
TEST(ServerAnswers, NamesOnlyAServerThatKeepsThemApartSendsLeadBackToTheirEntries) {
    Server server({"names", "0"});
    ASSERT_TRUE(server.Up());
    ClientEnv env({{"VESDIR_URI", server.Uri()}, {"VESDIR_BASE", "o=Flood"}});
    struct Row {
        const char* name;
        const char* typed;
        std::string dn;
    } const rows[] = {
        {"Bob", "CN=Bob", "cn=Bob,o=Flood"},
        {"BOB", "CN=BOB", "cn=BOB,o=Flood"},
        {"CN=", "CN=", "cn=,o=Flood"},
        {"nul\\u{0000}x", "CN=nul\\u{0000}x", "cn=nul\\00x,o=Flood"},
        {"evil\\u{000A}Admin", "CN=evil\\u{000A}Admin", "cn=evil\\0AAdmin,o=Flood"},
    };
    NWDSContextHandle lister = NWDSCreateContext();
    ASSERT_GT(lister, 0);
    SetFlags(lister, true);
    testing::internal::CaptureStderr();
    Listing l = ReadAll(lister, "");
    std::string said = testing::internal::GetCapturedStderr();
    NWDSFreeContext(lister);
    EXPECT_EQ(0, l.rc);
    std::vector<std::string> want;
    for (const Row& r : rows)
        want.push_back(r.name);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, Names(l));
    for (const char* left : {"cn=\\E2\\41,o=Flood", "cn=\\FF\\FE,o=Flood"})
        EXPECT_NE(std::string::npos, said.find(left)) << said;
    EXPECT_NE(std::string::npos, said.find("not UTF-8")) << said;
    for (const Row& r : rows) {
        for (const char* name : {r.name, r.typed}) {
            Vesc_DropCachedDirectories();
            NWDSContextHandle ctx = NWDSCreateContext();
            ASSERT_GT(ctx, 0);
            SetFlags(ctx, true);
            VesdirObjectIdentity id{};
            EXPECT_EQ(0, VesdirGetObjectIdentity(ctx, name, &id)) << name;
            EXPECT_EQ(r.dn, id.dn) << name;
            EXPECT_STREQ(r.name, id.name) << name;
            NWDSFreeContext(ctx);
        }
    }
}

// A server that answers a listing a little at a time, or not at all, ends it at the timeout
// setting with a transport failure: the timeout bounds the whole page, a reconnection included,
// and the client sleeps while it waits.
TEST(ServerAnswers, ASlowOrSilentListingEndsAtTheTimeout) {
    const int timeout = 3;
    for (const char* mode : {"drip", "silent", "half"}) {
        SCOPED_TRACE(mode);
        Server server({mode, "0"});
        ASSERT_TRUE(server.Up());
        Vesc_DropCachedDirectories();
        ClientEnv env({{"VESDIR_URI", server.Uri()},
                       {"VESDIR_BASE", "o=Flood"},
                       {"VESDIR_TIMEOUT", std::to_string(timeout)}});
        NWDSContextHandle ctx = NWDSCreateContext();
        ASSERT_GT(ctx, 0);
        SetFlags(ctx, true);
        ASSERT_EQ(0, NWDSSetContext(ctx, DCK_NAME_CONTEXT, "[Root]"));
        // the base read first, so that the listing's connection is one already in use
        ASSERT_EQ(0, ReadAll(ctx, "", nullptr, DS_SEARCH_ENTRY, true).rc);
        testing::internal::CaptureStderr();
        auto start = std::chrono::steady_clock::now();
        double cpu = ThreadCpuSeconds();
        Listing l = ReadAll(ctx, "");
        cpu = ThreadCpuSeconds() - cpu;
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ERR_TRANSPORT_FAILURE, l.rc) << said;
        EXPECT_LT(wall, 1.5 * timeout) << said;
        EXPECT_LT(cpu, 0.1 * timeout);
        EXPECT_NE(std::string::npos, said.find(server.Uri() + ": a search failed")) << said;
        NWDSFreeContext(ctx);
    }
}
