// A tree control in the test parent window, and direct access to its state.
#pragma once

#include "tests/support/library.h"
#include "tree/window/window.h"

namespace tree_test {

class TreeTest : public ves_test::LibraryTest {
  protected:
    HWND Create(uint32_t style = 0, DWORD exStyle = 0, int id = 221, int width = 200,
                int height = 120) {
        return CreateTreeWindow(library_, parent_, 10, 10, width, height, style, exStyle, id);
    }
    static TreeInstance* State(HWND tree) { return GetTreeInstance(tree); }

    // The default font's metrics as a fresh window DC reports them.
    TEXTMETRICA DefaultMetrics() {
        TEXTMETRICA tm{};
        HDC dc = GetDC(parent_);
        GetTextMetricsA(dc, &tm);
        ReleaseDC(parent_, dc);
        return tm;
    }
};

} // namespace tree_test
