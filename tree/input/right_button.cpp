// The right press: only a hit test and a notification; focus and selection stay as they are.
#include "tree/input/access.h"

void RightButtonHandler(HWND tree, WPARAM keys, LPARAM point) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || ti.keys->navKeyDown) return;
    ti.mouse->mouseActive = 1;
    if (NotifyInfo* hit = HitTestPoint(tree, GET_X_LPARAM(point), GET_Y_LPARAM(point))) {
        hit->flags |= NF_RIGHTBUTTON;
        NotifyOwner(tree, TN_RIGHTCLICK);
    }
    // the owner may have destroyed the control while it was being told
    if ((ti = input::StillThere(tree))) ti.mouse->mouseActive = 0;
}
