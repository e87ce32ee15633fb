// Full repaint of an 800 x 600 tree window and a one-line scroll, at 100 and 32,767 lines, with
// the built-in font and a TrueType font; in 65001 also with names in Hebrew, Arabic, Devanagari
// and Latin beside Hebrew, which the TrueType path reorders and shapes. On a shared machine run it
// with
//   --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//   --benchmark_report_aggregates_only=true
// and compare the medians.
#include "frame/frame.h"
#include "platform/vesplat.h"
#include "tree/window/window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Scene {
    HMODULE library = nullptr;
    HWND host = nullptr;
    HWND tree = nullptr;
    HFONT font = nullptr;
    std::vector<HBITMAP> bitmaps;

    Scene(int lines, bool trueType, bool world) {
        // VES_BENCH_CODEPAGE=65001: the same painting with UTF-8 as the ANSI code page.
        if (const char* cp = std::getenv("VES_BENCH_CODEPAGE"))
            PlatSetCodePage((UINT)std::atoi(cp));
        library = LoadLibraryA("VESDIR32");
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "RenderBenchHost";
        RegisterClassA(&wc);
        host = CreateWindowExA(0, "RenderBenchHost", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                               nullptr, nullptr, nullptr, nullptr);
        tree = CreateTreeWindow(g_library.moduleInstance, host, 0, 0, 800, 600,
                                TREE_STYLE_ROOTCOLUMN | TREE_STYLE_MULTISELECT, 0, 1);
        for (int id : {1, 3, 5})
            bitmaps.push_back(LoadBitmapA(g_library.moduleInstance, MAKEINTRESOURCEA(id)));
        SetTextGap(tree, 4);
        SetTextEndGap(tree, 4);
        SetDottedLines(tree, 1);
        DefineButton(tree, -1, 0, nullptr, nullptr, nullptr, nullptr, BD_CLICKTOGGLES);
        for (HBITMAP b : bitmaps)
            DefinePicture(tree, -1, 1, b, nullptr, 0);
        SetPictureSlot(tree, 0, 23, 19, 1);
        SetPictureSlot(tree, 1, 23, 19, 1);
        SetLevelIndent(tree, 20);
        SetHighlightTextOnly(tree);
        SetLineColor(tree, 0);
        if (trueType) {
            font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                               "DejaVu Sans");
            SendMessageA(tree, WM_SETFONT, (WPARAM)font, 0);
        }
        Fill(lines, world && GetACP() == CP_UTF8);
        ShowWindow(tree, SW_SHOW);
        PlatPaintAll();
    }

    // containers of 50 children each, some of them with children of their own
    void Fill(int lines, bool world) {
        static const char* const kWorld[] = {
            "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ",                                         // Hebrew
            "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ",                                 // Arabic
            "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 ", // Devanagari
            "Sales \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", // Latin and Hebrew
        };
        NodeDef* def = AllocNodeDefs(tree, 1);
        std::vector<TreeNode*> parents;
        int made = 0;
        TreeNode* container = nullptr;
        while (made < lines) {
            TreeNode* parent = nullptr;
            int picture = 0;
            if (made % 50 != 0) {
                parent = container;
                picture = made % 7 == 0 ? 1 : 2;
            }
            // the same text lengths whatever the line count, so that only the count differs
            char number[16];
            std::snprintf(number, sizeof number, "%05d", made);
            std::string text = (world ? std::string(kWorld[made % 4]) : std::string()) +
                               (parent ? "Object " : "Container ") + number;
            SetNodeDefText(tree, def, 0, (int32_t)text.size(), text.c_str(), 0);
            SetNodeDefPicture(tree, def, 0, 0, picture);
            SetNodeDefButton(tree, def, 0, parent ? -1 : 0);
            AddChildNodes(tree, parent, 1, def);
            if (!parent) container = GetNodeDefNode(tree, def, 0);
            ++made;
        }
        FreeNodeDefs(tree, def);
    }

    ~Scene() {
        DestroyWindow(host);
        PlatResetWindows();
        UnregisterClassA("RenderBenchHost", nullptr);
        if (font) DeleteObject(font);
        for (HBITMAP b : bitmaps)
            DeleteObject(b);
        FreeLibrary(library);
    }
};

void FullRepaint(benchmark::State& state) {
    Scene scene((int)state.range(0), state.range(1) != 0, state.range(2) != 0);
    TreeInstance* ti = GetTreeInstance(scene.tree);
    // somewhere in the middle, with the keyboard focus, a focus line and selected lines in view
    ScrollVertical(scene.tree, MAKEWPARAM(SB_THUMBTRACK, ti->scroll.maxTopLine / 2));
    SetFocus(scene.tree);
    const int32_t focus = ti->scroll.topLine + ti->view.visibleLineSpan / 2;
    SetCurrentNode(scene.tree, GetLineNode(scene.tree, focus), 0, 0);
    for (int32_t line : {focus, focus + 1, focus + 3})
        SelectLine(scene.tree, line, 1);
    PlatPaintAll();
    if (!ti->keys.hasFocus || !IsFocusLineVisible(scene.tree) || ti->selection.selectedCount != 3) {
        state.SkipWithError("the scene has no focus line and selection in view");
        return;
    }
    for (auto _ : state) {
        InvalidateRect(scene.tree, nullptr, TRUE);
        PlatPaintAll();
    }
    state.counters["lines"] = ti->content.lineCount;
}

void OneLineScroll(benchmark::State& state) {
    Scene scene((int)state.range(0), state.range(1) != 0, state.range(2) != 0);
    TreeInstance* ti = GetTreeInstance(scene.tree);
    int direction = SB_LINEDOWN;
    for (auto _ : state) {
        if (ti->scroll.topLine == ti->scroll.maxTopLine) direction = SB_LINEUP;
        if (ti->scroll.topLine == 0) direction = SB_LINEDOWN;
        ScrollVertical(scene.tree, direction);
        PlatPaintAll();
    }
}

} // namespace

BENCHMARK(FullRepaint)
    ->ArgsProduct({{100, 32767}, {0, 1}, {0, 1}})
    ->ArgNames({"lines", "truetype", "world"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(OneLineScroll)
    ->ArgsProduct({{100, 32767}, {0, 1}, {0, 1}})
    ->ArgNames({"lines", "truetype", "world"})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
