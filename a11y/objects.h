// The bridge's record and its ATK objects: the application (ATK's root), widgets over the
// picker's windows, and the tree with one item object for each line someone asked for.
#pragma once

#include "a11y/bridge.h"

#include <atk/atk.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A line as the browser last described it.
struct LineState {
    std::string text; // UTF-8
    int level;
    int classId;
    uint32_t flags; // BROWSE_LINE_
    bool SameLine(const LineState& o) const { return level == o.level && text == o.text; }
};

struct A11yBridge {
    AtkObject* app = nullptr;         // the application: ATK's root
    AtkObject* frame = nullptr;       // the top-level window
    std::vector<AtkObject*> children; // the frame's children in reading order
    HWND frameWindow = nullptr;
    HWND browser = nullptr;
    AtkObject* tree = nullptr;
    AtkObject* field = nullptr;
    AtkObject* status = nullptr;
    std::map<int, AtkObject*> items; // by line: only the lines someone asked for
    std::vector<LineState> lines;    // the tree as the last refresh saw it
    bool treeDirty = true;
    HWND focus = nullptr;         // the focus window the last refresh saw
    AtkObject* focused = nullptr; // the object last told as focused (not owned)
    std::string fieldText;
    std::vector<std::pair<guint, gulong>> hooks; // ATK's global listeners: signal, emission hook
};

// The process's bridge (ATK's root is process-wide); null when none was started.
A11yBridge* TheBridge();

// Objects over windows: the frame, a push button, the find field, the status label.
AtkObject* NewFrameObject(A11yBridge* b, HWND window);
AtkObject* NewButtonObject(A11yBridge* b, HWND window);
AtkObject* NewFieldObject(A11yBridge* b, HWND window);
AtkObject* NewStatusObject(A11yBridge* b);
AtkObject* NewAlertObject(A11yBridge* b, const std::string& text);
AtkObject* NewAppObject(A11yBridge* b);
HWND WidgetWindow(AtkObject* o);
// What every object over a window shares: enabled and sensitive, visible and showing, its
// rectangle, and its place among the frame's children.
void AddWindowStates(AtkStateSet* s, HWND window);
void WindowExtents(HWND window, gint* x, gint* y, gint* w, gint* h);
gint IndexInFrame(const A11yBridge* b, const AtkObject* o);

// The tree and its items.
AtkObject* NewTreeObject(A11yBridge* b, HWND browser);
AtkObject* TreeItem(A11yBridge* b, int line); // made on first ask; borrowed
int ItemLine(AtkObject* item);
void SetItemLine(AtkObject* item, int line);
void MarkItemGone(AtkObject* item);

// Reading the tree through the browser's messages.
int TreeLineCount(HWND browser);
bool ReadLine(HWND browser, int line, LineState* out);
HWND TreeWindow(HWND browser);
const char* ClassDescription(int classId);

// Text in the ANSI code page, as UTF-8 for ATK.
std::string Utf8ForAtk(const std::string& ansi);
