// The bridge's life and what it tells: started when a bus is there, served while the display
// waits, and after each wait the windows and the tree are compared with what was last told.
#include "a11y/objects.h"

#include "display/display.h"
#include "vesdir32.h"

#include <atk-bridge.h>

#include <cstdlib>
#include <cstring>

namespace {

// ATK asks for its root through a class function without a context.
A11yBridge* g_bridge = nullptr;

// A11yStart installs this in ATK's util class. The pointer is borrowed, and null before a start
// and after A11yStop.
AtkObject* GetRoot() {
    return g_bridge ? g_bridge->app : nullptr;
}
const gchar* ToolkitName() {
    return "VESDIR32";
}
const gchar* ToolkitVersion() {
    return "1";
}

// ATK leaves event listeners to the toolkit: "Toolkit:Type:signal[:detail]" becomes an emission
// hook on that type's signal, so that atk-bridge hears every object's signals.
guint AddGlobalListener(GSignalEmissionHook listener, const gchar* eventType) {
    // At most four parts: "Gtk:AtkObject:children-changed:add" gives the type in parts[1], the
    // signal in parts[2] and the detail in parts[3]. The toolkit's name in parts[0] is not looked
    // at.
    gchar** parts = g_strsplit(eventType, ":", 4);
    guint id = 0;
    if (g_bridge && g_strv_length(parts) >= 3) {
        GType type = g_type_from_name(parts[1]);
        // A class registers its signals when it is first initialised, so the class is referenced
        // before the lookup; otherwise the signal of a type not yet used would not be found.
        // Interface types are not classed and get no reference.
        gpointer klass = type && G_TYPE_IS_CLASSED(type) ? g_type_class_ref(type) : nullptr;
        guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            GQuark detail = parts[3] ? g_quark_from_string(parts[3]) : 0;
            // The hook's data is its own copy of the event string, which GLib frees with g_free
            // when the hook is removed.
            gulong hook =
                g_signal_add_emission_hook(signal, detail, listener, g_strdup(eventType), g_free);
            g_bridge->hooks.push_back({signal, hook});
            // The id is the slot's index plus one: the first hook gets 1, and 0 is left to mean
            // that nothing was hooked.
            id = (guint)g_bridge->hooks.size();
        }
        if (klass) g_type_class_unref(klass);
    }
    g_strfreev(parts);
    return id;
}
void RemoveGlobalListener(guint id) {
    if (!g_bridge || id == 0 || id > g_bridge->hooks.size()) return;
    auto& [signal, hook] = g_bridge->hooks[id - 1];
    if (hook) g_signal_remove_emission_hook(signal, hook);
    // The slot is zeroed and not erased, so that the ids given out later still point at their own
    // slots. A second removal of the same id then does nothing.
    hook = 0;
}

// Stops at the first line that cannot be read, so the result may be shorter than the count. One
// LineState serves all rounds because a successful ReadLine sets its every field.
std::vector<LineState> Snapshot(HWND browser) {
    std::vector<LineState> lines;
    int count = TreeLineCount(browser);
    lines.reserve((size_t)count);
    LineState line;
    for (int i = 0; i < count && ReadLine(browser, i, &line); ++i)
        lines.push_back(line);
    return lines;
}

// The XOR leaves only the bits that differ, so a flag that stayed as it was tells nothing. Where
// it differs, the new value goes along: set now is TRUE, cleared now is FALSE.
void NotifyFlag(AtkObject* item, uint32_t was, uint32_t now, uint32_t flag, AtkStateType state) {
    if ((was ^ now) & flag) atk_object_notify_state_change(item, state, (now & flag) != 0);
}

// Lines that went and came: everything between the longest common start and end. Items of
// lines that stayed follow their line; those of lines that went are defunct.
void TellLines(A11yBridge& b) {
    // The old snapshot is moved out here, and b.lines is filled again only once the removals have
    // been told.
    std::vector<LineState> now = Snapshot(b.browser);
    const std::vector<LineState> old = std::move(b.lines);
    size_t start = 0;
    while (start < old.size() && start < now.size() && old[start].SameLine(now[start]))
        ++start;
    size_t end = 0;
    while (end < old.size() - start && end < now.size() - start &&
           old[old.size() - 1 - end].SameLine(now[now.size() - 1 - end]))
        ++end;
    size_t oldGone = old.size() - end, nowCame = now.size() - end;

    std::map<int, AtkObject*> kept;
    std::vector<std::pair<int, AtkObject*>> gone;
    for (auto [line, item] : b.items) {
        if ((size_t)line < start)
            kept[line] = item;
        else if ((size_t)line >= oldGone)
            kept[line - (int)oldGone + (int)nowCame] = item;
        else
            gone.push_back({line, item});
    }
    // The map and the items' own numbers are both renewed before the first signal, so a listener
    // that asks for a line while it is being told gets the item under its new number.
    b.items = kept;
    for (auto [line, item] : kept)
        SetItemLine(item, line);
    // Told from the highest index down, so that each index is still right for the lines left. With
    // start 2 and oldGone 4 it visits 3, then 2; comparing before the decrement also lets the
    // unsigned index end properly at start 0.
    for (size_t i = oldGone; i-- > start;) {
        AtkObject* item = nullptr;
        for (auto [line, it] : gone)
            if ((size_t)line == i) item = it;
        // item is null for a line that never had an object. Where there is one, it is marked gone
        // and released only after the signal has carried it.
        g_signal_emit_by_name(b.tree, "children-changed::remove", (guint)i, item);
        if (item) {
            // focused holds no reference, so it must be forgotten before the item is released, or
            // TellFocus would notify an object that may no longer exist.
            if (b.focused == item) b.focused = nullptr;
            MarkItemGone(item);
            g_object_unref(item);
        }
    }
    // atk-bridge tells of an added child only with its object.
    b.lines = now;
    // TreeItem makes the objects here for the lines that came. On the first refresh the old
    // snapshot is empty, so this runs over the whole tree.
    for (size_t i = start; i < nowCame; ++i)
        g_signal_emit_by_name(b.tree, "children-changed::add", (guint)i, TreeItem(&b, (int)i));

    // The lines that stayed: their states as items, and the selection as the tree's.
    bool selection = false;
    for (size_t i = 0; i < now.size(); ++i) {
        bool stayed = i < start || i >= nowCame;
        uint32_t was = 0;
        if (stayed) was = old[i < start ? i : i - nowCame + oldGone].flags;
        uint32_t flags = now[i].flags;
        // Checked before the lines that came are skipped. Their old flags count as 0, so a line
        // that arrives already selected also leads to selection-changed.
        if ((was ^ flags) & BROWSE_LINE_SELECTED) selection = true;
        if (!stayed || was == flags) continue;
        AtkObject* item = TreeItem(&b, (int)i);
        if (!item) continue;
        NotifyFlag(item, was, flags, BROWSE_LINE_SELECTED, ATK_STATE_SELECTED);
        NotifyFlag(item, was, flags, BROWSE_LINE_OPEN, ATK_STATE_EXPANDED);
        NotifyFlag(item, was, flags, BROWSE_LINE_OPENABLE, ATK_STATE_EXPANDABLE);
        // The flag says disabled but the state says enabled, so both sides are complemented: the
        // same change is seen, and a line that has just been disabled is told as FALSE.
        NotifyFlag(item, ~was, ~flags, BROWSE_LINE_DISABLED, ATK_STATE_ENABLED);
    }
    if (selection) g_signal_emit_by_name(b.tree, "selection-changed");
}

// The object that has the focus: a window's, or the tree's current line.
AtkObject* FocusObject(A11yBridge& b) {
    HWND focus = GetFocus();
    if (!focus) return nullptr;
    if (b.tree && focus == TreeWindow(b.browser)) {
        // Looks in the last snapshot and does not ask the browser again, so TellLines has to run
        // first. With no line marked, the tree itself has the focus.
        for (size_t i = 0; i < b.lines.size(); ++i)
            if (b.lines[i].flags & BROWSE_LINE_FOCUS) return TreeItem(&b, (int)i);
        return b.tree;
    }
    // WidgetWindow gives null for the tree, the status bar and alerts, and focus is not null here,
    // so none of them can match by accident.
    for (AtkObject* o : b.children)
        if (WidgetWindow(o) == focus) return o;
    return nullptr;
}

void TellFocus(A11yBridge& b) {
    AtkObject* now = FocusObject(b);
    if (now == b.focused) return;
    // The old object loses the state before the new one gains it. When the focus has left the
    // bridge's objects, this loss is all that is told.
    if (b.focused) atk_object_notify_state_change(b.focused, ATK_STATE_FOCUSED, FALSE);
    b.focused = now;
    if (!now) return;
    atk_object_notify_state_change(now, ATK_STATE_FOCUSED, TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_focus_tracker_notify(now);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void TellText(A11yBridge& b) {
    if (!b.field) return;
    // The same size as the buffer in FieldText, so that the text compared here is cut at the same
    // place as the text a reader fetches, and the offsets agree.
    char buffer[1024] = "";
    GetWindowTextA(WidgetWindow(b.field), buffer, sizeof buffer);
    std::string now = Utf8ForAtk(buffer);
    if (now == b.fieldText) return;
    const std::string& old = b.fieldText;
    // Told as what was taken away after the common start, then what came in its place.
    size_t same = 0;
    // From "abc" to "abd" two bytes are the same, so "c" is told as removed at 2 and "d" as
    // inserted at 2.
    while (same < old.size() && same < now.size() && old[same] == now[same])
        ++same;
    // The comparison is by bytes and may stop inside a character. "é" (C3 A9) and "è" (C3 A8)
    // share their first byte, so this steps back from 1 to 0 and the whole character is replaced.
    // At the end of now, now[same] is the terminating zero, which is not a continuation byte.
    while (same > 0 && (now[same] & 0xC0) == 0x80)
        --same;
    // ATK counts characters, so the byte position is converted before it is told.
    gint at = (gint)g_utf8_strlen(now.c_str(), (gssize)same);
    std::string removed = old.substr(same), added = now.substr(same);
    if (!removed.empty())
        g_signal_emit_by_name(b.field, "text-remove", at, (gint)g_utf8_strlen(removed.c_str(), -1),
                              removed.c_str());
    if (!added.empty())
        g_signal_emit_by_name(b.field, "text-insert", at, (gint)g_utf8_strlen(added.c_str(), -1),
                              added.c_str());
    g_signal_emit_by_name(b.field, "text-caret-moved", (gint)g_utf8_strlen(now.c_str(), -1));
    b.fieldText = now;
}

// The order matters: TellFocus finds the tree's current line in b.lines, which TellLines has to
// bring up to date first.
void Refresh(A11yBridge& b) {
    if (b.tree) {
        int count = TreeLineCount(b.browser);
        // A changed line count is noticed even if nobody reported it. A change that keeps the
        // count, such as a new selection, needs treeDirty to be set by A11yTreeChanged or an
        // item's action.
        if (!b.treeDirty && count != (int)b.lines.size()) b.treeDirty = true;
        if (b.treeDirty) TellLines(b);
        b.treeDirty = false;
    }
    // Called for its effect: WidgetName reads the window's text again and stores a changed label,
    // which tells the listeners. The field is left out because its window text is its content, and
    // TellText reports that.
    for (AtkObject* o : b.children)
        if (WidgetWindow(o) && o != b.field) atk_object_get_name(o);
    TellText(b);
    TellFocus(b);
}

void Serve(void* ctx) {
    auto* b = static_cast<A11yBridge*>(ctx);
    static bool serving = false;
    // A request may send messages whose handlers wait for input again.
    if (serving) return;
    serving = true;
    // Handles what is already waiting on GLib's default context without blocking. After the
    // refresh a second round handles what the refresh itself has queued.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    Refresh(*b);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    serving = false;
}

// The object goes into the list before the signal, so its index is size - 1 and IndexInFrame
// already finds it when listeners ask. The list takes over the caller's reference until A11yStop.
void Add(A11yBridge& b, AtkObject* o) {
    b.children.push_back(o);
    g_signal_emit_by_name(b.frame, "children-changed::add", (guint)(b.children.size() - 1), o);
}

} // namespace

A11yBridge* TheBridge() {
    return g_bridge;
}

bool A11yStart(HWND frame) {
    if (g_bridge) return true;
    const char* off = std::getenv("NO_AT_BRIDGE");
    if (off && std::strcmp(off, "1") == 0) return false;
    // Without a bus no one can listen: nothing is made, and nothing is asked of a bus.
    if (!std::getenv("AT_SPI_BUS_ADDRESS") && !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    // The functions have to be in place before atk_bridge_adaptor_init, which uses them to find
    // the root and to register its listeners.
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = GetRoot;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
    util->add_global_event_listener = AddGlobalListener;
    util->remove_global_event_listener = RemoveGlobalListener;
    // Set before anything else is made, because GetRoot and AddGlobalListener reach the bridge
    // only through this pointer.
    g_bridge = new A11yBridge;
    g_bridge->frameWindow = frame;
    // The application comes before the frame, since Make takes the frame's parent from b->app.
    g_bridge->app = NewAppObject(g_bridge);
    g_bridge->frame = NewFrameObject(g_bridge, frame);
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        A11yStop();
        return false;
    }
    DisplaySetPollHook(Serve, g_bridge, 20);
    return true;
}

void A11yStop() {
    A11yBridge* b = g_bridge;
    if (!b) return;
    // The hook goes first, so that Serve is not called again with a bridge about to be deleted.
    // atk-bridge is shut down next, while the root, the objects and the hook list it works with
    // still exist.
    DisplaySetPollHook(nullptr, nullptr, 0);
    atk_bridge_adaptor_cleanup();
    for (auto [line, item] : b->items)
        g_object_unref(item);
    // The tree, the field, the status and the alerts are all in this list, so their separate
    // pointers are not released again.
    for (AtkObject* o : b->children)
        g_object_unref(o);
    if (b->frame) g_object_unref(b->frame);
    if (b->app) g_object_unref(b->app);
    g_bridge = nullptr;
    delete b;
}

void A11yAdd(HWND window, A11yRole role) {
    A11yBridge* b = g_bridge;
    if (!b) return;
    switch (role) {
    case A11yRole::Tree:
        // browser and tree are set before Add sends its signal, because a listener may ask for the
        // tree's lines at once and TreeItem needs both.
        b->browser = window;
        b->tree = NewTreeObject(b, window);
        b->treeDirty = true;
        Add(*b, b->tree);
        break;
    case A11yRole::FindField:
        b->field = NewFieldObject(b, window);
        Add(*b, b->field);
        break;
    case A11yRole::Button:
        Add(*b, NewButtonObject(b, window));
        break;
    case A11yRole::Status:
        b->status = NewStatusObject(b);
        Add(*b, b->status);
        break;
    }
}

// Only leaves a mark. The comparison waits for the next Serve, so several changes in between are
// told as one.
void A11yTreeChanged() {
    if (g_bridge) g_bridge->treeDirty = true;
}

void A11ySetStatus(const std::string& text) {
    A11yBridge* b = g_bridge;
    if (!b || !b->status) return;
    std::string name = Utf8ForAtk(text);
    const gchar* was = atk_object_get_name(b->status);
    // An unchanged text is not set again, so a repeated status is not announced twice. The name is
    // null until the first text arrives.
    if (!was || name != was) atk_object_set_name(b->status, name.c_str());
}

void A11yAlert(const std::string& text) {
    A11yBridge* b = g_bridge;
    if (!b) return;
    AtkObject* alert = NewAlertObject(b, Utf8ForAtk(text));
    // The alert becomes a child of the frame before it is told as showing, so a reader can place
    // it. The frame's list holds it until A11yStop.
    Add(*b, alert);
    atk_object_notify_state_change(alert, ATK_STATE_SHOWING, TRUE);
}
