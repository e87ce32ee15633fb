// The full repaint of the tree control and the content of one line: connectors, expand button,
// pictures and text.
#include "tree/render/layout.h"

namespace {

// Paints the whole control for WM_PAINT and supplies the content of one line to PaintLineState as
// well. PaintTree walks the lines in the update region, draws their connectors, and hands marked,
// selected and focused lines to PaintLineState, which comes back to PaintLineContent; plain lines
// go there directly. PaintLineContent works from left to right: the button in the column before x,
// the pictures, then the text. One memory DC serves all bitmap copies of a full paint.
bool Grayed(const TreeNode* node) {
    return (node->flags & (NODE_DISABLED | NODE_TEXTMARK)) != 0;
}

void CopyBitmap(HDC dc, HDC memDC, HBITMAP bitmap, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    HGDIOBJ old = SelectObject(memDC, bitmap);
    if (!old) return;
    BitBlt(dc, x, y, width, height, memDC, 0, 0, SRCCOPY);
    // Frees the bitmap again, as a bitmap can be in only one DC at a time.
    SelectObject(memDC, old);
}

void DrawButton(const TreeInstance* ti, HDC dc, HDC memDC, int x, int y, const TreeNode* node) {
    if (node->button <= 0 || node->button > ti->view.buttonCount || !ti->view.buttons) return;
    const ButtonDef& b = ti->view.buttons[node->button - 1];
    bool alternate = (node->flags & (NODE_DISABLED | NODE_GRAYED)) || ti->view.disabled;
    HBITMAP bitmap;
    // An expanded node without its own bitmap falls back to the collapsed one, and a missing
    // alternate falls back to the normal one.
    if ((node->flags & NODE_EXPANDED) && b.expandedBitmap)
        bitmap = alternate && b.expandedAlternate ? b.expandedAlternate : b.expandedBitmap;
    else
        bitmap = alternate && b.collapsedAlternate ? b.collapsedAlternate : b.collapsedBitmap;
    if (!bitmap) return;
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm)) return;
    // With indent 19 and a bitmap 8 wide, 11 pixels are spare and the bitmap starts 6 into the
    // column. A larger bitmap has no spare and is cropped to the cell.
    int spareX = ti->view.levelIndent - bm.bmWidth;
    int spareY = ti->view.lineHeight - bm.bmHeight;
    if (spareX < 0) spareX = 0;
    if (spareY < 0) spareY = 0;
    int width = bm.bmWidth < ti->view.levelIndent ? bm.bmWidth : ti->view.levelIndent;
    int height = bm.bmHeight < ti->view.lineHeight ? bm.bmHeight : ti->view.lineHeight;
    // the odd spare pixel goes right and down
    CopyBitmap(dc, memDC, bitmap, x - ti->view.levelIndent + (spareX + 1) / 2, y + (spareY + 1) / 2,
               width, height);
}

// Returns x behind the last used slot, which is where the text gap begins. An empty slot before it
// still takes its width, so pictures of one slot line up on lines of the same level.
int DrawPictures(HWND tree, const TreeInstance* ti, HDC dc, HDC memDC, int x, int y,
                 TreeNode* node) {
    uint32_t last = LastPictureSlot(node);
    if (ti->view.slotsWidth == 0 || last > 3) return x;
    for (uint32_t i = 0; i <= last; ++i) {
        const PictureSlot& slot = ti->view.slots[i];
        int p = node->picture[i];
        if (p != 0 && slot.width != 0) {
            int pw = 0, ph = 0;
            HBITMAP bitmap = ChoosePictureBitmap(tree, node, p - 1, &pw, &ph);
            if (bitmap) {
                int top = y + (ti->view.lineHeight - slot.height) / 2;
                int height = ph;
                if (slot.height > ph)
                    top += (slot.height - ph) / 2;
                else
                    height = slot.height;
                int left = x;
                int width = pw;
                if (slot.width > pw) {
                    if (slot.centred) left += (slot.width - pw) / 2;
                } else {
                    width = slot.width;
                }
                CopyBitmap(dc, memDC, bitmap, left, top, width, height);
            }
        }
        x += slot.width;
    }
    return x;
}

// Carries one text piece through the LPARAM of GrayStringA. It may live on the stack because the
// callback runs before GrayStringA returns.
struct GrayPiece {
    const char* text;
    int hasTab;
    int width;
    int height;
};

// Draws at 0, 0 since GrayStringA passes a memory DC of its own. It must return TRUE, or
// GrayStringA takes the output as failed.
BOOL GrayOutput(HDC dc, LPARAM data, int length) {
    const GrayPiece* piece = reinterpret_cast<const GrayPiece*>(data);
    if (piece->hasTab) {
        TabbedTextOutA(dc, 0, 0, piece->text, length, 0, nullptr, 0);
    } else {
        UINT align = SetTextAlign(dc, TA_LEFT);
        RECT r{0, 0, piece->width, piece->height};
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, piece->text, (UINT)length, nullptr);
        SetTextAlign(dc, align);
    }
    return TRUE;
}

} // namespace

// pictureIndex starts at 0, so DrawPictures passes its number less one. If the size cannot be read
// the bitmap still comes back with size 0, and CopyBitmap then draws nothing.
HBITMAP ChoosePictureBitmap(HWND tree, TreeNode* node, int pictureIndex, int* width, int* height) {
    TreeInstance* ti = GetTreeInstance(tree);
    HBITMAP bitmap = nullptr;
    if (ti && node && pictureIndex >= 0 && pictureIndex < ti->view.pictureCount &&
        ti->view.pictures) {
        const PictureDef& e = ti->view.pictures[pictureIndex];
        bool alternate = ti->view.disabled || (node->flags & NODE_DISABLED);
        bitmap = alternate && e.alternateBitmap ? e.alternateBitmap : e.normalBitmap;
    }
    BITMAP bm{};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) bm.bmWidth = bm.bmHeight = 0;
    if (width) *width = bm.bmWidth;
    if (height) *height = bm.bmHeight;
    return bitmap;
}

void GrayTextOut(HWND tree, HDC dc, TreeNode* node, const RECT* rect, int length,
                 const char* text) {
    TreeInstance* ti = GetTreeInstance(tree);
    LineTable* table = GetLineTable(tree);
    if (!ti || !table || !node || !rect || !text) return;
    int width = rect->right - rect->left;
    int height = rect->bottom - rect->top;
    // past the right edge nothing shows; a zero width would make the call measure on its own
    if (width <= 0 || height <= 0 || length <= 0) return;
    bool white = false;
    const int32_t line = NodeLineIn(&ti->content, node);
    if (line >= 0 && line < ti->content.lineCount) {
        uint32_t state = render::LineAt(table, line)->state;
        // White is for text on a filled highlight; a selected line without keyboard focus has only
        // a frame on the window background and takes black.
        white = ((state & LINE_SELECTED) && ti->keys.hasFocus) ||
                ((state & LINE_INRANGE) && ti->selection.anchorSelected != 0);
    }
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(white ? WHITE_BRUSH : BLACK_BRUSH));
    GrayPiece piece{text, (node->flags & NODE_HAS_TAB) ? 1 : 0, width, height};
    GrayStringA(dc, brush, GrayOutput, reinterpret_cast<LPARAM>(&piece), length, rect->left,
                rect->top, width, height);
}

int PaintLineContent(HWND tree, HDC dc, HDC memDC, int x, int y, TreeNode* node) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || !node) return 0;
    DrawButton(ti, dc, memDC, x, y, node);
    x = DrawPictures(tree, ti, dc, memDC, x, y, node);
    if (!node->text) return 0;
    x += ti->view.textGap;
    bool grayed = Grayed(node) || ti->view.disabled;
    bool grayColour = grayed && ti->view.grayTextUsable;
    COLORREF previous = 0;
    if (grayColour) previous = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));

    auto draw = [&](const char* piece, int length, int py) {
        if (grayed && !ti->view.grayTextUsable) {
            RECT r{x, py, ti->view.clientWidth, py + ti->view.lineHeight};
            GrayTextOut(tree, dc, node, &r, length, piece);
        } else if (node->flags & NODE_HAS_TAB) {
            // Tab stops count from x, so the text keeps its spacing when it scrolls sideways.
            TabbedTextOutA(dc, x, py, piece, length, 0, nullptr, x);
        } else {
            ExtTextOutA(dc, x, py, 0, nullptr, piece, (UINT)length, nullptr);
        }
    };

    if (!(node->flags & NODE_MULTILINE)) {
        draw(node->text, node->textLength, y + ti->view.textTop);
    } else {
        int lines = 1;
        for (int i = 0; i < node->textLength && node->text[i]; ++i)
            if (node->text[i] == '\n') ++lines;
        int freeSpace = ti->view.lineHeight - lines * ti->view.textHeight;
        if (freeSpace < 0) freeSpace = 0;
        // Two rows of 13 in a line of 40 leave 14 free and start at y + 7. With less than 2 free
        // the text starts at y + 1.
        int py = freeSpace / 2 ? y + freeSpace / 2 : y + 1;
        const char* piece = node->text;
        while (true) {
            const char* next = piece;
            int length = NextTextSegment(piece, &next, (int)(piece - node->text), node->textLength);
            if (length == 0) break;
            draw(piece, length, py);
            py += ti->view.textHeight;
            piece = next;
        }
    }
    if (grayColour) SetTextColor(dc, previous);
    return 0;
}

void PaintTree(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    LineTable* table = GetLineTable(tree);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(tree, &ps);
    if (!dc) return;
    // A zero lineHeight would divide by zero below; BeginPaint still needs its EndPaint.
    if (!ti || !table || ti->view.lineHeight <= 0) {
        EndPaint(tree, &ps);
        return;
    }
    int32_t first = ti->scroll.topLine + ps.rcPaint.top / ti->view.lineHeight - 1;
    if (first < 0) first = 0;
    int32_t end = ti->scroll.topLine + ps.rcPaint.bottom / ti->view.lineHeight + 1;
    if (end > ti->content.lineCount) end = ti->content.lineCount;

    HBRUSH grayBrush = ti->view.disabled ? CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT)) : nullptr;
    HGDIOBJ previousBrush =
        SelectObject(dc, grayBrush ? static_cast<HGDIOBJ>(grayBrush) : GetStockObject(BLACK_BRUSH));
    HGDIOBJ previousFont = ti->view.font ? SelectObject(dc, ti->view.font) : nullptr;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HDC memDC = CreateCompatibleDC(dc);

    const bool dotted = (ti->view.style & TREE_STYLE_DOTTED) != 0;
    const int firstColumn = render::RootColumn(ti) ? 0 : 1;
    const int origin = LineOrigin(tree);
    const int half = ti->view.lineHeight / 2;
    const int stub = ti->view.levelIndent / 2;
    // The dot pattern is anchored to the content, not to the window: pixels moved by a scroll
    // then match the ones painted afresh beside them.
    POINT previousOrigin{0, 0};
    // The added 8 keeps the offset in 0 to 7 when the origin is negative: -13 gives -5, then 3. It
    // must be set before the dot brush is selected, because it applies to brushes selected later.
    const bool anchored =
        dotted &&
        SetBrushOrgEx(dc, ((origin % 8) + 8) % 8,
                      ((-ti->scroll.topLine * ti->view.lineHeight) % 8 + 8) % 8, &previousOrigin);

    for (int32_t j = first; j < end; ++j) {
        const LineEntry* e = render::LineAt(table, j);
        TreeNode* node = e->node;
        if (!node) continue;
        const int level = LineLevel(e);
        const int top = (j - ti->scroll.topLine) * ti->view.lineHeight;
        const int mid = top + half;
        const bool verticals = level > 0 || ti->content.rootCount > 1;

        for (int k = firstColumn; k <= level; ++k) {
            // A set bit k runs the vertical of column k through the full line. Without it only the
            // node's own column is drawn, down to the middle, which forms the corner of a last
            // child.
            bool through = (e->connectors >> k) & 1u;
            if (!through && k != level) continue;
            HBRUSH brush = dotted      ? ti->view.dotBrush
                           : grayBrush ? grayBrush
                                       : ti->view.lineBrush[k % 3];
            HGDIOBJ old = brush ? SelectObject(dc, brush) : nullptr;
            int x = origin + stub + (k - firstColumn) * ti->view.levelIndent;
            if (verticals) {
                if (through) {
                    int from = j == 0 ? mid : top;
                    PatBlt(dc, x, from, 1, top + ti->view.lineHeight - from, PATCOPY);
                } else {
                    PatBlt(dc, x, top, 1, half, PATCOPY);
                }
            }
            if (k == level) PatBlt(dc, x, mid, stub, 1, PATCOPY);
            if (old) SelectObject(dc, old);
        }

        const int itemX = origin + render::ItemOffset(ti, level);
        // The range mark outranks the selected bit, so the line shows what CommitRange will make
        // of it.
        if (e->state & LINE_INRANGE) {
            PaintLineState(tree, j, ti->keys.hasFocus, ti->selection.anchorSelected == 0 ? 1 : 0,
                           dc, memDC);
        } else if ((e->state & LINE_SELECTED) ||
                   (j == ti->selection.focusLine && ti->keys.hasFocus)) {
            PaintLineState(tree, j, ti->keys.hasFocus, (e->state & LINE_SELECTED) ? 0 : 1, dc,
                           memDC);
        } else {
            bool coloured = (node->flags & NODE_HAS_COLOR) != 0;
            COLORREF previous = coloured ? SetTextColor(dc, node->color) : 0;
            PaintLineContent(tree, dc, memDC, itemX, top, node);
            if (coloured) SetTextColor(dc, previous);
        }
    }

    if (anchored) SetBrushOrgEx(dc, previousOrigin.x, previousOrigin.y, nullptr);
    if (memDC) DeleteDC(memDC);
    if (previousFont) SelectObject(dc, previousFont);
    // The gray brush must leave the DC before it is deleted.
    if (previousBrush) SelectObject(dc, previousBrush);
    if (grayBrush) DeleteObject(grayBrush);
    EndPaint(tree, &ps);
}
