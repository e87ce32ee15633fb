// The tree control's per-window state and its window.
#pragma once

#include "platform/win32.h"
#include "tree/content/content.h"
#include "tree/input/input.h"
#include "tree/render/render.h"

#include <cstdint>

#define TREE_CLASS_NAME "ZELKVADAZU32"
#define TREE_WINDOW_TEXT "VADAZU32"
#define TREE_SLOT_LINES 0
#define TREE_SLOT_INSTANCE 4
#define TREE_CLASS_STYLE (CS_GLOBALCLASS | CS_OWNDC | CS_DBLCLKS)
#define TREE_WINDOW_STYLE                                                                          \
    (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_GROUP | WS_TABSTOP)

struct TreeInstance {
    // window and input state
    HWND window;
    uint32_t style;
    int32_t disabled;
    int32_t hasFocus;
    int32_t clientWidth, clientHeight;
    int32_t visibleLineSpan;
    NotifyInfo* notifyInfo;
    uint32_t lastKeyDown;
    int32_t navKeyDown;
    int32_t mouseActive;

    // font and layout metrics
    HFONT font;
    int32_t charWidth;
    int32_t textHeight;
    int32_t lineHeight;
    int32_t textTop;
    int32_t levelIndent;
    int32_t levelIndentFixed;
    int32_t textGap;
    int32_t textEndGap;
    PictureSlot slots[4];
    int32_t slotsWidth, slotsHeight;

    // colours and drawing objects
    HBRUSH backgroundBrush;
    HBRUSH highlightBrush;
    COLORREF lineColor[3];
    HBRUSH lineBrush[3];
    int32_t grayTextUsable;
    HBITMAP dotBitmap;
    HBRUSH dotBrush;
    int32_t noHighlightPictures;
    HBITMAP minusBitmap;
    HBITMAP plusBitmap;

    // picture and button tables
    PictureDef* pictures;
    int32_t pictureCount;
    ButtonDef* buttons;
    int32_t buttonCount;

    // content
    int32_t lineCount;
    int32_t lineBlockCount;
    uint32_t rootFlags;
    int32_t rootCount;
    TreeNode* rootLastChild;
    int32_t appendLine;
    int32_t appendLevel, appendParentLine;
    uint32_t appendMask;
    TreeNode* appendParent;
    int32_t buttonClickActive;
    int32_t contentWidth;
    TreeNode* widestNode;

    // scrolling
    int32_t topLine;
    int32_t maxTopLine;
    int32_t hScrollPos, hScrollMax;
    int32_t scrollBarShown[2];
    // set while UpdateScrollBars runs, and a nested call's request for another pass
    int32_t scrollBarsUpdating;
    int32_t scrollBarsAgain;

    // selection
    int32_t focusLine;
    int32_t firstSelectedLine;
    int32_t selectedCount;
    int32_t anchorLine;
    int32_t rangeEnd;
    uint32_t anchorSelected;
    int32_t addMode;

    // mouse tracking
    int32_t downX, downY;
    uint32_t pendingClick;
    int32_t clickScrolled, clickScrolledY;
    int32_t sweepActive;
    int32_t autoScrollTimer, autoScrollUp;
    uint32_t autoScrollKeys;
    int32_t dragThresholdX, dragThresholdY;
};

// The state behind a tree window's slots; null for a window without it.
inline TreeInstance* GetTreeInstance(HWND tree) {
    return tree ? reinterpret_cast<TreeInstance*>(GetWindowLongA(tree, TREE_SLOT_INSTANCE))
                : nullptr;
}
inline LineTable* GetLineTable(HWND tree) {
    return tree ? reinterpret_cast<LineTable*>(GetWindowLongA(tree, TREE_SLOT_LINES)) : nullptr;
}

HWND CreateTreeWindow(HINSTANCE instance, HWND parent, int x, int y, int width, int height,
                      uint32_t treeStyle, DWORD exStyle, int childId);
LRESULT TreeWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
