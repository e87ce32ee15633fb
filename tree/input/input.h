// The tree control's interaction records (the event record and its flags) and the operations of
// selection, notification, mouse, keyboard and scrolling.
#pragma once

#include "platform/win32.h"

#include <cstdint>

struct TreeNode;

#define TN_SELCHANGE (WM_USER + 160)  // 1184
#define TN_ACTIVATE (WM_USER + 170)   // 1194
#define TN_DROPFILES (WM_USER + 180)  // 1204
#define TN_RIGHTCLICK (WM_USER + 200) // 1224

#define NF_COLLAPSED 0x1u
#define NF_EXPANDED 0x2u
#define NF_TEXT 0x4u
#define NF_INDENT 0x8u
#define NF_SELECTED 0x10u
#define NF_MULTIPLE 0x20u
#define NF_PICTURE 0x40u
#define NF_KEYBOARD 0x80u
#define NF_SHIFT 0x100u
#define NF_CONTROL 0x200u
#define NF_RIGHTBUTTON 0x400u
#define NF_DISABLED 0x1000u
#define NF_TEXTMARK 0x2000u
#define NF_SLOT 0x4000u
#define NF_RIGHTOFTEXT 0x8000u
#define NF_BUTTON 0x10000u
#define NF_ADDMODE 0x80000u
#define NF_MOUSE 0x100000u

// Twelve 32-bit fields as the owner sees them; node is pointer-sized on this build.
struct NotifyInfo {
    int32_t slot;
    int32_t pictureId;
    int32_t pictureIndex;
    int32_t reserved4;
    uint32_t flags;
    uint32_t key;
    TreeNode* node;
    int32_t topLine;
    int32_t controlId;
    int32_t partLeft;
    int32_t reserved11;
    int32_t reserved12;
};

// ---- the interaction's state (parts of the window's record)

struct TreeScroll {
    int32_t topLine;                // the first line shown
    int32_t maxTopLine;             // the last line that can be first
    int32_t hScrollPos, hScrollMax; // horizontal position and range, in character columns
    int32_t scrollBarShown[2];      // horizontal, vertical
    // set while UpdateScrollBars runs, and a nested call's request for another pass
    int32_t scrollBarsUpdating;
    int32_t scrollBarsAgain;
};

struct TreeSelection {
    int32_t focusLine;         // -1: none
    int32_t firstSelectedLine; // -1 with nothing selected, else at or before the first selected
    int32_t selectedCount;     // lines with LINE_SELECTED
    int32_t anchorLine;        // where a Shift range starts; -1: none
    int32_t rangeEnd;          // where it ends now
    uint32_t anchorSelected;   // the state a range gives its lines: the anchor's own
    int32_t addMode;           // Shift+F8: the focus moves without selecting
};

struct TreeKeyboard {
    int32_t hasFocus;     // the window has the keyboard focus
    uint32_t lastKeyDown; // the virtual key of the last WM_KEYDOWN
    int32_t navKeyDown;   // a navigation key is down (until WM_KEYUP)
};

struct TreeMouse {
    int32_t mouseActive;                   // a left button press is being handled
    int32_t buttonClickActive;             // the owner is being told of a click on an expand button
    int32_t downX, downY;                  // where the button went down; downX -1: not down
    uint32_t pendingClick;                 // the notification the button's release sends (TN_*)
    int32_t clickScrolled, clickScrolledY; // the press scrolled the view, and to where
    int32_t sweepActive;                   // the press sweeps a range
    int32_t autoScrollTimer, autoScrollUp; // the timer of a sweep past an edge, and its way
    uint32_t autoScrollKeys;               // the keys held when it started
    int32_t dragThresholdX, dragThresholdY; // movement that turns a press into a sweep
};

#define TREE_STYLE_MULTISELECT 0x0010u
#define TREE_STYLE_HOMEEND_LEFT 0x0400u
#define TREE_STYLE_ROOTCOLUMN 0x0800u
#define TREE_STYLE_DOTTED 0x2000u

#define AUTOSCROLL_TIMER_ID 1

// ---- selection and focus
int SetFocusLine(HWND tree, int32_t line);
int SetCurrentNode(HWND tree, TreeNode* node, int ensureVisible, int notify);
TreeNode* GetCurrentNode(HWND tree);
int SelectLine(HWND tree, int32_t line, int select);
void SelectAllLines(HWND tree, int select);
int SetLineSelected(HWND tree, int32_t line, int select);
int32_t FindSelectedLine(HWND tree, int32_t from, int32_t to);
int32_t GetSelectedCount(HWND tree);
int32_t GetFirstSelectedLine(HWND tree);
int32_t GetNextSelectedLine(HWND tree, int32_t line);
TreeNode* GetFirstSelectedNode(HWND tree);
TreeNode* GetNextSelectedNode(HWND tree, TreeNode* node);
int IsLineSelected(HWND tree, int32_t line);
// Moves the focus to target as a cursor key does (the Shift range, the add mode or the sole
// selection) and fills the event record for the key.
int KeyMoveFocus(HWND tree, int32_t target, UINT key);
int SetRangeLineState(HWND tree, int32_t line, int inRange);
int MarkSweepLine(HWND tree, int32_t line, int inRange, UINT keys);
void ResetRange(HWND tree, int32_t low, int32_t high, UINT keys);
void CommitRange(HWND tree, int32_t low, int32_t high, int x, int y);
// The sole-selection rule shared by key moves and clicks.
void MakeSoleSelection(HWND tree, int32_t target, int32_t old);

// ---- following the content's lines
// count lines were inserted at line at; hadLines: the tree had lines before.
void FollowInsertedLines(HWND tree, int32_t at, int32_t count, int hadLines);
// The count lines after parentLine were removed, selectedRemoved of them selected. Returns 1 when
// the focus was among them and moved to parentLine.
int FollowRemovedLines(HWND tree, int32_t parentLine, int32_t count, int32_t selectedRemoved);
// The tree was cleared: no focus, no selection, no anchor.
void ForgetSelection(HWND tree);

// ---- notifications
// Sends notification (TN_SELCHANGE, TN_ACTIVATE or TN_RIGHTCLICK) to the parent with the event
// record; other values send nothing.
int NotifyOwner(HWND tree, UINT notification);
TreeNode* GetEventNode(HWND tree);
int IsEventNodeExpanded(HWND tree);
// Fills the event record for a focus change (keyEvent 0) or a key move (keyEvent 1).
void FillSelectionEvent(HWND tree, int32_t line, int keyEvent, UINT key);

// ---- mouse
int HitTestLine(HWND tree, int x, int32_t line);
NotifyInfo* HitTestPoint(HWND tree, int x, int y);
void LeftButtonHandler(HWND tree, UINT msg, WPARAM keys, LPARAM point);
void RightButtonHandler(HWND tree, WPARAM keys, LPARAM point);
int ClickSelect(HWND tree, UINT msg, UINT keys, int x, int y);
void TrackMouse(HWND tree, UINT keys);
void ExtendRangeToPoint(HWND tree, UINT keys, int x, int y);
void AutoScrollStep(HWND tree);
// 1 while the owner is told of a click on an expand button (TN_ACTIVATE from the mouse).
int IsExpandButtonClick(HWND tree);

// ---- keyboard
void HandleKey(HWND tree, UINT virtualKey, LPARAM keyData);
void TypeAhead(HWND tree, UINT character);

// ---- scrolling
void UpdateScrollBars(HWND tree);
void ScrollVertical(HWND tree, WPARAM wParam);
void ScrollHorizontal(HWND tree, WPARAM wParam);
int SetVScrollThumb(HWND tree, int position, int redraw);
void ResetHorizontalScroll(HWND tree, int update);
int ScrollLineToTop(HWND tree, int32_t line);
void ShowInsertedLines(HWND tree, int32_t line, int32_t count, int32_t firstChanged,
                       int repaintAbove, int ensure);
int IsFocusLineVisible(HWND tree);
int IsNodeLineVisible(HWND tree, TreeNode* node);
int IsLineOnScreen(HWND tree, int32_t line);
int IsLineFullyVisible(HWND tree, int32_t line);
void InvalidateNodeLine(HWND tree, TreeNode* node);
// x of the unscrolled left edge for the current horizontal scroll (ScrollEndCorrection included)
int LineOrigin(HWND tree);
int ScrollEndCorrection(HWND tree);
