// The parts of a tree window's record as content and input see them.
#include "tree/content/access.h"
#include "tree/input/access.h"
#include "tree/window/window.h"

content::Parts content::PartsOf(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || !ti->lines) return {};
    return {ti->lines, &ti->content, &ti->view, &ti->scroll, &ti->selection, &ti->mouse};
}

input::Parts input::PartsOf(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || !ti->lines) return {};
    return {ti->lines,      &ti->content, &ti->view,  &ti->scroll,
            &ti->selection, &ti->keys,    &ti->mouse, ti->notifyInfo};
}
