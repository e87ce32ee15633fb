// Opening a container line of a started browser, timed, and closing it again, untimed: what a user
// waits for when they open a large container.
#pragma once

#include "browser/browser_host.h"

#include <benchmark/benchmark.h>

inline void TimeOpening(benchmark::State& state, browser_test::Host& h, int line, int expected) {
    if (line < 0) {
        state.SkipWithError("container not shown");
        return;
    }
    int base = h.LineCount();
    int listed = 0;
    for (auto _ : state) {
        h.Activate(line);
        listed = h.LineCount() - base;
        state.PauseTiming();
        h.Activate(line); // close again
        state.ResumeTiming();
    }
    if (listed != expected || !browser_test::Seen().boxes.empty())
        state.SkipWithError("browser listed wrongly");
    state.counters["objects"] = listed;
    state.SetItemsProcessed(state.iterations() * expected);
}
