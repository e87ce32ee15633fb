// Costs of the window manager paths a tree control runs all the time: posting and pumping
// messages, scrolling the client area by one line and painting the uncovered band, and
// invalidating many single lines before one paint.
#include "platform/vesplat.h"
#include "platform/win32.h"

#include <benchmark/benchmark.h>

namespace {

// Times message pumping, scrolling and repainting on a child window that MakeWindow builds afresh
// for each benchmark. This procedure fills just the invalid rectangle, so paint cost follows the
// area a benchmark uncovers, and BeginPaint validates it so that the paint request is not
// repeated. Each benchmark ends with PlatResetWindows, after its timed loop.
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        PatBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, BLACKNESS);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

HWND MakeWindow() {
    // The class is registered once per process, as registering the same name a second time fails.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = Proc;
        // Windows expects a system colour index plus one here, which keeps index 0 distinct from a
        // null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "BenchWindow";
        registered = RegisterClassA(&wc);
    }
    HWND top = CreateWindowExA(0, "BenchWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
    HWND child =
        CreateWindowExA(0, "BenchWindow", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER, 10,
                        10, 400, 300, top, nullptr, nullptr, nullptr);
    PlatPaintAll();
    return child;
}

void PostAndPump(benchmark::State& state) {
    HWND w = MakeWindow();
    MSG m;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            PostMessageA(w, WM_USER, i, 0);
        // The null window takes messages for any window of the thread, and the loop empties the
        // queue, so no posted message carries over into the next iteration.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    state.SetItemsProcessed(state.iterations() * 100);
    PlatResetWindows();
}
BENCHMARK(PostAndPump);

void ScrollOneLineAndPaint(benchmark::State& state) {
    HWND w = MakeWindow();
    RECT r{0, 0, 300, 280};
    for (auto _ : state) {
        // Moving the content up 16 pixels invalidates the band from y 264 to 280, which
        // UpdateWindow then paints at once without going through the queue.
        ScrollWindow(w, 0, -16, &r, &r);
        UpdateWindow(w);
    }
    PlatResetWindows();
}
BENCHMARK(ScrollOneLineAndPaint);

void InvalidateLinesThenPaint(benchmark::State& state) {
    HWND w = MakeWindow();
    for (auto _ : state) {
        // Makes 18 touching strips, from y 0 to 288, which gather in one update region and so cost
        // a single WM_PAINT.
        for (int y = 0; y < 280; y += 16) {
            RECT line{0, y, 380, y + 16};
            InvalidateRect(w, &line, TRUE);
        }
        UpdateWindow(w);
    }
    PlatResetWindows();
}
BENCHMARK(InvalidateLinesThenPaint);

} // namespace

BENCHMARK_MAIN();
