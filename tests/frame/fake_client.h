// What the test program offers its fake directory client modules: a log of the calls they get and
// the answers they give. The modules find these in the program itself (it exports its symbols).
#pragma once

#include <stdint.h>

extern "C" {

struct FakeClientControl {
    int32_t localeFails; // NWLlocaleconv answers null
    int32_t initResult;  // what NWInitUnicodeTables returns
    int32_t connResult;  // what NWCCGetConnInfo returns
    int32_t fillWhole;   // NWCCGetConnInfo fills the whole buffer with 'A', no terminator
    char connName[64];   // what NWCCGetConnInfo writes (bounded by the length it is given)
};

extern FakeClientControl g_fakeClient;
void FakeClientLog(const char* event);
}
