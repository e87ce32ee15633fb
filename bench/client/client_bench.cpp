// Listing 30,000 users: the LDIF backend, the LDAP backend, and plain libldap doing the same
// paged one-level search, in one run. The backends' iterations start cold: a new context (a
// new connection, nothing cached) against a new libldap connection; the relisting keeps the
// directory of the listing before.
#include "client/nwapi.h"
#include "tests/client/entry_points.h"
#include "client/service.h"

#include "bench/support/paged_search.h"

#include <benchmark/benchmark.h>
#include <ldap.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kDir = VES_BENCH_SLAPD_DIR;
const int kPort = VES_BENCH_SLAPD_PORT;
const std::string kBase = VES_BENCH_SLAPD_BASE;
const std::string kUri = "ldap://127.0.0.1:" + std::to_string(kPort) + "/";
const std::string kBig = "ou=Big," + kBase;

int Script(const std::string& args) {
    std::string cmd = std::string(VES_BENCH_SOURCE_DIR) + "/scripts/slapd.sh " + args;
    return system(cmd.c_str());
}

void Use(const char* var, const std::string& value) {
    setenv(var, value.c_str(), 1);
}

// Lists Big through the entry points; returns the objects handed out. Cold: a new directory
// (connection, nothing known); warm: the directory kept from the last listing, as when a user
// opens the same container again.
long ListBig(bool cold = true) {
    if (cold) Vesc_DropCachedDirectories();
    NWDSContextHandle ctx = NWDSCreateContext();
    if (ctx < 0) return -1;
    NWDSSetContext(ctx, DCK_NAME_CONTEXT, "Big");
    pBuf_T buf;
    NWDSAllocBuf(NW_DEFAULT_BUFFER_SIZE, &buf);
    int32_t iter = NW_NO_MORE_ITERATIONS;
    long objects = 0;
    do {
        if (NWDSList(ctx, "", &iter, buf) != 0) {
            objects = -1;
            break;
        }
        uint32_t count = 0;
        NWDSGetObjectCount(ctx, buf, &count);
        for (uint32_t i = 0; i < count; ++i) {
            char name[NW_MAX_DN_CHARS + 1];
            Object_Info_T info;
            NWDSGetObjectName(ctx, buf, name, nullptr, &info);
            benchmark::DoNotOptimize(name[0]);
            ++objects;
        }
    } while (iter != NW_NO_MORE_ITERATIONS);
    NWDSFreeBuf(buf);
    NWDSFreeContext(ctx);
    return objects;
}

void Finish(benchmark::State& state, long objects, long requests) {
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
    if (objects != 30000) state.SkipWithError("did not get 30000 objects");
}

void BM_LdifBackend(benchmark::State& state) {
    unsetenv("VESDIR_URI");
    Use("VESDIR_LDIF", kDir + "/data.ldif");
    Use("VESDIR_BASE", kBase);
    long objects = 0;
    for (auto _ : state)
        objects = ListBig();
    Finish(state, objects, 0);
}

void BM_LdapBackend(benchmark::State& state) {
    unsetenv("VESDIR_LDIF");
    Use("VESDIR_URI", kUri);
    Use("VESDIR_BASE", kBase);
    long objects = 0;
    long before = Vesc_LdapRequestCount();
    for (auto _ : state)
        objects = ListBig();
    Finish(state, objects, Vesc_LdapRequestCount() - before);
}

void BM_LdapBackendRelisting(benchmark::State& state) {
    unsetenv("VESDIR_LDIF");
    Use("VESDIR_URI", kUri);
    Use("VESDIR_BASE", kBase);
    long objects = ListBig();
    long before = Vesc_LdapRequestCount();
    for (auto _ : state)
        objects = ListBig(false);
    Finish(state, objects, Vesc_LdapRequestCount() - before);
}

void BM_PlainLibldapPagedSearch(benchmark::State& state) {
    long objects = 0, requests = 0;
    for (auto _ : state) {
        LDAP* ld = nullptr;
        ldap_initialize(&ld, kUri.c_str());
        int version = LDAP_VERSION3;
        ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
        objects = PagedSearchAll(ld, kBig.c_str(), &requests);
        ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
    Finish(state, objects, requests);
}

BENCHMARK(BM_LdifBackend)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainLibldapPagedSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LdapBackend)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LdapBackendRelisting)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (Script("start " + kDir + " " + std::to_string(kPort) + " >/dev/null") != 0) {
        fprintf(stderr, "client_bench: the benchmark's slapd did not start\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Script("stop " + kDir);
    return 0;
}
