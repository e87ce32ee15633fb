// Key handling on a full tree (32,767 lines): the one-character search from the first line to
// the last, and End from line 0. Each iteration is one key, painting included; the median of the
// per-key times is reported beside the mean.
#include "platform/vesplat.h"
#include "tree/window/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

LRESULT QuietParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct FullTree {
    HWND parent = nullptr;
    HWND tree = nullptr;

    // In 65001 (VES_BENCH_CODEPAGE=65001) every text begins with a two-byte letter, ł, and the
    // last with ż, so that each line is compared by its lower case.
    bool utf8 = false;
    // VES_BENCH_SHAPED=1 in 65001: a TrueType font and a Hebrew word in every text, so that each
    // line painted is reordered and shaped.
    bool shaped = false;
    HFONT font = nullptr;

    FullTree() {
        if (const char* cp = std::getenv("VES_BENCH_CODEPAGE"))
            PlatSetCodePage((UINT)std::atoi(cp));
        utf8 = GetACP() == CP_UTF8;
        const char* shapedVar = std::getenv("VES_BENCH_SHAPED");
        shaped = utf8 && shapedVar && *shapedVar == '1';
        HINSTANCE lib = (HINSTANCE)LoadLibraryA("VESDIR32.DLL");
        if (!lib) {
            std::fprintf(stderr, "the library does not load\n");
            return;
        }
        WNDCLASSA wc{};
        wc.lpfnWndProc = QuietParent;
        wc.lpszClassName = "TreeInputBenchParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, wc.lpszClassName, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                                 400, nullptr, nullptr, nullptr, nullptr);
        tree = CreateTreeWindow(lib, parent, 0, 0, 300, 360, TREE_STYLE_MULTISELECT, 0, 1);
        if (shaped) {
            font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                               "DejaVu Sans");
            SendMessageA(tree, WM_SETFONT, (WPARAM)font, 0);
        }
        ShowWindow(tree, SW_SHOW);
        // every line but the last begins with 'a'; the last with 'z'
        for (int32_t made = 0; made < LINE_LIMIT;) {
            const int32_t n = std::min<int32_t>(NODEDEF_MAX, LINE_LIMIT - made);
            NodeDef* defs = AllocNodeDefs(tree, n);
            for (int32_t i = 0; i < n; ++i) {
                const bool last = made + i == LINE_LIMIT - 1;
                std::string text = std::string(last ? (utf8 ? "\xC5\xBCulu " : "zulu ")
                                                    : (utf8 ? "\xC5\x82"
                                                              "alpha "
                                                            : "alpha ")) +
                                   (shaped ? "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D " : "") +
                                   std::to_string(made + i);
                SetNodeDefText(tree, defs, i, (int32_t)text.size(), text.c_str(), 0);
            }
            AddChildNodes(tree, nullptr, n, defs);
            FreeNodeDefs(tree, defs);
            made += n;
        }
        SetFocus(tree);
        PlatPaintAll();
    }
};

FullTree& Tree() {
    static FullTree t;
    return t;
}

template <typename Key> void PerKey(benchmark::State& state, Key key) {
    FullTree& t = Tree();
    TreeInstance* ti = GetTreeInstance(t.tree);
    if (!ti || ti->content.lineCount != LINE_LIMIT) {
        state.SkipWithError("the tree was not filled");
        return;
    }
    std::vector<double> us;
    for (auto _ : state) {
        state.PauseTiming();
        SetFocusLine(t.tree, 0);
        PlatPaintAll();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        key(t.tree);
        PlatPaintAll();
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        state.PauseTiming();
        if (ti->selection.focusLine != LINE_LIMIT - 1)
            state.SkipWithError("the key did not reach the end");
        state.ResumeTiming();
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["max_us"] = us.back();
    }
}

void BM_TypeAheadFirstToLast(benchmark::State& state) {
    // z, or in 65001 the capital Ż (C5 BB), which finds the last line by its lower case
    const WPARAM key = Tree().utf8 ? 0xBBC5 : 'z';
    PerKey(state, [key](HWND tree) { SendMessageA(tree, WM_CHAR, key, 0); });
}

void BM_EndFromLineZero(benchmark::State& state) {
    PerKey(state, [](HWND tree) {
        SendMessageA(tree, WM_KEYDOWN, VK_END, 0);
        SendMessageA(tree, WM_KEYUP, VK_END, 0);
    });
}

BENCHMARK(BM_TypeAheadFirstToLast)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndFromLineZero)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
