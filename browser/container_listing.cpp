// Filling the tree from the directory: the "[Root]" node, the path down to the start container,
// the container selection that sets the client's name context, and the listing of a container.
#include "browser/browser.h"
#include "browser/listing_order.h"
#include "frame/frame.h"
#include "tree/input/input.h"

namespace {

const char kRootText[] = "[Root]";

bool IsRootText(const char* text) {
    return text && lstrcmpiA(text, kRootText) == 0;
}

bool IsContainerData(const ObjectData* data) {
    return data && (data->objectFlags & DS_CONTAINER_ENTRY);
}

// A name under construction that refuses to grow past its capacity.
struct NameBuilder {
    char* text;
    int capacity; // characters, terminator excluded
    int length = 0;
    bool overflow = false;
    NameBuilder(char* buffer, int chars) : text(buffer), capacity(chars) { text[0] = 0; }
    void Append(const char* s) {
        int n = lstrlenA(s);
        if (overflow || length + n > capacity) {
            overflow = true;
            return;
        }
        for (int i = 0; i < n; ++i)
            text[length + i] = s[i];
        length += n;
        text[length] = 0;
    }
};

void ClassAndPicture(BrowserInstance* b, const char* baseClass, uint32_t* classId,
                     int32_t* picture) {
    if (FindObjectClass(baseClass, classId)) {
        *picture = ClassPictureOf(b, *classId);
    } else {
        *classId = CLASS_UNDEFINED;
        *picture = b->undefinedPicture;
    }
}

void MarkEmpty(HWND tree, TreeNode* node) {
    node->button = 0;
    InvalidateNodeLine(tree, node);
    MessageBeep(0);
}

// The objects past the line limit cost one box, and the host hears how many there were.
void ReportLeftOut(HWND tree, int32_t leftOut) {
    HWND browser = GetParent(tree);
    BrowserInstance* b = GetBrowserInstance(browser);
    if (b) b->leftOut = leftOut;
    if (leftOut == 0) return;
    ShowControlError(tree, TREE_ERR_TOOMANYNODES, nullptr);
    SetFocus(tree);
    PostMessageA(GetParent(browser), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(browser), BROWSE_CMD_LEFTOUT), (LPARAM)browser);
}

} // namespace

int SelectContainer(HWND tree, TreeNode* node) {
    HWND browser = GetParent(tree);
    BrowserInstance* b = GetBrowserInstance(browser);
    if (!b || !node) return TREE_ERR_BADPARAM;

    // Deep paths of long names can exceed a directory name; such a name is refused rather than
    // cut, since a cut name would select some other container.
    char full[LEVEL_LIMIT * (NW_MAX_DN_CHARS + 1) + 1];
    NameBuilder name(full, NW_MAX_DN_CHARS);
    const char* text = GetNodeText(tree, node);
    name.Append(text ? text : "");
    if (!IsRootText(text)) {
        auto* data = static_cast<const ObjectData*>(GetNodeData(tree, node));
        if (data && !IsContainerData(data)) name = NameBuilder(full, NW_MAX_DN_CHARS);
        for (TreeNode* p = GetParentNode(tree, node); p; p = GetParentNode(tree, p)) {
            auto* pd = static_cast<const ObjectData*>(GetNodeData(tree, p));
            const char* pt = GetNodeText(tree, p);
            if (!IsContainerData(pd) || IsRootText(pt)) continue;
            if (name.length) name.Append(".");
            name.Append(pt ? pt : "");
        }
    }
    if (name.overflow) {
        ShowControlError(tree, ERR_DN_TOO_LONG, "NWDSSetContext");
        return ERR_DN_TOO_LONG;
    }
    lstrcpynA(b->contextName, full, sizeof b->contextName);

    int rc = g_client.NWDSSetContext(b->context, DCK_NAME_CONTEXT, b->contextName);
    if (rc < 0) {
        ShowControlError(tree, rc, "NWDSSetContext");
        return rc;
    }
    char back[NW_MAX_DN_CHARS + 1] = {};
    rc = g_client.NWDSGetContext(b->context, DCK_NAME_CONTEXT, back);
    if (rc < 0) {
        ShowControlError(tree, rc, "NWDSGetContext");
        return rc;
    }
    back[NW_MAX_DN_CHARS] = 0;
    lstrcpynA(b->contextName, back, sizeof b->contextName);
    return 0;
}

int ListContainer(HWND tree, TreeNode* node) {
    HWND browser = GetParent(tree);
    BrowserInstance* b = GetBrowserInstance(browser);
    if (!b || !node) return -1;

    // Listing on after a failed selection would list some other container under this node.
    if (SelectContainer(tree, node) < 0) return 0;

    auto* nodeData = static_cast<const ObjectData*>(GetNodeData(tree, node));
    char base[NW_MAX_DN_CHARS + 1] = {};
    if (nodeData && !IsContainerData(nodeData)) {
        const char* text = GetNodeText(tree, node);
        lstrcpynA(base, text ? text : "", sizeof base);
    }

    b->leftOut = 0;
    BeginWait();
    int32_t iteration = NW_NO_MORE_ITERATIONS;
    ListingOrder order(tree, node);
    bool blockFailed = false;
    const int kMaxEmptyBatches = 1000;
    int emptyBatches = 0;

    // Ends the listing after a failure: what was read so far stays in the tree.
    auto fail = [&](int code, const char* entry) {
        order.Flush(&blockFailed);
        if (!blockFailed) ShowControlError(browser, code, entry);
        EndWait();
        return 0;
    };

    do {
        int rc;
        const char* entry;
        if (b->searchMode) {
            entry = "NWDSSearch";
            rc = g_client.NWDSSearch(b->context, base, DS_SEARCH_SUBORDINATES, 1, b->filterBuffer,
                                     1, 0, nullptr, &iteration, 0, nullptr, b->resultBuffer);
        } else {
            entry = "NWDSList";
            rc = g_client.NWDSList(b->context, base, &iteration, b->resultBuffer);
        }
        if (rc == ERR_SIZE_LIMIT_EXCEEDED) {
            // The client stops a listing just past what the tree can hold: when the objects that
            // came already fill the lines left, that is the line limit, with more left out than
            // anyone counted. Fewer mean the server's own limit, which is its error.
            order.Flush(&blockFailed);
            if (!blockFailed) {
                if (order.LeftOut() > 0)
                    ReportLeftOut(tree, -1);
                else
                    ShowControlError(browser, rc, entry);
            }
            EndWait();
            return 0;
        }
        if (rc < 0) return fail(rc, entry);
        uint32_t count = 0;
        rc = g_client.NWDSGetObjectCount(b->context, b->resultBuffer, &count);
        if (rc < 0) return fail(rc, "NWDSGetObjectCount");

        if (count == 0) {
            // A filtered batch may hold nothing while more follow: reading goes on as long as
            // the client says so (within reason), and only a container left without children
            // loses its button.
            if (iteration != NW_NO_MORE_ITERATIONS && ++emptyBatches < kMaxEmptyBatches) continue;
            int added = order.Flush(&blockFailed);
            if (!blockFailed && added == 0 && order.LeftOut() == 0) MarkEmpty(tree, node);
            EndWait();
            if (!blockFailed) ReportLeftOut(tree, order.LeftOut());
            return 0;
        }
        emptyBatches = 0;

        for (uint32_t i = 0; i < count; ++i) {
            char name[NW_MAX_DN_CHARS + 1] = {};
            uint32_t attrCount = 0;
            Object_Info_T info = {};
            rc = g_client.NWDSGetObjectName(b->context, b->resultBuffer, name, &attrCount, &info);
            if (rc < 0) return fail(rc, "NWDSGetObjectName");
            name[NW_MAX_DN_CHARS] = 0;
            info.baseClass[sizeof info.baseClass - 1] = 0;

            uint32_t classId;
            int32_t picture;
            ClassAndPicture(b, info.baseClass, &classId, &picture);

            intptr_t verdict = 0;
            if (b->objectHook) {
                if (b->hookData)
                    verdict = reinterpret_cast<ObjectHook3>(b->objectHook)(name, (int32_t)classId,
                                                                           b->hookData);
                else
                    verdict = reinterpret_cast<ObjectHook2>(b->objectHook)(name, (int32_t)classId);
            }
            if (verdict == HOOK_SKIP) continue;

            ObjectData data = {info.objectFlags, classId, 0};
            // An object the client calls a container opens too, whatever its class (one that
            // holds others).
            bool opens = BrowseIsContainerClass((int32_t)classId) || IsContainerData(&data);
            rc = order.Add(name, data, picture, verdict == HOOK_DISABLE, opens, b->buttonSet);
            if (rc == TREE_ERR_NOMEMORY) return fail(TREE_ERR_NOMEMORY, nullptr);
            if (rc < 0) {
                // Every further object would be refused the same way: one box, not one each.
                // Nothing was added, so the container loses a button that could never open.
                EndWait();
                ShowControlError(tree, rc, nullptr);
                SetFocus(tree);
                MarkEmpty(tree, node);
                return 0;
            }
        }
    } while (iteration != NW_NO_MORE_ITERATIONS);

    int added = order.Flush(&blockFailed);
    if (blockFailed) {
        EndWait();
        return 0;
    }
    if (added == 0 && order.LeftOut() == 0) MarkEmpty(tree, node);
    EndWait();
    ReportLeftOut(tree, order.LeftOut());
    return 1;
}

int FindInsertPosition(HWND tree, TreeNode* parent, TreeNode** sibling, uint32_t classId,
                       const char* name) {
    *sibling = nullptr;
    int order = ClassOrderValue(classId);
    for (TreeNode* c = GetFirstChild(tree, parent); c; c = GetNextSibling(tree, c)) {
        auto* data = static_cast<const ObjectData*>(GetNodeData(tree, c));
        if (!data) return 0;
        if (CompareObjectKeys(ClassOrderValue(data->classId), GetNodeText(tree, c), order, name) >
            0) {
            *sibling = c;
            return 0;
        }
    }
    return 0;
}

int AddRootNode(HWND tree, uint32_t startFlags) {
    BrowserInstance* b = GetBrowserInstance(GetParent(tree));
    if (!b) return -1;
    NodeDef* defs = AllocNodeDefs(tree, 1);
    int rc = TREE_ERR_NOMEMORY;
    TreeNode* root = nullptr;
    if (defs) {
        rc = SetNodeDefText(tree, defs, 0, (int32_t)sizeof kRootText - 1, kRootText, 0);
        if (rc >= 0) {
            SetNodeDefButton(tree, defs, 0, b->buttonSet);
            SetNodeDefPicture(tree, defs, 0, 0, b->rootPicture);
            SetNodeDefColor(tree, defs, 0, 0xFF0000);
            rc = AddChildNodes(tree, nullptr, 1, defs);
            root = GetNodeDefNode(tree, defs, 0);
        }
    }
    ShowControlError(tree, rc, nullptr);
    if (defs) FreeNodeDefs(tree, defs);
    if (rc < 0 || !root) return -1;

    if (IsRootText(b->contextName)) {
        SelectLine(tree, GetNodeLine(tree, root), 1);
        return 0;
    }
    OpenStartPath(tree, startFlags, root);
    return 0;
}

int OpenStartPath(HWND tree, uint32_t startFlags, TreeNode* root) {
    HWND browser = GetParent(tree);
    BrowserInstance* b = GetBrowserInstance(browser);
    if (!b || !root) return -1;

    char path[NW_MAX_DN_CHARS + 1] = {};
    int rc;
    if (startFlags & BROWSE_TYPED_NAMES) {
        lstrcpynA(path, b->contextName, sizeof path);
    } else {
        rc = g_client.NWDSRemoveAllTypes(b->context, b->contextName, path);
        if (rc < 0) {
            ShowControlError(browser, rc, "NWDSRemoveAllTypes");
            return rc;
        }
        path[NW_MAX_DN_CHARS] = 0;
    }
    rc = g_client.NWDSSetContext(b->context, DCK_NAME_CONTEXT, kRootText);
    if (rc < 0) {
        ShowControlError(browser, rc, "NWDSSetContext");
        return rc;
    }

    // Components split at the dots that are not escaped with a backslash.
    int starts[NW_MAX_DN_CHARS + 1], lengths[NW_MAX_DN_CHARS + 1], parts = 0;
    const char* start = path;
    for (const char* p = path;;) {
        if (*p == '.' || *p == 0) {
            if (p > start) {
                starts[parts] = (int)(start - path);
                lengths[parts] = (int)(p - start);
                ++parts;
            }
            if (*p == 0) break;
            start = ++p;
            continue;
        }
        if (*p == '\\' && p[1]) p = CharNextA(p);
        p = CharNextA(p);
    }

    char full[NW_MAX_DN_CHARS + 1] = {};
    TreeNode* parent = root;
    for (int c = parts - 1; c >= 0; --c) {
        char component[NW_MAX_DN_CHARS + 1];
        lstrcpynA(component, path + starts[c], lengths[c] + 1);
        char next[NW_MAX_DN_CHARS + 1];
        NameBuilder nextName(next, NW_MAX_DN_CHARS);
        nextName.Append(component);
        if (full[0]) {
            nextName.Append(".");
            nextName.Append(full);
        }

        char distinguished[NW_MAX_DN_CHARS + 1] = {};
        Object_Info_T info = {};
        rc = g_client.NWDSReadObjectInfo(b->context, component, distinguished, &info);
        if (rc < 0) {
            ShowControlError(browser, rc, "NWDSReadObjectInfo");
            return rc;
        }
        info.baseClass[sizeof info.baseClass - 1] = 0;
        uint32_t classId;
        int32_t picture;
        ClassAndPicture(b, info.baseClass, &classId, &picture);

        // A level whose node cannot be made is reported and left out; the walk goes on below
        // the last node made.
        NodeDef* defs = AllocNodeDefs(tree, 1);
        int added = TREE_ERR_NOMEMORY;
        if (defs) {
            ObjectData data = {info.objectFlags, classId, 0};
            if (SetNodeDefText(tree, defs, 0, lengths[c], component, 0) >= 0 &&
                SetNodeDefData(tree, defs, 0, sizeof data, &data) >= 0) {
                SetNodeDefButton(tree, defs, 0, b->buttonSet);
                SetNodeDefPicture(tree, defs, 0, 0, picture);
                added = AddChildNodes(tree, parent, 1, defs);
            }
        }
        ShowControlError(tree, added, nullptr);
        rc = g_client.NWDSSetContext(b->context, DCK_NAME_CONTEXT, next);
        if (rc < 0) {
            if (defs) FreeNodeDefs(tree, defs);
            ShowControlError(browser, rc, "NWDSSetContext");
            return rc;
        }
        lstrcpynA(full, next, sizeof full);
        if (defs) {
            if (TreeNode* node = GetNodeDefNode(tree, defs, 0)) parent = node;
            FreeNodeDefs(tree, defs);
        }
    }
    SelectLine(tree, GetNodeLine(tree, parent), 1);
    ListContainer(tree, parent);
    return 1;
}
