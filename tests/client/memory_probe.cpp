// Lists the top of the configured directory (VESDIR_ variables) through the entry points, as many
// times as asked, and says how much memory that took: one process per measurement, so that what
// one case left behind never counts for another.
//   client_memory_probe [LISTINGS]
//   objects=N rc=CODE baseline_kb=B peak_kb=P     (objects and rc of the last listing)
#include "client/nwapi.h"
#include "tests/client/entry_points.h"

#include <cstdio>
#include <cstdlib>

namespace {

long PeakKb() {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    fclose(f);
    return kb;
}

} // namespace

int main(int argc, char** argv) {
    int listings = argc > 1 ? atoi(argv[1]) : 1;
    NWDSContextHandle ctx = NWDSCreateContext();
    if (ctx < 0) {
        fprintf(stderr, "no context (%d)\n", (int)ctx);
        return 2;
    }
    NWDSSetContext(ctx, DCK_NAME_CONTEXT, "[Root]");
    pBuf_T buf = nullptr;
    NWDSAllocBuf(NW_DEFAULT_BUFFER_SIZE, &buf);
    long baseline = PeakKb();
    long objects = 0;
    NWDSCCODE rc = 0;
    for (int i = 0; i < listings; ++i) {
        objects = 0;
        rc = 0;
        int32_t iter = NW_NO_MORE_ITERATIONS;
        do {
            rc = NWDSList(ctx, "", &iter, buf);
            if (rc) break;
            uint32_t count = 0;
            NWDSGetObjectCount(ctx, buf, &count);
            for (uint32_t k = 0; k < count; ++k) {
                char name[NW_MAX_DN_CHARS + 1];
                Object_Info_T info;
                if (NWDSGetObjectName(ctx, buf, name, nullptr, &info) == 0) ++objects;
            }
        } while (iter != NW_NO_MORE_ITERATIONS);
    }
    printf("objects=%ld rc=%d baseline_kb=%ld peak_kb=%ld\n", objects, (int)rc, baseline, PeakKb());
    NWDSFreeBuf(buf);
    NWDSFreeContext(ctx);
    return 0;
}
