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
