// Names among 100,000 siblings that share one value (cn=Bob+uid=uN, the LDIF backend, which
// knows every entry): the name a listing hands out for one of them looked up again, the first
// value alone looked up, and the whole container listed with the names of its entries.
#include "client/nwapi.h"
#include "client/service.h"
#include "tests/client/entry_points.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kSiblings = 100000;

NWDSContextHandle Directory() {
    static NWDSContextHandle ctx = [] {
        std::string path = std::string(VES_BENCH_BINARY_DIR) + "/many-bobs.ldif";
        {
            std::ofstream out(path);
            out << "dn: o=Flood\nobjectClass: organization\no: Flood\n\n"
                << "dn: ou=Many,o=Flood\nobjectClass: organizationalUnit\nou: Many\n";
            for (int i = 0; i < kSiblings; ++i)
                out << "\ndn: cn=Bob+uid=u" << i << ",ou=Many,o=Flood\nobjectClass: inetOrgPerson\n"
                    << "cn: Bob\nuid: u" << i << "\nsn: Many\n";
        }
        unsetenv("VESDIR_URI");
        setenv("VESDIR_LDIF", path.c_str(), 1);
        setenv("VESDIR_BASE", "", 1);
        NWDSContextHandle c = NWDSCreateContext();
        uint32_t flags = 0;
        NWDSGetContext(c, DCK_FLAGS, &flags);
        flags |= DCV_TYPELESS_NAMES;
        NWDSSetContext(c, DCK_FLAGS, &flags);
        NWDSSetContext(c, DCK_NAME_CONTEXT, "Many.Flood");
        return c;
    }();
    return ctx;
}

void Read(benchmark::State& state, const char* name, const char* want) {
    NWDSContextHandle ctx = Directory();
    char full[NW_MAX_DN_CHARS + 1] = "";
    Object_Info_T info;
    for (auto _ : state) {
        if (NWDSReadObjectInfo(ctx, name, full, &info) != 0) state.SkipWithError(name);
        benchmark::DoNotOptimize(full[0]);
    }
    if (std::string(full) != want) state.SkipWithError(full);
}

// What a listing hands out for the last of them: its RDN's key finds it at once.
void BM_HandedOutNameOfOneOf100000(benchmark::State& state) {
    Read(state, "CN=Bob+UID=u99999", "CN=Bob+UID=u99999.Many.Flood");
}

// The shared value alone, which names the first of them: each sibling of that value is weighed.
void BM_SharedValueAmong100000(benchmark::State& state) {
    Read(state, "Bob", "CN=Bob+UID=u0.Many.Flood");
}

void BM_List100000SharingAValue(benchmark::State& state) {
    NWDSContextHandle ctx = Directory();
    pBuf_T buf;
    NWDSAllocBuf(NW_DEFAULT_BUFFER_SIZE, &buf);
    long objects = 0;
    for (auto _ : state) {
        objects = 0;
        int32_t iter = NW_NO_MORE_ITERATIONS;
        do {
            if (NWDSList(ctx, "", &iter, buf) != 0) break;
            uint32_t count = 0;
            NWDSGetObjectCount(ctx, buf, &count);
            for (uint32_t i = 0; i < count; ++i) {
                char name[NW_MAX_DN_CHARS + 1];
                NWDSGetObjectName(ctx, buf, name, nullptr, nullptr);
                benchmark::DoNotOptimize(name[0]);
                ++objects;
            }
        } while (iter != NW_NO_MORE_ITERATIONS);
    }
    NWDSFreeBuf(buf);
    if (objects != kSiblings) state.SkipWithError("not every sibling was listed");
}

} // namespace

BENCHMARK(BM_HandedOutNameOfOneOf100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharedValueAmong100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List100000SharingAValue)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
