// Resolves names through the entry points in a process of its own, as a host that stored them
// would: the configured directory (VESDIR_ variables), code page 65001, typeless context [Root].
//   client_name_probe NAME...      one line per name: its DN, or "rc=CODE"
#include "client/nwapi.h"
#include "include/vesdir32.h"
#include "tests/client/entry_points.h"

#include <cstdio>

int main(int argc, char** argv) {
    NWInitUnicodeTables(1, 65001);
    NWDSContextHandle ctx = NWDSCreateContext();
    if (ctx < 0) {
        printf("rc=%d\n", static_cast<int>(ctx));
        return 1;
    }
    uint32_t flags = 0;
    NWDSGetContext(ctx, DCK_FLAGS, &flags);
    flags |= DCV_TYPELESS_NAMES;
    NWDSSetContext(ctx, DCK_FLAGS, &flags);
    NWDSSetContext(ctx, DCK_NAME_CONTEXT, "[Root]");
    for (int i = 1; i < argc; ++i) {
        VesdirObjectIdentity id{};
        int32_t rc = VesdirGetObjectIdentity(ctx, argv[i], &id);
        if (rc)
            printf("rc=%d\n", rc);
        else
            printf("%s\n", id.dn);
    }
    NWDSFreeContext(ctx);
    return 0;
}
