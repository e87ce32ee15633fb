// Text measuring and the horizontal placement of text: node text widths, text pieces of multi-line
// texts, the widest line and the text start.
#include "tree/render/layout.h"

// Splits texts into pieces at newlines and measures them, then derives how wide the whole content
// is. NextTextSegment feeds both the measuring here and the drawing in PaintLineContent, so both
// cut a text at the same places. UpdateTextWidths stores node widths for GeometryOf to use later
// and remembers the widest node; the font has to be in the DC before MeasureNodeText runs.
int NextTextSegment(const char* start, const char** next, int used, int total) {
    const char* p = start;
    while (used < total && *p != '\0' && *p != '\n') {
        const char* after = CharNextA(p);
        if (after == p) break;
        used += (int)(after - p);
        p = after;
    }
    int length = (int)(p - start);
    // For ab, a newline and cd, the first call returns 2 with next at the c; the second returns 2
    // with next at the end, where a further call gives 0.
    if (next) *next = (used < total && *p == '\n') ? p + 1 : p;
    return length;
}

int MeasureNodeText(HWND tree, HDC dc, TreeNode* node) {
    if (!node || !node->text || !dc) return 0;
    auto width = [&](const char* piece, int length) -> int {
        // No tab stops are given here or in PaintLineContent, so both use the default ones and the
        // width fits the drawing.
        if (node->flags & NODE_HAS_TAB)
            return LOWORD(GetTabbedTextExtentA(dc, piece, length, 0, nullptr));
        SIZE size{};
        return GetTextExtentPointA(dc, piece, length, &size) ? size.cx : 0;
    };
    if (!(node->flags & NODE_MULTILINE)) return width(node->text, node->textLength);
    int widest = 0;
    const char* piece = node->text;
    while (true) {
        const char* next = piece;
        int used = (int)(piece - node->text);
        int length = NextTextSegment(piece, &next, used, node->textLength);
        if (length == 0) break;
        int w = width(piece, length);
        if (w > widest) widest = w;
        piece = next;
    }
    return widest;
}

int TextStartX(HWND tree, TreeNode* node) {
    TreeInstance* ti = GetTreeInstance(tree);
    LineTable* table = GetLineTable(tree);
    if (!ti || !table || !node) return -1;
    const int32_t line = NodeLineIn(&ti->content, node);
    if (line < 0 || line >= ti->content.lineCount) return -1;
    int level = LineLevel(render::LineAt(table, line));
    return render::ItemOffset(ti, level) + render::SlotsEnd(ti, node) + ti->view.textGap;
}

// With measure 0 the stored text widths are kept and only the extents are worked out again.
void UpdateTextWidths(HWND tree, HDC dc, int measure) {
    TreeInstance* ti = GetTreeInstance(tree);
    LineTable* table = GetLineTable(tree);
    if (!ti || !table) return;
    ti->content.contentWidth = 0;
    // the old widest node may be gone: it must never outlive its line
    ti->content.widestNode = nullptr;
    HDC ownDC = nullptr;
    if (measure && !dc) dc = ownDC = GetDC(tree);
    HGDIOBJ previousFont = nullptr;
    if (measure && dc && ti->view.font) previousFont = SelectObject(dc, ti->view.font);
    int slotsEndOf[5];
    for (int i = 0; i < 4; ++i)
        slotsEndOf[i] = ti->view.slots[i].endX;
    slotsEndOf[4] = 0;
    for (int32_t line = 0; line < ti->content.lineCount; ++line) {
        const LineEntry* e = render::LineAt(table, line);
        TreeNode* node = e->node;
        if (!node) continue;
        if (measure && dc) node->textWidth = MeasureNodeText(tree, dc, node);
        uint32_t last = LastPictureSlot(node);
        // Level 2 with a root column, indent 19, slots end 18, gap 2, text 50 and end gap 4 gives
        // 57 + 18 + 2 + 50 + 4 = 131.
        int extent = render::ItemOffset(ti, LineLevel(e)) + slotsEndOf[last < 4 ? last : 4] +
                     ti->view.textGap + node->textWidth + ti->view.textEndGap;
        if (extent > ti->content.contentWidth) {
            ti->content.contentWidth = extent;
            ti->content.widestNode = node;
        }
    }
    if (previousFont) SelectObject(dc, previousFont);
    if (ownDC) ReleaseDC(tree, ownDC);
}
