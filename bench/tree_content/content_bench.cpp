// Filling and emptying a tree window with the browser's settings at 1,000, 10,000 and 32,767
// lines: appending children one call each (a one-definition block per call, as the browser
// does), inserting one definition at a time into a sorted parent with arrivals in random order,
// collapsing the parent of all of them, and clearing. Also the memory a node costs.
#include "frame/frame.h"
#include "platform/vesplat.h"
#include "tree/window/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Scene {
    HMODULE library = nullptr;
    HWND host = nullptr;
    HWND tree = nullptr;
    HBITMAP picture = nullptr;

    Scene() {
        library = LoadLibraryA("VESDIR32");
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "ContentBenchHost";
        RegisterClassA(&wc);
        host = CreateWindowExA(0, "ContentBenchHost", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                               300, nullptr, nullptr, nullptr, nullptr);
        tree = CreateTreeWindow(g_library.moduleInstance, host, 0, 0, 400, 300,
                                TREE_STYLE_ROOTCOLUMN, 0, 1);
        picture = LoadBitmapA(g_library.moduleInstance, MAKEINTRESOURCEA(1));
        SetTextGap(tree, 4);
        SetTextEndGap(tree, 4);
        SetDottedLines(tree, 1);
        DefineButton(tree, -1, 0, nullptr, nullptr, nullptr, nullptr, BD_CLICKTOGGLES);
        DefinePicture(tree, -1, 1, picture, nullptr, 0);
        SetPictureSlot(tree, 0, 23, 19, 1);
        SetPictureSlot(tree, 1, 23, 19, 1);
        SetLevelIndent(tree, 20);
        SetHighlightTextOnly(tree);
        SetLineColor(tree, 0);
        ShowWindow(tree, SW_SHOW);
        PlatPaintAll();
    }
    ~Scene() {
        DestroyWindow(host);
        PlatResetWindows();
        UnregisterClassA("ContentBenchHost", nullptr);
        if (picture) DeleteObject(picture);
        FreeLibrary(library);
    }

    // One node through one call; with a block of its own (the browser's way) or one reused.
    TreeNode* AddOne(TreeNode* parent, const std::string& text, NodeDef* reused = nullptr) {
        NodeDef* d = reused ? reused : AllocNodeDefs(tree, 1);
        SetNodeDefText(tree, d, 0, (int32_t)text.size(), text.c_str(), 0);
        SetNodeDefPicture(tree, d, 0, 0, 0);
        AddChildNodes(tree, parent, 1, d);
        TreeNode* node = GetNodeDefNode(tree, d, 0);
        if (!reused) FreeNodeDefs(tree, d);
        return node;
    }

    // A top node and lines - 1 children below it, appended in order.
    TreeNode* Fill(int lines, const std::vector<std::string>& names, bool blockPerCall = true) {
        NodeDef* reused = blockPerCall ? nullptr : AllocNodeDefs(tree, 1);
        TreeNode* top = AddOne(nullptr, "[Root]", reused);
        for (int k = 1; k < lines; ++k)
            AddOne(top, names[k - 1], reused);
        if (reused) FreeNodeDefs(tree, reused);
        return top;
    }
};

std::vector<std::string> Names(int count, bool shuffled) {
    std::vector<std::string> names;
    char buffer[32];
    for (int k = 0; k < count; ++k) {
        std::snprintf(buffer, sizeof buffer, "Object %05d", k);
        names.push_back(buffer);
    }
    if (shuffled) std::shuffle(names.begin(), names.end(), std::mt19937(7));
    return names;
}

void PerNode(benchmark::State& state, int nodes) {
    state.counters["nodes"] = nodes;
    state.counters["per_node"] = benchmark::Counter(
        (double)nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void AppendChildren(benchmark::State& state) {
    const int lines = (int)state.range(0);
    const bool blockPerCall = state.range(1) != 0;
    Scene scene;
    const auto names = Names(lines, false);
    for (auto _ : state) {
        scene.Fill(lines, names, blockPerCall);
        state.PauseTiming();
        ClearTree(scene.tree);
        state.ResumeTiming();
    }
    PerNode(state, lines);
}

void SortedInsert(benchmark::State& state) {
    const int lines = (int)state.range(0);
    Scene scene;
    const auto names = Names(lines, true);
    for (auto _ : state) {
        state.PauseTiming();
        TreeNode* top = scene.AddOne(nullptr, "[Root]");
        SetSorted(scene.tree, top, 0);
        state.ResumeTiming();
        for (int k = 1; k < lines; ++k)
            scene.AddOne(top, names[k - 1]);
        state.PauseTiming();
        ClearTree(scene.tree);
        state.ResumeTiming();
    }
    PerNode(state, lines);
}

void Collapse(benchmark::State& state) {
    const int lines = (int)state.range(0);
    Scene scene;
    const auto names = Names(lines, false);
    for (auto _ : state) {
        state.PauseTiming();
        TreeNode* top = scene.Fill(lines, names);
        state.ResumeTiming();
        RemoveChildNodes(scene.tree, top);
        state.PauseTiming();
        ClearTree(scene.tree);
        state.ResumeTiming();
    }
    PerNode(state, lines);
}

void Clear(benchmark::State& state) {
    const int lines = (int)state.range(0);
    Scene scene;
    const auto names = Names(lines, false);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Fill(lines, names);
        state.ResumeTiming();
        ClearTree(scene.tree);
    }
    PerNode(state, lines);
}

long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4096;
}

long PeakResidentBytes() {
    long peak = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
        std::fclose(f);
    }
    return peak * 1024;
}

// Resident memory per node beyond its text, for the tree filled to the line limit; runs first,
// so that the peak has not been raised by the other benchmarks yet.
void MemoryPerNode(benchmark::State& state) {
    const int lines = LINE_LIMIT;
    Scene scene;
    const auto names = Names(lines, false);
    long text = 0;
    for (const std::string& n : names)
        text += (long)n.size() + 1;
    double current = 0, peak = 0;
    for (auto _ : state) {
        const long before = ResidentBytes(), peakBefore = PeakResidentBytes();
        scene.Fill(lines, names);
        current = (double)(ResidentBytes() - before - text) / lines;
        peak = (double)(PeakResidentBytes() - peakBefore - text) / lines;
        ClearTree(scene.tree);
    }
    state.counters["rss_bytes_per_node"] = current;
    state.counters["peak_rss_bytes_per_node"] = peak;
}

} // namespace

// once only, whatever repetitions the command line asks for: a second run would find the memory
// of the first one ready for reuse
BENCHMARK(MemoryPerNode)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendChildren)
    ->ArgsProduct({{1000, 10000, LINE_LIMIT}, {0, 1}})
    ->ArgNames({"lines", "block_per_call"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(SortedInsert)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(LINE_LIMIT)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Collapse)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(LINE_LIMIT)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Clear)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(LINE_LIMIT)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
