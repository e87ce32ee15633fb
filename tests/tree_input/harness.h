// A tree control inside a recording parent window, driven through the platform's input as a
// display would drive it.
#pragma once

#include "frame/frame.h"
#include "platform/vesplat.h"
#include "tree/window/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tree_input {

// One notification as the parent saw it, with a copy of the event record at that moment.
struct Note {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    NotifyInfo info{};
    std::set<int> selected; // the selected lines while the parent handled it
    int32_t focusLine = -1;
};

// A line to build: its level and text, and whether it gets the standard expand button.
struct LineSpec {
    int level;
    const char* text;
    bool button = false;
};

class TreeFixture : public ::testing::Test {
  public:
    HWND parent = nullptr;
    HWND tree = nullptr;
    std::vector<Note> notes;
    std::function<void(UINT, NotifyInfo*)> onNotify;
    std::vector<UINT> beeps;
    uint32_t buttonOptions = 0; // options of the expand button MakeTree defines

    static TreeFixture* current;

  protected:
    void SetUp() override;
    void TearDown() override;

  public:
    TreeInstance* ti() const { return GetTreeInstance(tree); }

    // A control of the style with lines, a client area of `visible` whole lines plus `extraPx`.
    void MakeTree(uint32_t style, const std::vector<LineSpec>& lines, int visible, int extraPx = 0,
                  int width = 240);
    // Plain numbered lines "L0", "L1", ... at level 0.
    void MakeFlatTree(uint32_t style, int count, int visible, int extraPx = 0);
    // Children appended under a node (null: root level); returns the nodes made.
    std::vector<TreeNode*> AddChildren(TreeNode* under, const std::vector<std::string>& texts,
                                       bool buttons = false);
    void Resize(int visible, int extraPx = 0, int width = 240);

    // ---- input
    POINT ScreenOf(int x, int y) const;
    int LineY(int32_t line) const;   // middle of a line in client coordinates
    int TextX(int32_t line) const;   // a point on the line's text
    int ItemX(int32_t line) const;   // x0 of the line: where its pictures begin
    int ButtonX(int32_t line) const; // the middle of the line's button column
    void Press(int x, int y);
    void Move(int x, int y);
    void Release(int x, int y);
    // A whole click on a line's text, with the modifier keys held around it.
    void Click(int32_t line, UINT modifiers = 0);
    void DoubleClick(int32_t line);
    // A press on one line's text, the pointer moved to another's and released there.
    void Drag(int32_t from, int32_t to, UINT modifiers = 0);
    // A key press and release with modifier keys (VK_SHIFT, VK_CONTROL) held around it.
    void Key(UINT vk, UINT modifiers = 0);
    void Char(UINT c);
    void ModifiersDown(UINT modifiers);
    void ModifiersUp(UINT modifiers);
    // Runs every waiting message; the double-click time then passes so that clicks stay apart.
    void Pump();
    void AfterEachMessage(const std::function<void()>& check) { afterMessage_ = check; }
    void Gap();
    // Runs step each time the capture loop finds the queue empty (call counts from 0): there a
    // test looks at the state in the middle of a gesture and queues what comes next. A gesture
    // left without its release fails the test instead of hanging it.
    void WhileTracking(std::function<void(int call)> step);
    std::function<void(int)> trackingStep;
    // Steps run one by one while the button is held, each once the mouse message of the one
    // before has been taken (the platform merges mouse moves that wait in the queue).
    void WhileTrackingSteps(std::vector<std::function<void()>> steps);
    bool MouseMessageWaiting();
    int trackingCalls = 0;

    // ---- state
    std::set<int> Selected() const;
    bool InRange(int32_t line) const;
    LineEntry* Entry(int32_t line) const { return GetLineEntry(tree, line); }
    TreeNode* Node(int32_t line) const { return GetLineNode(tree, line); }
    std::vector<Note> NotesOf(UINT msg) const;
    void ClearNotes() { notes.clear(); }
    // Content invariants plus the selection counts; empty when all hold.
    std::string Consistency() const;
    // Client pixels of the control as painted now.
    std::vector<COLORREF> ClientPixels() const;
    // The painted picture equals a full repaint of the same state.
    // With maskFocusFrame the one-pixel frame of the focus line is left out of the comparison.
    ::testing::AssertionResult PaintsLikeFullRepaint(bool maskFocusFrame = false);

  private:
    void WriteClientPng(const std::vector<COLORREF>& pixels, const std::string& path) const;
    std::function<void()> afterMessage_;
};

// The fixture under the name the tests of this folder run by.
using TreeInput = TreeFixture;

// Table rows print as their names.
template <typename T> auto operator<<(std::ostream& os, const T& row) -> decltype(row.name, os) {
    return os << row.name;
}

#define MK_MOD_SHIFT 0x1u
#define MK_MOD_CONTROL 0x2u

} // namespace tree_input
