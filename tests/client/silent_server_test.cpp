// Servers that never answer: every stage of reaching the directory ends at the timeout setting
// with a transport failure, without spinning. The servers are sockets of this program on loopback;
// they close by themselves after a bound, so that a client that waits for ever fails instead of
// hanging.
#include "client_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vestest;

namespace {

using Clock = std::chrono::steady_clock;

// Accepts connections and says nothing; with full set, lets the kernel's queue fill instead,
// so that further connections are never completed.
class SilentServer {
  public:
    explicit SilentServer(bool full, int lifeSeconds = 20) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, full ? 0 : 16);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (full) {
            // the queue holds backlog + 1 finished connections; a few more to be sure
            for (int i = 0; i < 4; ++i) {
                int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
                fillers_.push_back(c);
            }
        }
        thread_ = std::thread([this, full, lifeSeconds] {
            std::vector<int> held;
            auto end = Clock::now() + std::chrono::seconds(lifeSeconds);
            while (!stop_ && Clock::now() < end) {
                pollfd p{fd_, POLLIN, 0};
                if (!full && poll(&p, 1, 50) == 1) {
                    int c = accept(fd_, nullptr, nullptr);
                    if (c >= 0) held.push_back(c);
                } else if (full) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
            for (int c : held)
                close(c);
            close(fd_);
        });
    }
    ~SilentServer() {
        stop_ = true;
        thread_.join();
        for (int c : fillers_)
            close(c);
    }
    int port() const { return port_; }

  private:
    int fd_ = -1, port_ = 0;
    std::vector<int> fillers_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string PasswordFile() {
    std::string path = std::string(VES_TEST_BINARY_DIR) + "/tests/client/silent.pw";
    std::ofstream(path) << "secret\n";
    chmod(path.c_str(), 0600);
    return path;
}

struct Stage {
    const char* what;
    bool full; // a server whose queue is full: the connection is never made
    const char* scheme;
    std::map<std::string, std::string> extra;
};

} // namespace

TEST(SilentServer, EveryStageEndsAtTheTimeout) {
    const Stage stages[] = {
        {"connect", true, "ldap", {}},
        {"TLS handshake", false, "ldaps", {}},
        {"bind",
         false,
         "ldap",
         {{"VESDIR_BINDDN", "cn=Manager,o=Acme"}, {"VESDIR_PASSWORD_FILE", PasswordFile()}}},
        {"StartTLS", false, "ldap", {{"VESDIR_STARTTLS", "yes"}}},
        {"search", false, "ldap", {}},
    };
    const int timeout = 2;
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.what);
        SilentServer server(s.full);
        std::map<std::string, std::string> vars = {
            {"VESDIR_URI", std::string(s.scheme) + "://127.0.0.1:" + std::to_string(server.port())},
            {"VESDIR_BASE", "o=Acme"},
            {"VESDIR_TIMEOUT", std::to_string(timeout)}};
        for (const auto& [k, v] : s.extra)
            vars[k] = v;
        ClientEnv env(vars);
        NWDSContextHandle ctx = NWDSCreateContext();
        ASSERT_GT(ctx, 0);
        testing::internal::CaptureStderr();
        auto start = Clock::now();
        double cpu = ThreadCpuSeconds();
        Listing l = ReadAll(ctx, "[Root]");
        cpu = ThreadCpuSeconds() - cpu;
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(l.rc, ERR_TRANSPORT_FAILURE) << said;
        // The stage's wait and the client's own check of a failed handshake share the timeout,
        // spent asleep.
        EXPECT_LT(seconds, 1.5 * timeout) << said;
        EXPECT_LT(cpu, 0.1 * timeout);
        EXPECT_FALSE(said.empty());
        NWDSFreeContext(ctx);
    }
}
