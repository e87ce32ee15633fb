// The browser's tree as a tree of items: every line is a child by its index, and an item object
// is made only for a line someone asks for. Everything is read and done through the browser's
// host messages.
#include "a11y/objects.h"

#include "vesdir32.h"

namespace {

// The AtkObject must stay the first member: GObject and the cast in Tree() take a pointer to one
// as a pointer to the other. The bridge is borrowed.
struct VesTree {
    AtkObject parent;
    A11yBridge* bridge;
    HWND browser;
};
struct VesTreeClass {
    AtkObjectClass parent;
};
// line repeats the item's key in the bridge's items map. TellLines changes both together, since
// the item's methods read the browser by this number.
struct VesItem {
    AtkObject parent;
    A11yBridge* bridge;
    int line; // -1 once its line has gone
};
struct VesItemClass {
    AtkObjectClass parent;
};

void TreeSelectionInit(AtkSelectionIface* iface);
void TreeComponentInit(AtkComponentIface* iface);
void ItemActionInit(AtkActionIface* iface);

// The tree offers selection and position, an item only actions. The macros also expect the
// class_init and init functions below under exactly these names.
G_DEFINE_TYPE_WITH_CODE(VesTree, ves_tree, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, TreeSelectionInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, TreeComponentInit))
G_DEFINE_TYPE_WITH_CODE(VesItem, ves_item, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ItemActionInit))

VesTree* Tree(gpointer o) {
    return reinterpret_cast<VesTree*>(o);
}
VesItem* Item(gpointer o) {
    return reinterpret_cast<VesItem*>(o);
}

// ---- the tree
gint TreeChildCount(AtkObject* o) {
    // Asks the browser each time, so the count may be ahead of the bridge's snapshot until the
    // next refresh.
    return TreeLineCount(Tree(o)->browser);
}
AtkObject* TreeRefChild(AtkObject* o, gint i) {
    AtkObject* item = TreeItem(Tree(o)->bridge, i);
    // The caller of ref_child owns what it gets, while TreeItem only lends, so a reference is
    // added.
    return item ? ATK_OBJECT(g_object_ref(item)) : nullptr;
}
gint TreeIndexInParent(AtkObject* o) {
    return IndexInFrame(Tree(o)->bridge, o);
}
AtkStateSet* TreeStates(AtkObject* o) {
    HWND browser = Tree(o)->browser;
    AtkStateSet* s = atk_state_set_new();
    AddWindowStates(s, browser);
    atk_state_set_add_state(s, ATK_STATE_FOCUSABLE);
    if (GetWindowLongA(browser, GWL_STYLE) & BROWSE_STYLE_MULTISELECT)
        atk_state_set_add_state(s, ATK_STATE_MULTISELECTABLE);
    // The first test matters when the browser has no tree window: without it, no focus and no
    // window would be two nulls and compare as equal.
    if (GetFocus() && GetFocus() == TreeWindow(browser))
        atk_state_set_add_state(s, ATK_STATE_FOCUSED);
    return s;
}
void ves_tree_class_init(VesTreeClass* c) {
    AtkObjectClass* k = ATK_OBJECT_CLASS(c);
    k->get_n_children = TreeChildCount;
    k->ref_child = TreeRefChild;
    k->get_index_in_parent = TreeIndexInParent;
    k->ref_state_set = TreeStates;
}
void ves_tree_init(VesTree*) {}

std::vector<int> SelectedLines(HWND browser) {
    // The buffer is sized by the count the browser gives just before. With nothing selected, the
    // second message is not sent at all.
    std::vector<int32_t> lines((size_t)SendMessageA(browser, AMT_GETSELCOUNT, 0, 0));
    if (!lines.empty()) SendMessageA(browser, AMT_GETSELLINES, 0, (LPARAM)lines.data());
    return {lines.begin(), lines.end()};
}
// A selection made here is told to the browser's host as the tree's own would be.
void TellSelection(HWND browser) {
    // Posted and not sent, so the host handles it after the current request has been answered.
    PostMessageA(GetParent(browser), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(browser), BROWSE_CMD_SELCHANGE), (LPARAM)browser);
}
gboolean TreeAddSelection(AtkSelection* s, gint i) {
    HWND browser = Tree(s)->browser;
    // A line outside the tree is refused before any message goes out, and the host hears nothing
    // of it.
    if (i < 0 || i >= TreeLineCount(browser)) return FALSE;
    SendMessageA(browser, AMT_SELECTLINE, (WPARAM)i, 0);
    TellSelection(browser);
    return TRUE;
}
gint TreeSelectionCount(AtkSelection* s) {
    return (gint)SendMessageA(Tree(s)->browser, AMT_GETSELCOUNT, 0, 0);
}
AtkObject* TreeRefSelection(AtkSelection* s, gint i) {
    std::vector<int> lines = SelectedLines(Tree(s)->browser);
    if (i < 0 || i >= (gint)lines.size()) return nullptr;
    AtkObject* item = TreeItem(Tree(s)->bridge, lines[i]);
    return item ? ATK_OBJECT(g_object_ref(item)) : nullptr;
}
gboolean TreeIsChildSelected(AtkSelection* s, gint i) {
    LineState line;
    // The flags are looked at only after a successful read, since line is not set otherwise.
    return ReadLine(Tree(s)->browser, i, &line) && (line.flags & BROWSE_LINE_SELECTED);
}
void TreeSelectionInit(AtkSelectionIface* iface) {
    iface->add_selection = TreeAddSelection;
    iface->get_selection_count = TreeSelectionCount;
    iface->ref_selection = TreeRefSelection;
    iface->is_child_selected = TreeIsChildSelected;
}

void TreeExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType) {
    WindowExtents(Tree(c)->browser, x, y, w, h);
}
gboolean TreeGrabFocus(AtkComponent* c) {
    HWND tree = TreeWindow(Tree(c)->browser);
    if (!tree) return FALSE;
    SetFocus(tree);
    return TRUE;
}
void TreeComponentInit(AtkComponentIface* iface) {
    iface->get_extents = TreeExtents;
    iface->grab_focus = TreeGrabFocus;
}

// ---- an item: one line
bool ItemState(AtkObject* o, LineState* line) {
    VesItem* it = Item(o);
    return it->line >= 0 && ReadLine(it->bridge->browser, it->line, line);
}
const gchar* ItemName(AtkObject* o) {
    LineState line;
    // Set only when it differs, because atk_object_set_name tells listeners of a change. An item
    // whose line has gone keeps its last name.
    if (ItemState(o, &line) && (!o->name || line.text != o->name))
        atk_object_set_name(o, line.text.c_str());
    return o->name;
}
const gchar* ItemDescription(AtkObject* o) {
    LineState line;
    if (!ItemState(o, &line)) return nullptr;
    const char* d = ClassDescription(line.classId);
    if (d && (!o->description || std::string(d) != o->description))
        atk_object_set_description(o, d);
    return o->description;
}
// All lines are direct children of the tree whatever their level, so the line number is the index.
// It is -1 once the line has gone.
gint ItemIndexInParent(AtkObject* o) {
    return Item(o)->line;
}
AtkStateSet* ItemStates(AtkObject* o) {
    AtkStateSet* s = atk_state_set_new();
    LineState line;
    // An item that cannot be read is defunct and has no other state.
    if (!ItemState(o, &line)) {
        atk_state_set_add_state(s, ATK_STATE_DEFUNCT);
        return s;
    }
    HWND browser = Item(o)->bridge->browser;
    atk_state_set_add_state(s, ATK_STATE_VISIBLE);
    atk_state_set_add_state(s, ATK_STATE_SHOWING);
    atk_state_set_add_state(s, ATK_STATE_SELECTABLE);
    atk_state_set_add_state(s, ATK_STATE_FOCUSABLE);
    atk_state_set_add_state(s, ATK_STATE_TRANSIENT);
    if (!(line.flags & BROWSE_LINE_DISABLED)) {
        atk_state_set_add_state(s, ATK_STATE_ENABLED);
        atk_state_set_add_state(s, ATK_STATE_SENSITIVE);
    }
    if (line.flags & BROWSE_LINE_OPENABLE) atk_state_set_add_state(s, ATK_STATE_EXPANDABLE);
    if (line.flags & BROWSE_LINE_OPEN) atk_state_set_add_state(s, ATK_STATE_EXPANDED);
    if (line.flags & BROWSE_LINE_SELECTED) atk_state_set_add_state(s, ATK_STATE_SELECTED);
    // Both are needed: the browser marks its current line, and the tree window must really hold
    // the keyboard focus.
    if ((line.flags & BROWSE_LINE_FOCUS) && GetFocus() && GetFocus() == TreeWindow(browser))
        atk_state_set_add_state(s, ATK_STATE_FOCUSED);
    return s;
}
// The level as screen readers count it (the top is 1), and the parent line's item.
AtkAttributeSet* ItemAttributes(AtkObject* o) {
    LineState line;
    if (!ItemState(o, &line)) return nullptr;
    // ATK frees an attribute set with g_free, so the record and both strings come from GLib's
    // allocator. A line at level 0 is told as level "1".
    auto* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    a->name = g_strdup("level");
    a->value = g_strdup_printf("%d", line.level + 1);
    return g_slist_append(nullptr, a);
}
AtkRelationSet* ItemRelations(AtkObject* o) {
    AtkRelationSet* set = atk_relation_set_new();
    VesItem* it = Item(o);
    LineState line, above;
    if (!ItemState(o, &line) || line.level == 0) return set;
    for (int i = it->line - 1; i >= 0; --i) {
        if (!ReadLine(it->bridge->browser, i, &above) || above.level >= line.level) continue;
        AtkObject* parent = TreeItem(it->bridge, i);
        if (parent) atk_relation_set_add_relation_by_type(set, ATK_RELATION_NODE_CHILD_OF, parent);
        break;
    }
    return set;
}
void ves_item_class_init(VesItemClass* c) {
    AtkObjectClass* k = ATK_OBJECT_CLASS(c);
    k->get_name = ItemName;
    k->get_description = ItemDescription;
    k->get_index_in_parent = ItemIndexInParent;
    k->ref_state_set = ItemStates;
    k->get_attributes = ItemAttributes;
    k->ref_relation_set = ItemRelations;
}
void ves_item_init(VesItem* it) {
    it->line = -1;
}

// ---- an item's actions
const char* const kItemActions[] = {"expand", "collapse", "select", "activate"};
gint ItemActionCount(AtkAction*) {
    return (gint)G_N_ELEMENTS(kItemActions);
}
const gchar* ItemActionName(AtkAction*, gint i) {
    return i >= 0 && i < (gint)G_N_ELEMENTS(kItemActions) ? kItemActions[i] : nullptr;
}
gboolean ItemDo(AtkAction* a, gint i) {
    VesItem* it = Item(a);
    HWND browser = it->bridge->browser;
    LineState line;
    // A disabled line refuses every action, and so does one that has gone.
    if (!ItemState(ATK_OBJECT(a), &line) || (line.flags & BROWSE_LINE_DISABLED)) return FALSE;
    switch (i) {
    case 0:
    case 1:
        // The last argument is 1 to open and 0 to close. A nonzero answer means the browser did
        // not do it, and then nothing is marked as changed.
        if (SendMessageA(browser, AMT_OPENLINE, (WPARAM)it->line, i == 0) != 0) return FALSE;
        it->bridge->treeDirty = true;
        return TRUE;
    case 2:
    case 3:
        // Selecting and activating begin alike. The selection change is posted before the OK, so
        // the host gets to hear of the new line before it is asked to accept it.
        SendMessageA(browser, AMT_SELECTLINE, (WPARAM)it->line, 0);
        TellSelection(browser);
        // As the dialog's default button: OK with this line selected.
        if (i == 3) PostMessageA(it->bridge->frameWindow, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        it->bridge->treeDirty = true;
        return TRUE;
    default:
        return FALSE;
    }
}
void ItemActionInit(AtkActionIface* iface) {
    iface->get_n_actions = ItemActionCount;
    iface->get_name = ItemActionName;
    iface->do_action = ItemDo;
}

} // namespace

// The caller gets the only reference and hands it to the frame's list. The frame must exist by
// now, as it becomes the parent.
AtkObject* NewTreeObject(A11yBridge* b, HWND browser) {
    auto* t = static_cast<VesTree*>(g_object_new(ves_tree_get_type(), nullptr));
    t->bridge = b;
    t->browser = browser;
    AtkObject* o = ATK_OBJECT(t);
    atk_object_initialize(o, nullptr);
    o->role = ATK_ROLE_TREE;
    atk_object_set_name(o, "Directory");
    atk_object_set_parent(o, b->frame);
    return o;
}

AtkObject* TreeItem(A11yBridge* b, int line) {
    // Checked against the browser's present count and before the map, so an item left over from a
    // longer tree is not handed out before the next refresh.
    if (line < 0 || line >= TreeLineCount(b->browser)) return nullptr;
    auto found = b->items.find(line);
    if (found != b->items.end()) return found->second;
    auto* it = static_cast<VesItem*>(g_object_new(ves_item_get_type(), nullptr));
    it->bridge = b;
    it->line = line;
    AtkObject* o = ATK_OBJECT(it);
    atk_object_initialize(o, nullptr);
    o->role = ATK_ROLE_TREE_ITEM;
    atk_object_set_parent(o, b->tree);
    // The map keeps the reference made by g_object_new. TellLines releases it when the line goes,
    // A11yStop at the end.
    b->items[line] = o;
    return o;
}
int ItemLine(AtkObject* item) {
    return Item(item)->line;
}
// Changes only the item's own number; the caller has to move its key in the map.
void SetItemLine(AtkObject* item, int line) {
    Item(item)->line = line;
}
void MarkItemGone(AtkObject* item) {
    // Set before the signal, so that a listener that asks for the states in reply already gets
    // defunct.
    Item(item)->line = -1;
    atk_object_notify_state_change(item, ATK_STATE_DEFUNCT, TRUE);
}
