// The drawing and string calls a tree repaint leans on.
#include "platform/vesplat.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times single drawing, string and heap calls, with the objects they work on made before the timed
// loop and released after it. The drawing benchmarks use Mem, a memory DC that holds its own
// bitmap for as long as it lives. Its members are initialised in declaration order, so the DC and
// the bitmap exist before one is selected into the other. GDI objects must not be deleted while
// selected, so the destructor restores the old bitmap first, and the benchmarks swap in stock
// objects before deleting a brush or font.
struct Mem {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp;
    HGDIOBJ old;
    Mem(int w, int h) : bmp(CreateCompatibleBitmap(nullptr, w, h)), old(SelectObject(dc, bmp)) {}
    ~Mem() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
};

void FillSolid640x480(benchmark::State& state) {
    Mem m(640, 480);
    HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
    RECT r{0, 0, 640, 480};
    for (auto _ : state)
        FillRect(m.dc, &r, b);
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    DeleteObject(b);
}
BENCHMARK(FillSolid640x480);

void PatternPatBlt640x480(benchmark::State& state) {
    Mem m(640, 480), pat(8, 8);
    SetPixel(pat.dc, 0, 0, 0);
    HBRUSH b = CreatePatternBrush(pat.bmp);
    SelectObject(m.dc, b);
    for (auto _ : state)
        PatBlt(m.dc, 0, 0, 640, 480, PATINVERT);
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    SelectObject(m.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}
BENCHMARK(PatternPatBlt640x480);

void BitBltCopy16x16(benchmark::State& state) {
    Mem dst(640, 480), src(16, 16);
    int i = 0;
    for (auto _ : state) {
        // The remainders keep the square inside the target: x is at most 623 and y at most 463, so
        // the 16 pixels end within 640 by 480 and nothing is clipped.
        BitBlt(dst.dc, (i * 16) % 624, (i * 7) % 464, 16, 16, src.dc, 0, 0, SRCCOPY);
        ++i;
    }
}
BENCHMARK(BitBltCopy16x16);

void TextOutLine(benchmark::State& state) {
    Mem m(640, 20);
    // Argument 0 keeps the DC's default font; 1 creates one whose negative height asks for 13
    // units of character height.
    HFONT f = state.range(0) ? CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, nullptr)
                             : nullptr;
    if (f) SelectObject(m.dc, f);
    const char text[] = "Organizational Unit: Engineering.Acme";
    for (auto _ : state)
        TextOutA(m.dc, 2, 2, text, sizeof text - 1);
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    if (f) DeleteObject(f);
}
BENCHMARK(TextOutLine)->Arg(0)->Arg(1);

void CompareNames(benchmark::State& state) {
    std::vector<std::string> names;
    // The multiplication scatters the numbers the same way on each run: User0, User919, User838
    // and so on.
    for (int i = 0; i < 64; ++i)
        names.push_back("User" + std::to_string(i * 7919 % 1000) + ".Sales.Acme");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lstrcmpiA(names[i % 64].c_str(), names[(i + 1) % 64].c_str()));
        ++i;
    }
}
BENCHMARK(CompareNames);

void HeapAllocFree(benchmark::State& state) {
    HANDLE heap = GetProcessHeap();
    for (auto _ : state) {
        void* p = HeapAlloc(heap, 0, 64);
        benchmark::DoNotOptimize(p);
        HeapFree(heap, 0, p);
    }
}
BENCHMARK(HeapAllocFree);

} // namespace

BENCHMARK_MAIN();
