// Appearance settings of the tree control: font and line metrics, picture slots, gaps, indent,
// connecting-line style and colours, and the brushes made from the system colours.
#include "frame/frame.h"
#include "tree/render/layout.h"
#include "tree/window/window.h"

namespace {

void Invalidate(HWND tree) {
    InvalidateRect(tree, nullptr, TRUE);
}

// The owner sets gaps and indents before it shows its lines, and the next repaint shows them;
// but a change of the horizontal origin (the content width at the last scroll position, or the
// scroll going back to 0) moves every line at once, and what is on the screen is then wrong.
void InvalidateIfOriginMoved(HWND tree, int originBefore) {
    if (LineOrigin(tree) != originBefore) Invalidate(tree);
}

void DeleteBrush(HBRUSH& brush) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
}

} // namespace

void UpdateLineMetrics(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return;
    int height = ti->view.textHeight + 2;
    if (ti->view.slotsHeight > height) height = ti->view.slotsHeight;
    if (height < 0) height = 0;
    if ((ti->view.style & TREE_STYLE_DOTTED) && (height & 1)) height += 1;
    ti->view.lineHeight = height;
    ti->view.textTop = (height - ti->view.textHeight) / 2;
    int room = ti->view.clientHeight - height;
    if (room < 0) room = 0;
    // a zero line height only comes from a broken font; no line then fits
    ti->view.visibleLineSpan = height > 0 ? room / height : 0;
}

int ApplyFont(HWND tree, HFONT font) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return 0;
    HDC dc = GetDC(tree);
    if (!dc) return 0;
    HGDIOBJ previous = SelectObject(dc, font);
    if (!previous) {
        ReleaseDC(tree, dc);
        return 0;
    }
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) {
        ti->view.charWidth = tm.tmAveCharWidth;
        if (!ti->view.levelIndentFixed) ti->view.levelIndent = 2 * ti->view.charWidth;
        ti->view.textHeight = tm.tmHeight + tm.tmExternalLeading;
    }
    UpdateLineMetrics(tree);
    ti->view.font = font;
    UpdateTextWidths(tree, dc, 1);
    ResetHorizontalScroll(tree, 0);
    SelectObject(dc, previous);
    if (ScrollLineToTop(tree, ti->selection.focusLine) != 0) Invalidate(tree);
    UpdateScrollBars(tree);
    ReleaseDC(tree, dc);
    return 0;
}

int SetPictureSlot(HWND tree, int slot, int width, int height, int centred) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || slot < 0 || slot > 3) return 0;
    PictureSlot& s = ti->view.slots[slot];
    s.centred = centred;
    if (width != 0 && height != 0) {
        s.width = width;
        s.height = height;
    } else {
        s.width = 0;
        s.height = 0;
    }
    int sum = 0;
    int tallest = 0;
    for (PictureSlot& each : ti->view.slots) {
        sum += each.width;
        each.endX = sum;
        if (each.height > tallest) tallest = each.height;
    }
    ti->view.slotsHeight = tallest;
    ti->content.contentWidth = ti->content.contentWidth - ti->view.slotsWidth + sum;
    ti->view.slotsWidth = sum;
    UpdateLineMetrics(tree);
    Invalidate(tree);
    UpdateScrollBars(tree);
    return 0;
}

int SetTextGap(HWND tree, int gap) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return 0;
    const int origin = LineOrigin(tree);
    ti->content.contentWidth = ti->content.contentWidth - ti->view.textGap + gap;
    ti->view.textGap = gap;
    UpdateScrollBars(tree);
    InvalidateIfOriginMoved(tree, origin);
    return 0;
}

int SetTextEndGap(HWND tree, int gap) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return 0;
    const int origin = LineOrigin(tree);
    ti->content.contentWidth = ti->content.contentWidth - ti->view.textEndGap + gap;
    ti->view.textEndGap = gap;
    UpdateScrollBars(tree);
    InvalidateIfOriginMoved(tree, origin);
    return 0;
}

int SetLevelIndent(HWND tree, int indent) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return 0;
    const int origin = LineOrigin(tree);
    ti->view.levelIndent = indent;
    ti->view.levelIndentFixed = 1;
    if (ti->content.widestNode && ti->content.lineCount > 0) {
        // A new indent moves deep lines more than shallow ones, so another line may now be the
        // widest: take all of them, from their stored widths.
        UpdateTextWidths(tree, nullptr, 0);
    } else {
        ti->content.contentWidth = ti->view.textEndGap + ti->view.textGap +
                                   (render::RootColumn(ti) ? ti->view.levelIndent : 0);
    }
    ResetHorizontalScroll(tree, 1);
    InvalidateIfOriginMoved(tree, origin);
    return 0;
}

int SetDottedLines(HWND tree, int on) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return 0;
    int was = (ti->view.style & TREE_STYLE_DOTTED) ? 1 : 0;
    if (on) {
        ti->view.style |= TREE_STYLE_DOTTED;
        MakeDotBrush(tree);
        UpdateLineMetrics(tree);
    } else {
        ti->view.style &= ~TREE_STYLE_DOTTED;
    }
    Invalidate(tree);
    UpdateScrollBars(tree);
    return was;
}

int SetLineColor(HWND tree, COLORREF color) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return 0;
    COLORREF nearest = color;
    if (HDC dc = GetDC(tree)) {
        COLORREF c = GetNearestColor(dc, color);
        if (c != CLR_INVALID) nearest = c;
        ReleaseDC(tree, dc);
    }
    for (COLORREF& c : ti->view.lineColor)
        c = nearest;
    RebuildColors(tree);
    return 0;
}

void SetHighlightTextOnly(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return;
    ti->view.noHighlightPictures = 1;
    Invalidate(tree);
}

void RebuildColors(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return;
    DeleteBrush(ti->view.backgroundBrush);
    DeleteBrush(ti->view.highlightBrush);
    COLORREF window = GetSysColor(COLOR_WINDOW);
    ti->view.backgroundBrush = CreateSolidBrush(window);
    ti->view.highlightBrush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    for (int i = 0; i < 3; ++i) {
        DeleteBrush(ti->view.lineBrush[i]);
        COLORREF c = ti->view.lineColor[i];
        // a line is never drawn in the background colour
        if (c == window) c = window == RGB(255, 255, 255) ? RGB(0, 0, 0) : RGB(255, 255, 255);
        ti->view.lineBrush[i] = CreateSolidBrush(c);
    }
    COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
    ti->view.grayTextUsable = (gray != GetSysColor(COLOR_WINDOWTEXT) && gray != window) ? 1 : 0;
    MakeDotBrush(tree);
    Invalidate(tree);
}

void MakeDotBrush(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return;
    // the brush goes first: it was made from the bitmap
    DeleteBrush(ti->view.dotBrush);
    if (ti->view.dotBitmap) DeleteObject(ti->view.dotBitmap);
    ti->view.dotBitmap = LoadBitmapA(g_library.moduleInstance, MAKEINTRESOURCEA(IDB_DOTPATTERN));
    if (!ti->view.dotBitmap) return;
    RecolourBitmap(ti->view.dotBitmap, GetSysColor(COLOR_WINDOW));
    ti->view.dotBrush = CreatePatternBrush(ti->view.dotBitmap);
}
