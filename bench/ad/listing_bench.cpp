// Opening an Active Directory container of 5,000 users (OU=Bulk of the Samba fixture) through
// the browser, beside a plain libldap paged search of the same container on one connection,
// both over ldaps:// with the same simple bind, in the same run.
#include "bench/support/open_container.h"
#include "bench/support/paged_search.h"
#include "browser/browser_host.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ldap.h>
#include <map>

using namespace browser_test;

namespace {

// Times two ways of listing the same directory container and rejects a run that does not find
// kUsers objects. main first obtains a directory, either the one the environment names or one that
// a script starts, and its settings land in g_env, which both benchmarks read. The browser side
// hands them on as environment variables before its Host exists; the libldap side binds a
// connection of its own. In both, the preparation stays outside the timed loop.
const int kUsers = 5000;

std::map<std::string, std::string> g_env;
// Stays empty when VES_AD_DIR names a directory, and main then leaves that directory running.
std::string g_ownDir; // a fixture this program started, stopped at the end

std::string Script() {
    return std::string(BENCH_SOURCE_DIR) + "/scripts/samba-ad.sh";
}

// The fixture's DIR/env: NAME=value lines, optionally quoted.
bool ReadEnv(const std::string& dir) {
    std::ifstream in(dir + "/env");
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        // Splits at the first '=' only, so a DN keeps its own: VES_AD_BASE=DC=a,DC=b gives the
        // value DC=a,DC=b.
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key.rfind("export ", 0) == 0) key = key.substr(7);
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && (value[0] == '\'' || value[0] == '"') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        g_env[key] = value;
    }
    // Only these two decide success; any other setting may be absent and then reads as an empty
    // string.
    return g_env.count("VES_AD_LDAPS") && g_env.count("VES_AD_BASE");
}

bool OpenDirectory() {
    const char* given = std::getenv("VES_AD_DIR");
    if (given && *given) return ReadEnv(given);
    g_ownDir = BENCH_AD_DIR;
    if (std::system((Script() + " start " + g_ownDir + " >/dev/null").c_str()) != 0) return false;
    return ReadEnv(g_ownDir);
}

// A missing key is inserted as an empty string, so the reference is valid either way, and later
// insertions into the map do not move it.
const std::string& Env(const char* key) {
    return g_env[key];
}

void UseDirectory() {
    for (const char* v : {"VESDIR_CONFIG", "VESDIR_LDIF", "VESDIR_URI", "VESDIR_BASE"})
        unsetenv(v);
    setenv("VESDIR_URI", Env("VES_AD_LDAPS").c_str(), 1);
    setenv("VESDIR_BASE", Env("VES_AD_BASE").c_str(), 1);
    setenv("VESDIR_BINDDN", Env("VES_AD_BINDDN").c_str(), 1);
    setenv("VESDIR_PASSWORD_FILE", Env("VES_AD_PASSWORD_FILE").c_str(), 1);
    setenv("VESDIR_CACERT", Env("VES_AD_CACERT").c_str(), 1);
    setenv("VESDIR_CONTEXT", "[Root]", 1);
}

void BrowserListing(benchmark::State& state) {
    UseDirectory();
    Host h(0, 400, 600);
    h.Start(0);
    h.Activate(0);
    TimeOpening(state, h, h.LineOf("Bulk"), kUsers);
}

// Takes the first line without its newline, which would otherwise become part of the password.
std::string ReadSecret(const std::string& path) {
    std::ifstream in(path);
    std::string s;
    std::getline(in, s);
    return s;
}

void PlainLibldap(benchmark::State& state) {
    LDAP* ld = nullptr;
    ldap_initialize(&ld, Env("VES_AD_LDAPS").c_str());
    int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, Env("VES_AD_CACERT").c_str());
    int zero = 0;
    // libldap applies TLS settings to a new context only, so this must follow the CA file option;
    // zero asks for a client context.
    ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &zero);
    std::string secret = ReadSecret(Env("VES_AD_PASSWORD_FILE"));
    // cred points into secret, which therefore has to outlive the bind.
    berval cred{secret.size(), secret.data()};
    if (ldap_sasl_bind_s(ld, Env("VES_AD_BINDDN").c_str(), LDAP_SASL_SIMPLE, &cred, nullptr,
                         nullptr, nullptr) != LDAP_SUCCESS) {
        state.SkipWithError("bind failed");
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        return;
    }
    std::string container = "OU=Bulk," + Env("VES_AD_BASE");
    long objects = 0;
    for (auto _ : state) {
        objects = PagedSearchAll(ld, container.c_str());
    }
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    // Holds the count of the last iteration only.
    if (objects != kUsers) state.SkipWithError("plain search listed a different count");
    state.counters["objects"] = (double)objects;
    state.SetItemsProcessed(state.iterations() * kUsers);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!OpenDirectory()) {
        std::fprintf(stderr, "ad_listing_bench: no Samba AD directory (set VES_AD_DIR)\n");
        return 1;
    }
    LoadLibraryOnce("");
    benchmark::RegisterBenchmark("ad/browser/5000", BrowserListing)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("ad/libldap/5000", PlainLibldap)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ownDir.empty()) std::system((Script() + " stop " + g_ownDir).c_str());
    return 0;
}
