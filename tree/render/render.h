// The tree control's appearance records (picture slots, picture and button tables) and the
// operations that set them, lay lines out and paint them.
#pragma once

#include "platform/win32.h"

#include <cstdint>

struct TreeNode;

struct PictureSlot {
    int32_t width;
    int32_t height;
    int32_t centred;
    int32_t endX;
};

#define PD_BITMAP 0x20u
#define BD_CLICKTOGGLES 0x02u
#define BD_DEFINED 0x80u
#define PICTURE_TABLE_MAX 512

struct PictureDef {
    int32_t value;
    uint32_t flags;
    HBITMAP normalBitmap;
    HBITMAP alternateBitmap;
};

struct ButtonDef {
    int32_t value;
    uint32_t flags;
    HBITMAP expandedBitmap;
    HBITMAP expandedAlternate;
    HBITMAP collapsedBitmap;
    HBITMAP collapsedAlternate;
};

// ---- the view's state (a part of the window's record)

struct TreeView {
    uint32_t style;                    // the window's style, TREE_STYLE_* bits included
    int32_t disabled;                  // drawn as disabled (WM_ENABLE)
    int32_t clientWidth, clientHeight; // the client area, from WM_SIZE
    int32_t visibleLineSpan;           // whole lines in the client area less one

    HFONT font;               // the host's font (WM_SETFONT); null for the system font
    int32_t charWidth;        // the font's average character width
    int32_t textHeight;       // its height and external leading
    int32_t lineHeight;       // the text's height plus 2 or the tallest slot, even for dotted lines
    int32_t textTop;          // text's offset from the line's top
    int32_t levelIndent;      // per level, and the button column's width
    int32_t levelIndentFixed; // set by the host, so a font change keeps it
    int32_t textGap;          // between the last picture and the text
    int32_t textEndGap;       // after the text, inside the highlight
    PictureSlot slots[4];     // the four picture columns before the text
    int32_t slotsWidth, slotsHeight; // of all slots together

    HBRUSH backgroundBrush;      // COLOR_WINDOW
    HBRUSH highlightBrush;       // COLOR_HIGHLIGHT
    COLORREF lineColor[3];       // the connector lines' colours (one for all after SetLineColor)
    HBRUSH lineBrush[3];         // solid brushes of lineColor
    int32_t grayTextUsable;      // COLOR_GRAYTEXT differs from the text and the background
    HBITMAP dotBitmap;           // the dotted connector's pattern
    HBRUSH dotBrush;             // the brush made from it
    int32_t noHighlightPictures; // the highlight leaves the pictures out
    HBITMAP minusBitmap;         // the built-in button of an expanded node
    HBITMAP plusBitmap;          // and of a collapsed one

    PictureDef* pictures; // the picture table, pictureCount entries
    int32_t pictureCount; // entries in the table
    ButtonDef* buttons;   // the button table, buttonCount entries
    int32_t buttonCount;  // entries in the table
};

// resource numbers of the control's own bitmaps
#define IDB_DOTPATTERN 101
#define IDB_MINUSBOX 102
#define IDB_PLUSBOX 103

// ---- appearance settings
int SetPictureSlot(HWND tree, int slot, int width, int height, int centred);
int SetTextGap(HWND tree, int gap);
int SetTextEndGap(HWND tree, int gap);
int SetLevelIndent(HWND tree, int indent);
int SetDottedLines(HWND tree, int on);
int SetLineColor(HWND tree, COLORREF color);
void SetHighlightTextOnly(HWND tree);
int ApplyFont(HWND tree, HFONT font);
void RebuildColors(HWND tree);
void UpdateLineMetrics(HWND tree);
void MakeDotBrush(HWND tree);

// ---- picture and button tables
int DefinePicture(HWND tree, int index, int32_t value, HBITMAP normal, HBITMAP alternate,
                  uint32_t options);
int DefineButton(HWND tree, int index, int32_t value, HBITMAP expanded, HBITMAP expandedAlternate,
                 HBITMAP collapsed, HBITMAP collapsedAlternate, uint32_t options);
int GetPictureValue(HWND tree, int index);
int ClaimPictureEntry(HWND tree, int index);
int ClaimButtonEntry(HWND tree, int index);
void RecolourBitmap(HBITMAP bitmap, COLORREF color);
HGLOBAL MakePackedDib(HBITMAP bitmap, int bitsPerPixel, HPALETTE palette);
uint32_t ColorCount(const BITMAPINFOHEADER* header);
uint32_t ColorTableSize(const BITMAPINFOHEADER* header);

// ---- layout and painting
void PaintTree(HWND tree);
void PaintLineState(HWND tree, int32_t line, int focusLook, int notSelected, HDC dc, HDC memDC);
int PaintLineContent(HWND tree, HDC dc, HDC memDC, int x, int y, TreeNode* node);
HBITMAP ChoosePictureBitmap(HWND tree, TreeNode* node, int pictureIndex, int* width, int* height);
void DrawFocusOutline(HWND tree, int erase);
int GetNodeItemRect(HWND tree, TreeNode* node, RECT* out, int textOnly);
int GetLineItemRect(HWND tree, int32_t line, RECT* out);
int MeasureNodeText(HWND tree, HDC dc, TreeNode* node);
void UpdateTextWidths(HWND tree, HDC dc, int measure);
int TextStartX(HWND tree, TreeNode* node);
int NextTextSegment(const char* start, const char** next, int used, int total);
void GrayTextOut(HWND tree, HDC dc, TreeNode* node, const RECT* rect, int length, const char* text);
