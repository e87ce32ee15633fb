// Answers in shapes slapd never sends, from flood_server.py on loopback, listed through the entry
// points in this process.
#include "client_support.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(l.objects[i].name, expected[i].name);
        EXPECT_EQ(l.objects[i].baseClass, expected[i].baseClass) << expected[i].name;
        EXPECT_EQ((l.objects[i].flags & DS_CONTAINER_ENTRY) != 0, expected[i].container)
            << expected[i].name;
    }
    NWDSFreeContext(ctx);
}
