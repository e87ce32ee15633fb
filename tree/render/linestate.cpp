// One line in its selection and focus look, the focus rectangle, and item rectangles.
#include "tree/render/layout.h"

namespace {

// Paints a single line in its selected or focused look and gives the rectangle that look covers.
// PaintLineLook does the drawing for both PaintLineState, which includes the focus frame, and
// DrawFocusOutline, which uses it without the frame to erase. With focusLook the highlight is a
// filled bar; without it a selected line gets a hollow one-pixel frame that is shared with
// selected neighbours. Positions come from GeometryOf, so painting and the rectangle functions
// agree on the edges.
COLORREF PlainTextColour(const TreeNode* node) {
    return (node->flags & NODE_HAS_COLOR) ? node->color : GetSysColor(COLOR_WINDOWTEXT);
}

// Highlight span [left, right) of a line, from its own node and level.
bool HighlightSpan(const TreeInstance* ti, const LineTable* table, int32_t line, int origin,
                   int* left, int* right) {
    // LineAt does not check its index, so the caller must pass a line that exists.
    const LineEntry* e = render::LineAt(table, line);
    if (!e->node) return false;
    render::LineGeometry g = render::GeometryOf(ti, LineLevel(e), e->node, line, origin);
    *left = g.highlightLeft;
    *right = g.right;
    return true;
}

// The single-line paint; without focusFrame the focus line is drawn as if it had none.
void PaintLineLook(HWND tree, int32_t line, int focusLook, int notSelected, HDC dc, HDC memDC,
                   bool focusFrame) {
    TreeInstance* ti = GetTreeInstance(tree);
    LineTable* table = GetLineTable(tree);
    if (!ti || !table || line < 0 || line >= ti->content.lineCount) return;
    const LineEntry* e = render::LineAt(table, line);
    TreeNode* node = e->node;
    if (!node) return;
    const int origin = LineOrigin(tree);
    const render::LineGeometry g = render::GeometryOf(ti, LineLevel(e), node, line, origin);
    const int hl = g.highlightLeft;
    const int height = ti->view.lineHeight;

    // A null dc or memDC is fetched here and freed at the end; PaintTree passes its own pair for
    // all lines of one paint.
    const bool ownDC = dc == nullptr;
    if (ownDC) dc = GetDC(tree);
    if (!dc) return;
    HGDIOBJ previousFont = ti->view.font ? SelectObject(dc, ti->view.font) : nullptr;
    const bool ownMem = memDC == nullptr;
    if (ownMem) memDC = CreateCompatibleDC(dc);
    HGDIOBJ previousBrush = SelectObject(dc, ti->view.backgroundBrush);
    COLORREF previousText, previousBack;

    if (focusLook) {
        HBRUSH brush;
        if (notSelected) {
            previousText = SetTextColor(dc, PlainTextColour(node));
            previousBack = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            brush = ti->view.backgroundBrush;
        } else {
            previousText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            previousBack = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
            brush = ti->view.highlightBrush;
        }
        // The bar goes down before the content, which is drawn over it.
        render::FillWith(dc, brush, hl, g.top, g.right - hl, height);
        PaintLineContent(tree, dc, memDC, g.itemX, g.top, node);
        // DrawFocusRect inverts pixels, so a second call would remove the frame; here it falls on
        // a freshly filled bar.
        if (focusFrame && line == ti->selection.focusLine && ti->keys.hasFocus) {
            RECT r{hl, g.top, g.right, g.top + height};
            DrawFocusRect(dc, &r);
        }
    } else {
        previousText = SetTextColor(dc, PlainTextColour(node));
        previousBack = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        // Starts at itemX, not at hl, so the area under the pictures is cleared as well.
        render::FillWith(dc, ti->view.backgroundBrush, g.itemX, g.top, g.right - g.itemX, height);
        PaintLineContent(tree, dc, memDC, g.itemX, g.top, node);
        const int right = g.right;
        if (!notSelected) {
            HBRUSH frame = ti->view.highlightBrush;
            render::FillWith(dc, frame, hl, g.top + height - 1, right - hl, 1);
            render::FillWith(dc, frame, hl, g.top, 1, height);
            render::FillWith(dc, frame, right - 1, g.top, 1, height);
            int pl, pr;
            // A selected line above already has its bottom edge on the pixel row over this one, so
            // only the parts of the top edge that stick out are drawn. With hl 20, right 100 and
            // the line above spanning 40 to 80, these are 20 to 40 and 80 to 100.
            if (line > 0 && !ti->keys.hasFocus &&
                (render::LineAt(table, line - 1)->state & LINE_SELECTED) &&
                HighlightSpan(ti, table, line - 1, origin, &pl, &pr)) {
                // the upper frame's bottom edge already borders the shared part
                if (pl > hl)
                    render::FillWith(dc, frame, hl, g.top, (pl < right ? pl : right) - hl, 1);
                if (pr < right) {
                    int from = pr > hl ? pr : hl;
                    render::FillWith(dc, frame, from, g.top, right - from, 1);
                }
            } else {
                render::FillWith(dc, frame, hl, g.top, right - hl, 1);
            }
        }
        int nl, nr;
        // The first pixel row of a selected line below depends on this line's look, so it is
        // redone here too.
        if (line < ti->content.lineCount - 1 && !ti->keys.hasFocus &&
            (render::LineAt(table, line + 1)->state & LINE_SELECTED) &&
            HighlightSpan(ti, table, line + 1, origin, &nl, &nr)) {
            const int below = g.top + height;
            if (notSelected) {
                // Beside an unselected line the lower frame needs its whole top edge.
                render::FillWith(dc, ti->view.highlightBrush, nl, below, nr - nl, 1);
            } else {
                int inner = nr - nl - 2;
                // Wipes the row between the lower frame's corners, then the overhanging parts are
                // drawn again. With nl 40, nr 120, hl 20 and right 100, pixels 41 to 118 are wiped
                // and 100 to 119 redrawn.
                render::FillWith(dc, ti->view.backgroundBrush, nl + 1, below, inner > 0 ? inner : 0,
                                 1);
                if (hl > nl)
                    render::FillWith(dc, ti->view.highlightBrush, nl, below,
                                     (hl < nr ? hl : nr) - nl, 1);
                if (right < nr) {
                    int from = right > nl ? right : nl;
                    render::FillWith(dc, ti->view.highlightBrush, from, below, nr - from, 1);
                }
            }
        }
    }

    if (previousFont) SelectObject(dc, previousFont);
    if (ownMem && memDC) DeleteDC(memDC);
    if (ownDC) {
        SetTextColor(dc, previousText);
        SetBkColor(dc, previousBack);
        if (previousBrush) SelectObject(dc, previousBrush);
        ReleaseDC(tree, dc);
    } else {
        SetTextColor(dc, previousText);
        SetBkColor(dc, previousBack);
        SelectObject(dc, ti->view.backgroundBrush);
    }
}

} // namespace

void PaintLineState(HWND tree, int32_t line, int focusLook, int notSelected, HDC dc, HDC memDC) {
    PaintLineLook(tree, line, focusLook, notSelected, dc, memDC, true);
}

// The rectangle is in client coordinates and is not clipped, so a line scrolled out of view lies
// outside the window. With itemX 40 and used slots ending at 18, left is 58 for textOnly and 40
// otherwise.
int GetNodeItemRect(HWND tree, TreeNode* node, RECT* out, int textOnly) {
    TreeInstance* ti = GetTreeInstance(tree);
    LineTable* table = GetLineTable(tree);
    if (!ti || !table || !node || !out) return TREE_ERR_BADPARAM;
    const int32_t line = NodeLineIn(&ti->content, node);
    if (line < 0 || line >= ti->content.lineCount) return TREE_ERR_BADPARAM;
    const LineEntry* e = render::LineAt(table, line);
    render::LineGeometry g = render::GeometryOf(ti, LineLevel(e), node, line, LineOrigin(tree));
    out->left = textOnly ? g.itemX + g.slotsEnd : g.itemX;
    out->top = g.top;
    out->right = g.right;
    out->bottom = g.top + ti->view.lineHeight;
    return 0;
}

// A bad line leaves node null, which GetNodeItemRect answers with TREE_ERR_BADPARAM. The picture
// setting picks the same left edge as highlightLeft in GeometryOf.
int GetLineItemRect(HWND tree, int32_t line, RECT* out) {
    TreeInstance* ti = GetTreeInstance(tree);
    TreeNode* node = nullptr;
    if (ti && line >= 0 && line < ti->content.lineCount)
        node = render::LineAt(GetLineTable(tree), line)->node;
    return GetNodeItemRect(tree, node, out, ti ? ti->view.noHighlightPictures : 0);
}

void DrawFocusOutline(HWND tree, int erase) {
    TreeInstance* ti = GetTreeInstance(tree);
    // Without keyboard focus nothing is done, so an erase has to come while hasFocus is still set.
    if (!ti || ti->selection.focusLine < 0 || !ti->keys.hasFocus) return;
    RECT r;
    if (GetLineItemRect(tree, ti->selection.focusLine, &r) != 0) return;
    const LineEntry* e = render::LineAt(GetLineTable(tree), ti->selection.focusLine);
    // a swept line looks as the range will leave it, as in a full repaint
    const bool selected = (e->state & LINE_INRANGE) ? ti->selection.anchorSelected != 0
                                                    : (e->state & LINE_SELECTED) != 0;
    if (erase) {
        // The frame may lie on ink (the first text column without a text gap, pictures under a
        // whole-item highlight): the line itself is drawn again without it, not the frame's
        // edges filled with the line's colour.
        PaintLineLook(tree, ti->selection.focusLine, 1, !selected, nullptr, nullptr, false);
        return;
    }
    HDC dc = GetDC(tree);
    if (!dc) return;
    // The colours match those PaintLineLook has set when it draws the frame.
    COLORREF text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : PlainTextColour(e->node);
    COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF previousText = SetTextColor(dc, text);
    COLORREF previousBack = SetBkColor(dc, back);
    DrawFocusRect(dc, &r);
    SetTextColor(dc, previousText);
    SetBkColor(dc, previousBack);
    ReleaseDC(tree, dc);
}
