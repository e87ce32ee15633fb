// The tree opened down to an object a host names (AMT_SELECTNAME): each container on the way is
// listed as the user would open it, and the object is selected alone.
#include "browser/browser.h"
#include "tree/content/content.h"
#include "tree/input/input.h"

namespace {

// Byte for byte: two siblings may differ in case or compose alike and still be two objects.
bool SameText(const char* nodeText, const char* text, int length) {
    if (!nodeText || lstrlenA(nodeText) != length) return false;
    int i = 0;
    while (i < length && nodeText[i] == text[i])
        ++i;
    return i == length;
}

// A node whose text is the component [text, text + length).
TreeNode* ChildNamed(HWND tree, TreeNode* parent, const char* text, int length) {
    for (TreeNode* c = GetFirstChild(tree, parent); c; c = GetNextSibling(tree, c))
        if (SameText(GetNodeText(tree, c), text, length)) return c;
    return nullptr;
}

// What the user could open: the top, or a container that is not disabled.
bool Openable(HWND tree, TreeNode* node) {
    auto* data = static_cast<const ObjectData*>(GetNodeData(tree, node));
    if (!data) return GetParentNode(tree, node) == nullptr;
    return (data->objectFlags & DS_CONTAINER_ENTRY) && !IsNodeDisabled(tree, node);
}

// A container shown by the start path holds that path alone: it is listed afresh, as the user
// would close and open it, once a name leads elsewhere.
TreeNode* ListedChildNamed(HWND tree, TreeNode* parent, const char* text, int length) {
    if (TreeNode* c = ChildNamed(tree, parent, text, length)) return c;
    if (!Openable(tree, parent)) return nullptr;
    if (GetFirstChild(tree, parent)) RemoveChildNodes(tree, parent);
    // What a listing that fails before it starts left out is not this one's.
    if (BrowserInstance* b = GetBrowserInstance(GetParent(tree))) b->leftOut = 0;
    ListContainer(tree, parent);
    return ChildNamed(tree, parent, text, length);
}

// The components of name, split at the dots that are not escaped with a backslash; false for an
// empty one.
bool SplitName(const char* name, int* starts, int* lengths, int* parts) {
    *parts = 0;
    const char* start = name;
    for (const char* p = name;;) {
        if (*p == '.' || *p == 0) {
            if (p == start) return false;
            starts[*parts] = (int)(start - name);
            lengths[*parts] = (int)(p - start);
            ++*parts;
            if (*p == 0) return true;
            start = ++p;
            continue;
        }
        if (*p == '\\' && p[1]) p = CharNextA(p);
        p = CharNextA(p);
    }
}

// The node of a full name, its containers listed on the way, or the BROWSE_NAME_ reason.
TreeNode* OpenDownTo(HWND tree, BrowserInstance* b, const char* name, LRESULT* failure) {
    *failure = BROWSE_NAME_BAD;
    TreeNode* node = GetLineNode(tree, 0); // [Root]
    int starts[NW_MAX_DN_CHARS + 1], lengths[NW_MAX_DN_CHARS + 1], parts = 0;
    if (!node || !b->started || !name || !*name || lstrlenA(name) > NW_MAX_DN_CHARS) return nullptr;
    if (SameText(GetNodeText(tree, node), name, lstrlenA(name))) return node;
    if (!SplitName(name, starts, lengths, &parts)) return nullptr;
    for (int c = parts - 1; c >= 0 && node; --c)
        node = ListedChildNamed(tree, node, name + starts[c], lengths[c]);
    if (!node) *failure = b->leftOut ? BROWSE_NAME_LEFTOUT : BROWSE_NAME_NOTSHOWN;
    return node;
}

} // namespace

LRESULT SelectObjectNamed(HWND browser, const char* name) {
    BrowserInstance* b = GetBrowserInstance(browser);
    HWND tree = GetBrowserTree(browser);
    if (!b || !tree) return BROWSE_NAME_BAD;
    LRESULT failure = 0;
    TreeNode* node = OpenDownTo(tree, b, name, &failure);
    // Nothing stays selected that is not the object asked for, so that OK cannot pick another.
    SelectLine(tree, -1, 0);
    if (!node) return failure;
    int32_t line = GetNodeLine(tree, node);
    SetFocusLine(tree, line);
    SelectLine(tree, line, 1);
    return line;
}
