// The objects over the picker's own windows: the application, the frame, push buttons, the find
// field and the status bar, and the alerts the frame announces.
#include "a11y/objects.h"

#include <cerrno>
#include <cstring>

namespace {

// The application, frame, status and alerts share one GObject type, and the methods tell them
// apart by this kind. Buttons and the field have types of their own because they add an interface.
enum class Kind { App, Frame, Button, Field, Status, Alert };

struct VesWidget {
    AtkObject parent;
    A11yBridge* bridge;
    HWND window; // null for the application, the status bar and alerts
    Kind kind;
};
struct VesWidgetClass {
    AtkObjectClass parent;
};
// VesWidget comes first, so Widget() also works on a button, which inherits the component
// interface and the object methods. The field is built the same way.
struct VesButton {
    VesWidget parent;
};
struct VesButtonClass {
    VesWidgetClass parent;
};
struct VesField {
    VesWidget parent;
};
struct VesFieldClass {
    VesWidgetClass parent;
};

void ComponentInit(AtkComponentIface* iface);
void ButtonActionInit(AtkActionIface* iface);
void FieldTextInit(AtkTextIface* iface);

G_DEFINE_TYPE_WITH_CODE(VesWidget, ves_widget, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))
G_DEFINE_TYPE_WITH_CODE(VesButton, ves_button, ves_widget_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ButtonActionInit))
G_DEFINE_TYPE_WITH_CODE(VesField, ves_field, ves_widget_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, FieldTextInit))

VesWidget* Widget(gpointer o) {
    return reinterpret_cast<VesWidget*>(o);
}

// ---- component: where the window is, and focus
void WidgetExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType) {
    // An object without a window answers with the frame's rectangle.
    WindowExtents(Widget(c)->window ? Widget(c)->window : Widget(c)->bridge->frameWindow, x, y, w,
                  h);
}
gboolean WidgetGrabFocus(AtkComponent* c) {
    HWND window = Widget(c)->window;
    // Refused for a disabled window, and for the objects that have none.
    if (!window || !IsWindowEnabled(window)) return FALSE;
    SetFocus(window);
    return TRUE;
}
void ComponentInit(AtkComponentIface* iface) {
    iface->get_extents = WidgetExtents;
    iface->grab_focus = WidgetGrabFocus;
}

// ---- the tree of objects
gint WidgetChildCount(AtkObject* o) {
    VesWidget* w = Widget(o);
    // The application has the frame as its one child, the frame has the list filled by Add, and
    // the rest have none.
    if (w->kind == Kind::App) return w->bridge->frame ? 1 : 0;
    if (w->kind == Kind::Frame) return (gint)w->bridge->children.size();
    return 0;
}
AtkObject* WidgetRefChild(AtkObject* o, gint i) {
    VesWidget* w = Widget(o);
    AtkObject* child = nullptr;
    if (w->kind == Kind::App && i == 0) child = w->bridge->frame;
    if (w->kind == Kind::Frame && i >= 0 && i < (gint)w->bridge->children.size())
        child = w->bridge->children[i];
    // The bridge keeps its own reference; the caller gets another and has to release it.
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}
gint WidgetIndexInParent(AtkObject* o) {
    VesWidget* w = Widget(o);
    // The application is the root and has no index; the frame is its first child.
    if (w->kind == Kind::App) return -1;
    if (w->kind == Kind::Frame) return 0;
    return IndexInFrame(w->bridge, o);
}
AtkStateSet* WidgetStates(AtkObject* o) {
    VesWidget* w = Widget(o);
    AtkStateSet* s = atk_state_set_new();
    if (w->kind == Kind::App) return s;
    // The status bar and alerts pass null here, which AddWindowStates takes as enabled and
    // visible.
    AddWindowStates(s, w->window);
    if (w->kind == Kind::Frame) {
        atk_state_set_add_state(s, ATK_STATE_ACTIVE);
        atk_state_set_add_state(s, ATK_STATE_RESIZABLE);
    }
    // Only these two kinds are asked about the focus. For an object without a window, null would
    // equal GetFocus() whenever nothing has the focus.
    if (w->kind == Kind::Button || w->kind == Kind::Field) {
        atk_state_set_add_state(s, ATK_STATE_FOCUSABLE);
        if (GetFocus() == w->window) atk_state_set_add_state(s, ATK_STATE_FOCUSED);
    }
    if (w->kind == Kind::Field) {
        atk_state_set_add_state(s, ATK_STATE_EDITABLE);
        atk_state_set_add_state(s, ATK_STATE_SINGLE_LINE);
    }
    return s;
}
const gchar* WidgetName(AtkObject* o) {
    VesWidget* w = Widget(o);
    if (w->window && w->kind != Kind::Field) {
        // Kept in ATK's own name so that a change of label is told to listeners.
        char text[512] = "";
        GetWindowTextA(w->window, text, sizeof text);
        std::string name = Utf8ForAtk(text);
        // Refresh calls this on every pass, so the name is set only when the label differs;
        // otherwise listeners would be told each time.
        if (!o->name || name != o->name) atk_object_set_name(o, name.c_str());
    }
    // Calls AtkObject's own method directly. atk_object_get_name would come back to this function
    // and never end.
    return ATK_OBJECT_CLASS(g_type_class_peek(ATK_TYPE_OBJECT))->get_name(o);
}

void ves_widget_class_init(VesWidgetClass* c) {
    AtkObjectClass* k = ATK_OBJECT_CLASS(c);
    k->get_n_children = WidgetChildCount;
    k->ref_child = WidgetRefChild;
    k->get_index_in_parent = WidgetIndexInParent;
    k->ref_state_set = WidgetStates;
    k->get_name = WidgetName;
}
void ves_widget_init(VesWidget*) {}

// ---- a push button's press: what the button posts when clicked
gint ButtonActionCount(AtkAction*) {
    return 1;
}
gboolean ButtonPress(AtkAction* a, gint i) {
    HWND button = Widget(a)->window;
    if (i != 0 || !IsWindowEnabled(button)) return FALSE;
    // The low word carries the control's id and the high word 0, the code for a click. It is
    // posted, so a handler that opens a dialog does not hold up the answer to the reader.
    PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), 0),
                 (LPARAM)button);
    return TRUE;
}
const gchar* ButtonActionName(AtkAction*, gint i) {
    return i == 0 ? "press" : nullptr;
}
void ButtonActionInit(AtkActionIface* iface) {
    iface->get_n_actions = ButtonActionCount;
    iface->do_action = ButtonPress;
    iface->get_name = ButtonActionName;
}
void ves_button_class_init(VesButtonClass*) {}
void ves_button_init(VesButton*) {}

// ---- the find field's text; the caret stays at its end, and it keeps no selection
std::string FieldText(AtkText* t) {
    // Read from the window on each call. Up to 1023 bytes fit, and a character cut at that limit
    // is mended by Utf8ForAtk.
    char text[1024] = "";
    GetWindowTextA(Widget(t)->window, text, sizeof text);
    return Utf8ForAtk(text);
}
gchar* FieldGetText(AtkText* t, gint start, gint end) {
    std::string text = FieldText(t);
    glong count = g_utf8_strlen(text.c_str(), -1);
    // A negative or too large end means the end of the text. start is limited after end, so a
    // start beyond it gives an empty string, not a negative length.
    if (end < 0 || end > count) end = (gint)count;
    if (start < 0) start = 0;
    if (start > end) start = end;
    // Offsets count characters, the copy counts bytes: in "Größe", 2 to 4 is bytes 2 to 6, which
    // gives "öß". The caller frees the result.
    const gchar* from = g_utf8_offset_to_pointer(text.c_str(), start);
    const gchar* to = g_utf8_offset_to_pointer(text.c_str(), end);
    return g_strndup(from, to - from);
}
gint FieldCharacterCount(AtkText* t) {
    return (gint)g_utf8_strlen(FieldText(t).c_str(), -1);
}
gint FieldCaret(AtkText* t) {
    return FieldCharacterCount(t);
}
gunichar FieldCharacterAt(AtkText* t, gint offset) {
    std::string text = FieldText(t);
    // Past the end there is no character to decode, so 0 is returned without moving a pointer
    // there.
    if (offset < 0 || offset >= g_utf8_strlen(text.c_str(), -1)) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset));
}
gint FieldSelectionCount(AtkText*) {
    return 0;
}
gchar* FieldSelection(AtkText*, gint, gint* start, gint* end) {
    *start = *end = 0;
    // The two offsets are set to 0 even so, so the caller never reads them unset.
    return nullptr;
}
void FieldTextInit(AtkTextIface* iface) {
    iface->get_text = FieldGetText;
    iface->get_character_count = FieldCharacterCount;
    iface->get_caret_offset = FieldCaret;
    iface->get_character_at_offset = FieldCharacterAt;
    iface->get_n_selections = FieldSelectionCount;
    iface->get_selection = FieldSelection;
}
void ves_field_class_init(VesFieldClass*) {}
void ves_field_init(VesField*) {}

// The parent is taken from the bridge, so the order is fixed: first the application, then the
// frame, then everything else. The new reference belongs to the caller.
AtkObject* Make(GType type, A11yBridge* b, HWND window, Kind kind, AtkRole role) {
    auto* o = static_cast<VesWidget*>(g_object_new(type, nullptr));
    o->bridge = b;
    o->window = window;
    o->kind = kind;
    AtkObject* a = ATK_OBJECT(o);
    atk_object_initialize(a, nullptr);
    a->role = role;
    if (kind != Kind::App) atk_object_set_parent(a, kind == Kind::Frame ? b->app : b->frame);
    return a;
}

} // namespace

AtkObject* NewAppObject(A11yBridge* b) {
    AtkObject* o = Make(ves_widget_get_type(), b, nullptr, Kind::App, ATK_ROLE_APPLICATION);
    atk_object_set_name(o, program_invocation_short_name);
    return o;
}
AtkObject* NewFrameObject(A11yBridge* b, HWND window) {
    return Make(ves_widget_get_type(), b, window, Kind::Frame, ATK_ROLE_FRAME);
}
AtkObject* NewButtonObject(A11yBridge* b, HWND window) {
    return Make(ves_button_get_type(), b, window, Kind::Button, ATK_ROLE_PUSH_BUTTON);
}
AtkObject* NewFieldObject(A11yBridge* b, HWND window) {
    AtkObject* o = Make(ves_field_get_type(), b, window, Kind::Field, ATK_ROLE_ENTRY);
    // Set once and kept: WidgetName does not replace the field's name by its window text.
    atk_object_set_name(o, "Find");
    return o;
}
// Made without a name; A11ySetStatus gives it the first one.
AtkObject* NewStatusObject(A11yBridge* b) {
    return Make(ves_widget_get_type(), b, nullptr, Kind::Status, ATK_ROLE_LABEL);
}
AtkObject* NewAlertObject(A11yBridge* b, const std::string& text) {
    AtkObject* o = Make(ves_widget_get_type(), b, nullptr, Kind::Alert, ATK_ROLE_ALERT);
    atk_object_set_name(o, text.c_str());
    return o;
}
HWND WidgetWindow(AtkObject* o) {
    // The frame's list also holds the tree, which is not a VesWidget and must not be cast to one.
    // It gives null, and so the loops in Refresh and FocusObject pass over it.
    return G_TYPE_CHECK_INSTANCE_TYPE(o, ves_widget_get_type()) ? Widget(o)->window : nullptr;
}

void AddWindowStates(AtkStateSet* s, HWND window) {
    // The status bar and alerts have no window of their own: they are as the frame is.
    if (!window || IsWindowEnabled(window)) {
        atk_state_set_add_state(s, ATK_STATE_ENABLED);
        atk_state_set_add_state(s, ATK_STATE_SENSITIVE);
    }
    if (!window || IsWindowVisible(window)) {
        atk_state_set_add_state(s, ATK_STATE_VISIBLE);
        atk_state_set_add_state(s, ATK_STATE_SHOWING);
    }
}
void WindowExtents(HWND window, gint* x, gint* y, gint* w, gint* h) {
    // Starts at zero, so the extents are 0 and not random if the rectangle cannot be read.
    RECT r = {};
    GetWindowRect(window, &r);
    *x = r.left;
    *y = r.top;
    *w = r.right - r.left;
    *h = r.bottom - r.top;
}
// Compares pointers. An object that has been made but not yet passed to Add gets -1.
gint IndexInFrame(const A11yBridge* b, const AtkObject* o) {
    for (size_t i = 0; i < b->children.size(); ++i)
        if (b->children[i] == o) return (gint)i;
    return -1;
}
