// A tree window's state: made at WM_CREATE with its defaults, released at WM_DESTROY.
#include "tree/window/lifecycle.h"

#include "frame/frame.h"
#include "tree/window/window.h"

namespace {

// Builds and tears down the memory and drawing objects behind one tree window. CreateTreeState
// allocates the instance, the notification record and the line table, stores instance and line
// table in window slots, then fills in metrics, colours and bitmaps. A failed allocation or
// missing button bitmap goes through FailCreation, which undoes what exists so far and returns -1.
// DestroyTreeState releases the same things plus the picture and button tables, with the instance
// last because the rest is reached through it.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Movable global memory, locked for the life of the window.
void* AllocLocked(SIZE_T bytes) {
    // GHND also zeroes the block, so fields that creation doesn't set start as 0 or null. The
    // cleanup code relies on this for handles not made yet.
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (!block) return nullptr;
    void* p = GlobalLock(block);
    if (!p) GlobalFree(block);
    return p;
}

void FreeLocked(void* p) {
    if (!p) return;
    // The handle is recovered from the locked pointer, so callers need to keep only the pointer.
    HGLOBAL block = GlobalHandle(p);
    if (!block) return;
    GlobalUnlock(block);
    GlobalFree(block);
}

// Nulling the handle makes a second call on the same object harmless.
template <typename Object> void Delete(Object& object) {
    if (object) DeleteObject(object);
    object = nullptr;
}

void DeleteDrawingObjects(TreeInstance* ti) {
    for (HBRUSH& b : ti->view.lineBrush)
        Delete(b);
    Delete(ti->view.highlightBrush);
    Delete(ti->view.backgroundBrush);
    Delete(ti->view.minusBitmap);
    Delete(ti->view.plusBitmap);
    // the pattern brush before the bitmap it was made from
    Delete(ti->view.dotBrush);
    Delete(ti->view.dotBitmap);
}

// Needs view.style set beforehand, for the dotted rule. A text height of 13 gives a line of 15,
// raised to 16 when dotted, and a text top of (16 - 13) / 2 = 1. Without a device context the
// metrics are 0 and the line height is 2.
void ReadDefaultMetrics(HWND tree, TreeInstance* ti) {
    TEXTMETRICA tm{};
    if (HDC dc = GetDC(tree)) {
        if (!GetTextMetricsA(dc, &tm)) tm = TEXTMETRICA{};
        ReleaseDC(tree, dc);
    }
    ti->view.charWidth = tm.tmAveCharWidth;
    ti->view.textHeight = tm.tmHeight + tm.tmExternalLeading;
    ti->view.lineHeight = ti->view.textHeight + 2;
    if ((ti->view.style & TREE_STYLE_DOTTED) && (ti->view.lineHeight & 1)) ti->view.lineHeight += 1;
    ti->view.textTop = (ti->view.lineHeight - ti->view.textHeight) / 2;
    ti->view.levelIndent = 2 * ti->view.charWidth;
    ti->view.textEndGap = ti->view.charWidth;
}

// White replaces a line colour only in the brush; lineColor keeps the chosen one, so RebuildColors
// can return to it when the window colour changes. Gray text counts as usable only if it differs
// from both normal text and background.
void MakeColours(TreeInstance* ti) {
    COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF colours[3] = {kRed, kBlack, kBlue};
    for (int i = 0; i < 3; ++i) {
        ti->view.lineColor[i] = colours[i];
        ti->view.lineBrush[i] = CreateSolidBrush(colours[i] == window ? kWhite : colours[i]);
    }
    ti->view.backgroundBrush = CreateSolidBrush(window);
    ti->view.highlightBrush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
    ti->view.grayTextUsable = gray != GetSysColor(COLOR_WINDOWTEXT) && gray != window ? 1 : 0;
}

// Accepts null for notify and lines, which may not exist yet. The drawing objects go first because
// their handles live inside the instance.
LRESULT FailCreation(HWND tree, TreeInstance* ti, NotifyInfo* notify, LineTable* lines) {
    DeleteDrawingObjects(ti);
    if (notify) HeapFree(GetProcessHeap(), 0, notify);
    FreeLocked(ti);
    SetWindowLongA(tree, TREE_SLOT_INSTANCE, 0);
    // the slot would otherwise point at freed memory for the rest of the window's short life
    SetWindowLongA(tree, TREE_SLOT_LINES, 0);
    FreeLocked(lines);
    return -1;
}

} // namespace

LRESULT CreateTreeState(HWND tree, const CREATESTRUCTA* create) {
    auto* ti = static_cast<TreeInstance*>(AllocLocked(sizeof(TreeInstance)));
    if (!ti) return -1;
    auto* notify =
        static_cast<NotifyInfo*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(NotifyInfo)));
    if (!notify) return FailCreation(tree, ti, nullptr, nullptr);
    auto* lines = static_cast<LineTable*>(AllocLocked(sizeof(LineTable)));
    if (!lines) return FailCreation(tree, ti, notify, nullptr);

    // The slots must be filled before MakeDotBrush below, which finds the instance through the
    // window.
    SetWindowLongA(tree, TREE_SLOT_LINES, reinterpret_cast<LONG_PTR>(lines));
    SetWindowLongA(tree, TREE_SLOT_INSTANCE, reinterpret_cast<LONG_PTR>(ti));
    ti->window = tree;
    ti->lines = lines;
    // Read before the metrics and the disabled flag, as both depend on style bits.
    ti->view.style = create ? static_cast<uint32_t>(create->style)
                            : static_cast<uint32_t>(GetWindowLongA(tree, GWL_STYLE));
    ti->notifyInfo = notify;

    ReadDefaultMetrics(tree, ti);
    ti->view.disabled = (ti->view.style & WS_DISABLED) ? 1 : 0;
    MakeColours(ti);

    // Zero is a valid line number, so "no line" has to be set explicitly as -1.
    ti->selection.focusLine = -1;
    ti->selection.firstSelectedLine = -1;
    ti->selection.anchorLine = -1;
    ti->content.appendLine = -1;
    ti->mouse.downX = -1;
    ti->scroll.scrollBarShown[0] = 1;
    ti->scroll.scrollBarShown[1] = 1;
    // Taken from the default font's metrics, so this must follow ReadDefaultMetrics. ApplyFont
    // doesn't update these thresholds.
    ti->mouse.dragThresholdX = ti->view.charWidth;
    ti->mouse.dragThresholdY = ti->view.textHeight;
    notify->controlId = static_cast<int32_t>(GetWindowLongA(tree, GWL_ID));

    // A missing dot pattern doesn't stop creation, unlike the two button bitmaps that follow.
    MakeDotBrush(tree);
    ti->view.minusBitmap = LoadBitmapA(g_library.moduleInstance, MAKEINTRESOURCEA(IDB_MINUSBOX));
    if (!ti->view.minusBitmap) return FailCreation(tree, ti, notify, lines);
    ti->view.plusBitmap = LoadBitmapA(g_library.moduleInstance, MAKEINTRESOURCEA(IDB_PLUSBOX));
    if (!ti->view.plusBitmap) return FailCreation(tree, ti, notify, lines);
    return 0;
}

void DestroyTreeState(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return;
    // Runs first, while the instance and the line table still exist.
    ClearTree(tree);
    DeleteDrawingObjects(ti);
    FreeLocked(GetLineTable(tree));
    SetWindowLongA(tree, TREE_SLOT_LINES, 0);
    ti->lines = nullptr;
    if (ti->notifyInfo) HeapFree(GetProcessHeap(), 0, ti->notifyInfo);
    ti->notifyInfo = nullptr;
    // Frees only the arrays; bitmaps the host put into their entries are not deleted here.
    if (ti->view.pictures) HeapFree(GetProcessHeap(), 0, ti->view.pictures);
    ti->view.pictures = nullptr;
    ti->view.pictureCount = 0;
    if (ti->view.buttons) HeapFree(GetProcessHeap(), 0, ti->view.buttons);
    ti->view.buttons = nullptr;
    ti->view.buttonCount = 0;
    FreeLocked(ti);
    SetWindowLongA(tree, TREE_SLOT_INSTANCE, 0);
}
