#include "apps/vesdir-pick/dialog_keys.h"

#include "vesdir32.h"

#include <array>

namespace {

// The controls in Tab order; the tree's place is the results' while they are shown.
std::array<HWND, 4> TabOrder(Picker& p) {
    HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID);
    HWND middle = p.results && IsWindowVisible(p.results) ? p.results : tree;
    return {p.findField, middle, p.ok, p.cancel};
}

// The control of the order that holds the focus (the browser's tree may hold it through a child).
int FocusIndex(const std::array<HWND, 4>& order, HWND focus) {
    for (HWND w = focus; w; w = GetParent(w))
        for (size_t i = 0; i < order.size(); i++)
            if (order[i] && order[i] == w) return (int)i;
    return -1;
}

} // namespace

bool DialogKey(Picker& p, const MSG& m) {
    if (m.message != WM_KEYDOWN || m.wParam != VK_TAB) return false;
    std::array<HWND, 4> order = TabOrder(p);
    int n = (int)order.size();
    int at = FocusIndex(order, GetFocus());
    int step = GetKeyState(VK_SHIFT) < 0 ? n - 1 : 1;
    int next = at < 0 ? (step == 1 ? 0 : n - 1) : (at + step) % n;
    for (int tries = 0; tries < n; tries++, next = (next + step) % n) {
        HWND w = order[next];
        if (w && IsWindowVisible(w) && IsWindowEnabled(w)) {
            SetFocus(w);
            break;
        }
    }
    return true;
}
