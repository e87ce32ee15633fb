// What a server can make the client hold: a container sent in one answer whatever the paged
// results control asked, a huge value, a huge name. Each case lists through the entry points in
// a process of its own (client_memory_probe) against flood_server.py on loopback, and looks at
// that process's peak memory above its baseline and at what it said on standard error.
#include "client_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace vestest;

extern char** environ;

namespace {

// The sanitizer's shadow and redzones make every allocation dearer, and its quarantine would
// keep what was freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMB = 3 * 1024;
const char kProbeAsan[] = "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:";
#else
constexpr long kMB = 1024;
const char kProbeAsan[] = "";
#endif

struct Probe {
    long objects = -1;
    int rc = 0;
    long growthKb = -1;
    std::string err;
};

// Starts the server with args, runs the probe for listings against it, and waits for both.
Probe Measure(const std::vector<std::string>& serverArgs, int listings = 1) {
    Probe out;
    int pipefd[2];
    if (pipe(pipefd) != 0) return out;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    std::vector<std::string> args{"python3", VES_TEST_FLOOD_SERVER};
    args.insert(args.end(), serverArgs.begin(), serverArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t server = -1;
    int spawned = posix_spawnp(&server, "python3", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(pipefd[1]);
    if (spawned != 0) {
        close(pipefd[0]);
        return out;
    }
    char line[32] = {};
    FILE* ports = fdopen(pipefd[0], "r");
    bool gotPort = fgets(line, sizeof line, ports) != nullptr;
    fclose(ports);
    if (gotPort) {
        std::string errFile =
            Setting("VES_BINARY_DIR") + "/memory_probe_" + std::to_string(getpid()) + ".err";
        ClientEnv env({{"VESDIR_URI", "ldap://127.0.0.1:" + std::string(line, strcspn(line, "\n"))},
                       {"VESDIR_BASE", "o=Flood"},
                       {"VESDIR_TIMEOUT", "30"}});
        const char* asan = getenv("ASAN_OPTIONS");
        std::string cmd = std::string("ASAN_OPTIONS='") + kProbeAsan + (asan ? asan : "") + "' " +
                          VES_TEST_PROBE + " " + std::to_string(listings) + " 2>" + errFile;
        FILE* p = popen(cmd.c_str(), "r");
        long baseline = 0, peak = 0;
        if (p && fscanf(p, "objects=%ld rc=%d baseline_kb=%ld peak_kb=%ld", &out.objects, &out.rc,
                        &baseline, &peak) == 4)
            out.growthKb = peak - baseline;
        if (p) pclose(p);
        std::ifstream in(errFile);
        std::stringstream text;
        text << in.rdbuf();
        out.err = text.str();
        std::remove(errFile.c_str());
    }
    kill(server, SIGTERM); // ends by itself when the probe went; this is for a probe that failed
    waitpid(server, nullptr, 0);
    return out;
}

} // namespace

// The tree shows 32,767 lines: a listing takes one entry more, so that it knows it was cut, and
// says so after them. Before the bound, 200,000 entries in one answer took 146 MB.
TEST(ServerMemory, AServerThatIgnoresPagingGivesTheLinesTheTreeCanShowAndTheCut) {
    struct Case {
        std::vector<std::string> server;
        long objects;
        int rc;
    } const cases[] = {
        {{"flood", "200000"}, 32768, ERR_SIZE_LIMIT_EXCEEDED},
        {{"flood", "200000", "--ignore-limit"}, 32768, ERR_SIZE_LIMIT_EXCEEDED},
        {{"flood", "32768", "--ignore-limit"}, 32768, 0},
        {{"flood", "1000"}, 1000, 0},
    };
    for (const Case& c : cases) {
        Probe p = Measure(c.server);
        std::string what = c.server[1] + (c.server.size() > 2 ? " " + c.server[2] : "");
        EXPECT_EQ(p.objects, c.objects) << what;
        EXPECT_EQ(p.rc, c.rc) << what;
        EXPECT_GE(p.growthKb, 0) << what;
        EXPECT_LT(p.growthKb, 48 * kMB) << what;
        EXPECT_EQ(p.err, "") << what;
    }
}

// libldap refuses a message over the bound before it allocates it, and the client says why.
TEST(ServerMemory, AMessageOverTheBoundIsRefusedWithItsReason) {
    const std::vector<std::string> cases[] = {{"value", "200000000"}, {"dn", "50000000"}};
    for (const auto& c : cases) {
        Probe p = Measure(c);
        EXPECT_EQ(p.rc, ERR_TRANSPORT_FAILURE) << c[0];
        EXPECT_NE(p.err.find("vesdir client: ldap://127.0.0.1:"), std::string::npos) << p.err;
        EXPECT_NE(p.err.find(": a search failed (the server sent a message of more than 4 MB, "
                             "which the client refuses"),
                  std::string::npos)
            << p.err;
        EXPECT_LT(p.growthKb, 16 * kMB) << c[0];
    }
}

// A name no line can hold ends its listing with its error, after the entries before it, and is
// not kept: ten listings of another 3 MB name each stay within what one of them takes.
TEST(ServerMemory, ANameTooLongForAnyLineIsNotKeptAfterItsError) {
    Probe p = Measure({"dn", "3000000"}, 10);
    EXPECT_EQ(p.objects, 1);
    EXPECT_EQ(p.rc, ERR_DN_TOO_LONG);
    EXPECT_LT(p.growthKb, 32 * kMB);
    EXPECT_EQ(p.err, "");
}
