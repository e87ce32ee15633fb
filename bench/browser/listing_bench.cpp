// Opening a container of 1,000, 10,000 and 30,000 users in the browser, the objects arriving in
// directory order or in random name order, through the LDIF backend and through a private
// slapd; beside the client alone handing out the same names (NWDSList, NWDSGetObjectCount,
// NWDSGetObjectName) in the same run; through LDAP also beside plain libldap paging through the
// same container on the same server.
#include "bench/support/open_container.h"
#include "bench/support/paged_search.h"
#include "browser/browser_host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ldap.h>
#include <random>
#include <sys/stat.h>

using namespace browser_test;

namespace {

// Writes containers of generated users, then times listing them through the client calls, the
// browser and, with a server, plain libldap. main registers each size and order for the LDIF
// backend and repeats them for LDAP only if slapd started. The client and browser benchmarks call
// UseBackend first, because they share one process and the backend is chosen by environment
// variables. ContainerName ties the written data to the later lookups, so both sides must use the
// same size and order.
const int kSizes[] = {1000, 10000, 30000};
// Indexed by order: 0 writes the users by rising number, 1 shuffles them.
const char* const kOrders[] = {"dir", "random"};
const char kBase[] = "dc=vesdir,dc=test";

std::string WorkDir() {
    return BinaryDir() + "/bench/browser/work";
}

// Size 1000 with order 1 gives U1000random, a name that is unique for each combination and also
// serves as the LDIF file's name.
std::string ContainerName(int size, int order) {
    return std::string("U").append(std::to_string(size)).append(kOrders[order]);
}

// Users u0000001... under ou=<container>,o=Bench, written in name order or shuffled.
void WriteUsers(std::ostream& out, int size, int order, const std::string& suffix) {
    std::vector<int> ids(size);
    for (int i = 0; i < size; ++i)
        ids[i] = i + 1;
    // Seeding with the size repeats the same shuffle on each run, so results from different runs
    // compare the same arrival order.
    if (order == 1) std::shuffle(ids.begin(), ids.end(), std::mt19937(size));
    // suffix is empty for the LDIF files, where o=Bench is the root, and brings its own leading
    // comma for slapd, as in ",dc=vesdir,dc=test".
    std::string ou = "ou=" + ContainerName(size, order) + ",o=Bench" + suffix;
    out << "dn: " << ou << "\nobjectClass: organizationalUnit\nou: " << ContainerName(size, order)
        << "\n\n";
    char cn[16];
    for (int id : ids) {
        // Seven padded digits make text order equal to number order: u0000999 sorts before
        // u0001000. With the letter and the terminator that takes 9 of the 16 bytes.
        std::snprintf(cn, sizeof cn, "u%07d", id);
        out << "dn: cn=" << cn << "," << ou << "\nobjectClass: inetOrgPerson\ncn: " << cn
            << "\nsn: " << cn << "\n\n";
    }
}

// An existing file is reused without looking inside, so a change to WriteUsers shows up only after
// the old files in the work directory are removed.
std::string LdifFile(int size, int order) {
    std::string path = WorkDir() + "/" + ContainerName(size, order) + ".ldif";
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return path;
    std::ofstream out(path);
    out << "version: 1\n\ndn: o=Bench\nobjectClass: organization\no: Bench\n\n";
    WriteUsers(out, size, order, "");
    return path;
}

int g_ldapPort = 0;
std::string SlapdDir() {
    return WorkDir() + "/slapd";
}

bool StartSlapd() {
    std::string dir = SlapdDir();
    std::string script = std::string(BENCH_SOURCE_DIR) + "/scripts/slapd.sh";
    if (std::system(("VES_SLAPD_USERS=10 " + script + " data " + dir + " >/dev/null").c_str()))
        return false;
    {
        // Append mode keeps what the data step wrote, and the enclosing block closes the stream,
        // so everything is flushed before the start command runs. The newline that opens the first
        // record separates it from the text before it.
        std::ofstream out(dir + "/data.ldif", std::ios::app);
        out << "\ndn: o=Bench," << kBase << "\nobjectClass: organization\no: Bench\n\n";
        for (int size : kSizes)
            for (int order = 0; order < 2; ++order)
                WriteUsers(out, size, order, std::string(",") + kBase);
    }
    // UseBackend and PlainLibldap build their server address from this, so it must be set before
    // any LDAP benchmark runs.
    g_ldapPort = BENCH_SLAPD_PORT;
    return std::system((script + " start " + dir + " " + std::to_string(g_ldapPort)).c_str()) == 0;
}

void StopSlapd() {
    std::string script = std::string(BENCH_SOURCE_DIR) + "/scripts/slapd.sh";
    std::system((script + " stop " + SlapdDir()).c_str());
}

void UseBackend(bool ldap, int size, int order) {
    // All four are cleared first so that nothing chosen by the previous benchmark remains, such as
    // an LDIF path during an LDAP run.
    unsetenv("VESDIR_CONFIG");
    unsetenv("VESDIR_LDIF");
    unsetenv("VESDIR_URI");
    unsetenv("VESDIR_BASE");
    if (ldap) {
        setenv("VESDIR_URI", ("ldap://127.0.0.1:" + std::to_string(g_ldapPort) + "/").c_str(), 1);
        setenv("VESDIR_BASE", kBase, 1);
    } else {
        // The first use of a size and order may write the file here, which is still before any
        // timing.
        setenv("VESDIR_LDIF", LdifFile(size, order).c_str(), 1);
    }
    setenv("VESDIR_CONTEXT", "Bench", 1);
}

// Entry points looked up by name at run time; each field's type must match the function TheClient
// binds to it.
struct Client {
    PFN_NWDSCreateContext create;
    PFN_NWDSFreeContext free;
    PFN_NWDSSetContext set;
    PFN_NWDSGetContext get;
    PFN_NWDSAllocBuf allocBuf;
    PFN_NWDSFreeBuf freeBuf;
    PFN_NWDSList list;
    PFN_NWDSGetObjectCount count;
    PFN_NWDSGetObjectName name;
};

Client& TheClient() {
    static Client c;
    static bool bound = false;
    if (bound) return c;
    HMODULE net = LoadLibraryA("NETWIN32.DLL");
    // Takes the pointer type from the field being filled, so one lambda serves every signature;
    // the step through void* allows the conversion between unrelated function types.
    auto bind = [&](auto& fn, const char* n) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
            reinterpret_cast<void*>(GetProcAddress(net, n)));
    };
    bind(c.create, "NWDSCreateContext");
    bind(c.free, "NWDSFreeContext");
    bind(c.set, "NWDSSetContext");
    bind(c.get, "NWDSGetContext");
    bind(c.allocBuf, "NWDSAllocBuf");
    bind(c.freeBuf, "NWDSFreeBuf");
    bind(c.list, "NWDSList");
    bind(c.count, "NWDSGetObjectCount");
    bind(c.name, "NWDSGetObjectName");
    bound = true;
    return c;
}

void ClientAlone(benchmark::State& state, bool ldap, int size, int order) {
    UseBackend(ldap, size, order);
    Client& c = TheClient();
    NWDSContextHandle ctx = c.create();
    if (ctx < 0) {
        state.SkipWithError("no context");
        return;
    }
    uint32_t flags = 0;
    // The flags are read back first so that adding one keeps the others.
    c.get(ctx, DCK_FLAGS, &flags);
    flags |= DCV_TYPELESS_NAMES;
    c.set(ctx, DCK_FLAGS, &flags);
    std::string container = ContainerName(size, order) + ".Bench";
    // With the container as the name context, the empty name given to the list call below means
    // the container itself.
    c.set(ctx, DCK_NAME_CONTEXT, container.c_str());
    pBuf_T buf = nullptr;
    c.allocBuf(NW_DEFAULT_BUFFER_SIZE, &buf);
    std::vector<std::string> names;
    // Reserved once and only cleared in the loop, so growing the vector is not part of the
    // measured time.
    names.reserve(size);
    for (auto _ : state) {
        names.clear();
        // The same value starts a listing and marks its end, hence the do-while: a loop testing it
        // at the top would never make the first call. In between, each call fills buf with one
        // more batch.
        int32_t iteration = NW_NO_MORE_ITERATIONS;
        do {
            if (c.list(ctx, "", &iteration, buf) < 0) {
                state.SkipWithError("NWDSList failed");
                break;
            }
            uint32_t n = 0;
            c.count(ctx, buf, &n);
            for (uint32_t i = 0; i < n; ++i) {
                char name[NW_MAX_DN_CHARS + 1];
                uint32_t attrs = 0;
                Object_Info_T info;
                c.name(ctx, buf, name, &attrs, &info);
                names.emplace_back(name);
            }
        } while (iteration != NW_NO_MORE_ITERATIONS);
        // Keeps the compiler from discarding the collected names as unused.
        benchmark::DoNotOptimize(names.data());
    }
    // names was cleared at the start of each pass, so this checks the last pass alone.
    if ((int)names.size() != size) state.SkipWithError("client listed a different count");
    state.counters["objects"] = (double)names.size();
    state.SetItemsProcessed(state.iterations() * size);
    c.freeBuf(buf);
    c.free(ctx);
}

void BrowserListing(benchmark::State& state, bool ldap, int size, int order) {
    UseBackend(ldap, size, order);
    Host h(0, 400, 600);
    h.Start(0);
    TimeOpening(state, h, h.LineOf(ContainerName(size, order) + ".Bench"), size);
}

// The peer of the browser's LDAP listing: one connection to the same server over the same
// transport (plain ldap:// on loopback, anonymous), made before timing as the browser's is made
// by its start, and per iteration a one-level paged search of the same container reading each
// entry's DN and objectClass, all that a list of names with their classes needs.
void PlainLibldap(benchmark::State& state, int size, int order) {
    LDAP* ld = nullptr;
    std::string uri = "ldap://127.0.0.1:" + std::to_string(g_ldapPort) + "/";
    if (ldap_initialize(&ld, uri.c_str()) != LDAP_SUCCESS) {
        state.SkipWithError("no libldap handle");
        return;
    }
    int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    std::string container = "ou=" + ContainerName(size, order) + ",o=Bench," + kBase;
    long objects = 0;
    for (auto _ : state)
        objects = PagedSearchAll(ld, container.c_str());
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    if (objects != size) state.SkipWithError("plain search listed a different count");
    state.counters["objects"] = (double)objects;
    state.SetItemsProcessed(state.iterations() * size);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // mkdir creates one level at a time, so parents come first; a directory that already exists
    // merely makes the call fail, and the result is ignored.
    mkdir((BinaryDir() + "/bench").c_str(), 0755);
    mkdir((BinaryDir() + "/bench/browser").c_str(), 0755);
    mkdir(WorkDir().c_str(), 0755);
    // VES_BENCH_CODEPAGE=65001: the same listing with UTF-8 as the ANSI code page.
    if (const char* cp = std::getenv("VES_BENCH_CODEPAGE")) {
        PlatSetCodePage((UINT)std::atoi(cp));
        setenv("VESDIR_CODEPAGE", cp, 1);
    }
    LoadLibraryOnce("");
    // Setting BROWSER_BENCH_NO_LDAP, even to an empty value, skips the server start through the
    // short circuit. A server that fails to start likewise leaves just the LDIF half.
    bool ldap = std::getenv("BROWSER_BENCH_NO_LDAP") == nullptr && StartSlapd();
    // Three sizes in two orders make six cases: LDIF registers two benchmarks for each, LDAP
    // three, so 12 without a server and 30 with one.
    for (int b = 0; b < (ldap ? 2 : 1); ++b) {
        const char* backend = b ? "ldap" : "ldif";
        for (int size : kSizes)
            for (int order = 0; order < 2; ++order) {
                // Gives names such as client/ldif/random/1000, so a filter can pick out one
                // backend, order or size.
                std::string suffix =
                    std::string(backend) + "/" + kOrders[order] + "/" + std::to_string(size);
                benchmark::RegisterBenchmark(("client/" + suffix).c_str(), ClientAlone, b == 1,
                                             size, order)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3);
                benchmark::RegisterBenchmark(("browser/" + suffix).c_str(), BrowserListing, b == 1,
                                             size, order)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3);
                if (b == 1)
                    benchmark::RegisterBenchmark(("libldap/" + suffix).c_str(), PlainLibldap, size,
                                                 order)
                        ->Unit(benchmark::kMillisecond)
                        ->MinTime(0.3);
            }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stopped only after the last benchmark, since they all share the one server.
    if (ldap) StopSlapd();
    return 0;
}
