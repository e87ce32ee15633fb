// A loaded library, a host window and one tree control in it, with helpers to fill the tree and
// read back its pixels.
#pragma once

#include "frame/frame.h"
#include "platform/vesplat.h"
#include "tree/render/layout.h"
#include "tree/window/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace render_test {

// Provides the set-up and pixel helpers that the render tests share. SetUp loads the library and
// registers a plain host class, but a test has no tree until it calls MakeTree, which fills host,
// tree and ti; the other fixture helpers rely on these. Nodes are described by NodeSpec and added
// through Add, which records them in nodes so that later specs can name a parent by index. The
// free functions at the end make test bitmaps and read back the colours of bitmaps and brushes
// through temporary device contexts.
inline LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// One node to add: its parent (index into the nodes added before, -1 for the root level), text,
// pictures (PictureDef indexes, -1 none), button (ButtonDef index, -1 none) and flags.
struct NodeSpec {
    // A parent must come earlier than its children: the index is looked up in nodes at the moment
    // the node is added.
    int parent;
    std::string text;
    // The position in the array is the picture slot, 0 to 3.
    int pictures[4] = {-1, -1, -1, -1};
    int button = -1;
    bool disabled = false;
    uint32_t textFlags = 0; // definition flags given with the text (DEF_GRAYED, DEF_TEXTMARK)
    // CLR_INVALID means that no colour is set on the definition at all.
    COLORREF colour = CLR_INVALID;
};

class TreeFixture : public ::testing::Test {
  protected:
    HMODULE library = nullptr;
    HWND host = nullptr;
    HWND tree = nullptr;
    // Belongs to the tree window and is freed with it, so it must not be used after the host is
    // destroyed.
    TreeInstance* ti = nullptr;
    // Nodes in the order they were added, owned by the tree. Entries are not taken out when the
    // control removes a node.
    std::vector<TreeNode*> nodes;

    void SetUp() override {
        library = LoadLibraryA("VESDIR32");
        ASSERT_NE(library, nullptr);
        // Starts every test from the default scheme, whatever an earlier one has set.
        PlatResetSysColors();
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = nullptr;
        wc.lpszClassName = "RenderTestHost";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc);
    }

    void TearDown() override {
        // The windows go first, while the library with the tree's window procedure is still loaded
        // and before the host class is unregistered. host is null if the test has already
        // destroyed it.
        if (host) DestroyWindow(host);
        PlatResetWindows();
        PlatResetSysColors();
        UnregisterClassA("RenderTestHost", nullptr);
        if (library) FreeLibrary(library);
    }

    // A host of the given client size with a tree filling it.
    void MakeTree(int width, int height, uint32_t treeStyle = TREE_STYLE_ROOTCOLUMN,
                  DWORD extraStyle = 0) {
        // Pointers from an earlier tree would be stale, and spec indexes must start at 0 again.
        nodes.clear();
        // A popup without border or caption has a client area as large as the window, so the given
        // size is the client size.
        host = CreateWindowExA(0, "RenderTestHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, width,
                               height, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(host, nullptr);
        tree =
            CreateTreeWindow(g_library.moduleInstance, host, 0, 0, width, height, treeStyle, 0, 7);
        ASSERT_NE(tree, nullptr);
        // Added once the window exists, so the creation code does not see these bits.
        if (extraStyle)
            SetWindowLongA(tree, GWL_STYLE, GetWindowLongA(tree, GWL_STYLE) | extraStyle);
        ti = GetTreeInstance(tree);
        ASSERT_NE(ti, nullptr);
    }

    // The control is created hidden. Showing and painting it at once gives tests finished pixels
    // without a message loop.
    void Show() {
        ShowWindow(tree, SW_SHOW);
        PlatPaintAll();
    }

    // The settings a directory browser gives its tree.
    void BrowserSettings(HBITMAP first, HBITMAP second) {
        SetTextGap(tree, 4);
        SetTextEndGap(tree, 4);
        SetDottedLines(tree, 1);
        // The asserted indexes, button 0 and pictures 0 and 1, are what node specs refer to, so
        // this must run on a tree with empty tables. Without bitmaps the button gets the control's
        // own boxes.
        ASSERT_EQ(DefineButton(tree, -1, 0, nullptr, nullptr, nullptr, nullptr, BD_CLICKTOGGLES),
                  0);
        ASSERT_EQ(DefinePicture(tree, -1, 1, first, nullptr, 0), 0);
        ASSERT_EQ(DefinePicture(tree, -1, 16, second, nullptr, 0), 1);
        SetPictureSlot(tree, 0, 23, 19, 1);
        SetPictureSlot(tree, 1, 23, 19, 1);
        SetLevelIndent(tree, 20);
        SetHighlightTextOnly(tree);
        SetLineColor(tree, 0);
    }

    // Fills a single definition, inserts it as a child of the parent and remembers the resulting
    // node. If the definition cannot be allocated, nothing is added to nodes, and the indexes of
    // later nodes shift.
    TreeNode* Add(const NodeSpec& wanted) {
        NodeDef* def = AllocNodeDefs(tree, 1);
        EXPECT_NE(def, nullptr);
        if (!def) return nullptr;
        SetNodeDefText(tree, def, 0, (int32_t)wanted.text.size(), wanted.text.c_str(),
                       wanted.textFlags);
        if (wanted.colour != CLR_INVALID) SetNodeDefColor(tree, def, 0, wanted.colour);
        for (int s = 0; s < 4; ++s) {
            if (wanted.pictures[s] >= 0) {
                EXPECT_EQ(SetNodeDefPicture(tree, def, 0, s, wanted.pictures[s]), 0);
            }
        }
        if (wanted.button >= 0) {
            EXPECT_EQ(SetNodeDefButton(tree, def, 0, wanted.button), 0);
        }
        if (wanted.disabled) SetNodeDefDisabled(tree, def, 0, 1);
        // at() throws for an index that has not been added yet; a null parent means the root
        // level.
        TreeNode* parent = wanted.parent >= 0 ? nodes.at(wanted.parent) : nullptr;
        EXPECT_EQ(AddChildNodes(tree, parent, 1, def), 0);
        // The node can be looked up only after the insertion, and has to be fetched before the
        // definition is freed.
        TreeNode* node = GetNodeDefNode(tree, def, 0);
        FreeNodeDefs(tree, def);
        nodes.push_back(node);
        return node;
    }

    // Indexes count from the first node of the tree, not of this list. In a fresh tree, parents
    // -1, 0, 1 make a chain three levels deep.
    void AddAll(const std::vector<NodeSpec>& specs) {
        for (const NodeSpec& s : specs)
            Add(s);
    }

    // root-level lines, each with the given text
    void AddFlat(int count, const char* prefix = "Line") {
        for (int i = 0; i < count; ++i)
            Add({-1, std::string(prefix) + " " + std::to_string(i)});
    }

    LineEntry* Entry(int32_t line) { return render::LineAt(GetLineTable(tree), line); }

    // Invalidates the whole client area first, so that painting is not limited to parts already
    // due.
    void Repaint() {
        InvalidateRect(tree, nullptr, TRUE);
        PlatPaintAll();
    }

    COLORREF Pixel(int x, int y) { return PlatGetClientPixel(tree, x, y); }

    // Bounding box of the pixels in r that differ from the given colour; empty when none.
    RECT InkBox(RECT r, COLORREF background) {
        // Starts inside out, so the first differing pixel sets all four sides. Right and bottom
        // are exclusive: a single pixel at (5, 7) gives {5, 7, 6, 8}.
        RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Pixel(x, y) != background) {
                    if (x < box.left) box.left = x;
                    if (y < box.top) box.top = y;
                    if (x + 1 > box.right) box.right = x + 1;
                    if (y + 1 > box.bottom) box.bottom = y + 1;
                }
        // An untouched left side means that no pixel differed.
        if (box.left == INT32_MAX) return RECT{0, 0, 0, 0};
        return box;
    }

    int CountColour(RECT r, COLORREF colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Pixel(x, y) == colour) ++n;
        return n;
    }

    int TextWidth(const char* text) {
        HDC dc = GetDC(tree);
        // Without a font of its own the control uses the device context's default, so nothing is
        // selected then and nothing needs restoring.
        HGDIOBJ old = ti->view.font ? SelectObject(dc, ti->view.font) : nullptr;
        SIZE size{};
        GetTextExtentPointA(dc, text, (int)std::strlen(text), &size);
        if (old) SelectObject(dc, old);
        ReleaseDC(tree, dc);
        return size.cx;
    }
};

// A solid bitmap of one colour.
inline HBITMAP SolidBitmap(int width, int height, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    // Made compatible with the screen so that it has the screen's colour format. The caller owns
    // the returned bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{0, 0, width, height};
    FillRect(mem, &r, brush);
    DeleteObject(brush);
    // A bitmap can be selected into only one device context at a time, so it is released here for
    // the control to use.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The bitmap must not be selected into another device context when this is called.
inline COLORREF BitmapPixel(HBITMAP bitmap, int x, int y) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    COLORREF c = GetPixel(mem, x, y);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return c;
}

// The colour a solid brush paints.
inline COLORREF BrushColour(HBRUSH brush) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT r{0, 0, 1, 1};
    // Filling a single pixel and reading it back gives the colour without querying the brush
    // object.
    FillRect(mem, &r, brush);
    COLORREF c = GetPixel(mem, 0, 0);
    // The bitmap has to be deselected before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return c;
}

// The change applies to the whole system and lasts until PlatResetSysColors, which TearDown calls.
inline void SetSysColour(int index, COLORREF colour) {
    int indexes[1] = {index};
    COLORREF colours[1] = {colour};
    SetSysColors(1, indexes, colours);
}

} // namespace render_test
