// A tree control's content on a plain window of the tests' own class: the two slots hold a
// TreeInstance and a LineTable made here with the control's defaults, so that the content
// operations run without the tree window's painting.
#pragma once

#include "frame/frame.h"
#include "platform/vesplat.h"
#include "tree/window/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace content_test {

constexpr int kLineHeight = 16;
constexpr int kVisibleLines = 10;

inline const char* ClassName() {
    static bool registered = false;
    static const char* name = "VesContentTestTree";
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.cbWndExtra = 8;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)); // erased: black
        wc.lpszClassName = name;
        registered = RegisterClassA(&wc) != 0;
    }
    return name;
}

struct Spec {
    std::string text;
    uint32_t flags = 0;
};

class ContentTree : public ::testing::Test {
  protected:
    HWND tree = nullptr;
    TreeInstance* ti = nullptr;
    LineTable* table = nullptr;

    // count root-level lines in batches of at most 512 (a block's most definitions).
    void FillRoots(int32_t count) {
        while (count > 0) {
            int32_t n = count > 512 ? 512 : count;
            NodeDef* d = AllocNodeDefs(tree, n);
            ASSERT_EQ(AddChildNodes(tree, nullptr, n, d), 0);
            FreeNodeDefs(tree, d);
            count -= n;
        }
    }

    void SetUp() override {
        PlatFailAllocation(0, FALSE);
        tree = CreateWindowExA(0, ClassName(), "", WS_POPUP, 0, 0, 200, kLineHeight * kVisibleLines,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(tree, nullptr);
        ti = new TreeInstance{};
        table = new LineTable{};
        ti->window = tree;
        ti->view.charWidth = 8;
        ti->view.textHeight = 14;
        ti->view.lineHeight = kLineHeight;
        ti->view.textTop = 1;
        ti->view.levelIndent = 16;
        ti->view.textEndGap = 8;
        ti->view.clientWidth = 200;
        ti->view.clientHeight = kLineHeight * kVisibleLines;
        ti->view.visibleLineSpan = kVisibleLines - 1;
        ti->selection.focusLine = ti->selection.firstSelectedLine = ti->selection.anchorLine =
            ti->content.appendLine = ti->mouse.downX = -1;
        ti->lines = table;
        SetWindowLongA(tree, TREE_SLOT_LINES, reinterpret_cast<LONG_PTR>(table));
        SetWindowLongA(tree, TREE_SLOT_INSTANCE, reinterpret_cast<LONG_PTR>(ti));
    }

    void TearDown() override {
        PlatFailAllocation(0, FALSE);
        if (tree) {
            ClearTree(tree);
            SetWindowLongA(tree, TREE_SLOT_LINES, 0);
            SetWindowLongA(tree, TREE_SLOT_INSTANCE, 0);
            DestroyWindow(tree);
        }
        delete ti;
        delete table;
    }

    // A definition block holding the given texts (copied).
    NodeDef* Defs(const std::vector<Spec>& specs) {
        NodeDef* d = AllocNodeDefs(tree, (int32_t)specs.size());
        EXPECT_NE(d, nullptr);
        for (size_t k = 0; d && k < specs.size(); ++k)
            EXPECT_EQ(SetNodeDefText(tree, d, (int)k, (int32_t)specs[k].text.size(),
                                     specs[k].text.c_str(), specs[k].flags),
                      0);
        return d;
    }

    // Adds children (or root nodes for a null parent); gives the nodes, null where none was made.
    std::vector<TreeNode*> Add(TreeNode* parent, const std::vector<Spec>& specs,
                               int* result = nullptr) {
        NodeDef* d = Defs(specs);
        int r = AddChildNodes(tree, parent, (int32_t)specs.size(), d);
        if (result)
            *result = r;
        else
            EXPECT_EQ(r, 0);
        std::vector<TreeNode*> nodes;
        for (size_t k = 0; k < specs.size(); ++k)
            nodes.push_back(GetNodeDefNode(tree, d, (int)k));
        EXPECT_EQ(FreeNodeDefs(tree, d), 0);
        return nodes;
    }
    TreeNode* Add1(TreeNode* parent, const std::string& text) { return Add(parent, {{text}})[0]; }

    std::vector<TreeNode*> Siblings(TreeNode* ref, int before, const std::vector<Spec>& specs,
                                    int* result = nullptr) {
        NodeDef* d = Defs(specs);
        int r = InsertSiblingNodes(tree, ref, before, (int32_t)specs.size(), d);
        if (result)
            *result = r;
        else
            EXPECT_EQ(r, 0);
        std::vector<TreeNode*> nodes;
        for (size_t k = 0; k < specs.size(); ++k)
            nodes.push_back(GetNodeDefNode(tree, d, (int)k));
        EXPECT_EQ(FreeNodeDefs(tree, d), 0);
        return nodes;
    }

    // n root nodes "r0" ... each without children, added in blocks of at most 512.
    std::vector<TreeNode*> Roots(int n, const char* prefix = "r") {
        std::vector<TreeNode*> nodes;
        for (int first = 0; first < n; first += 512) {
            std::vector<Spec> specs;
            for (int k = first; k < n && k < first + 512; ++k)
                specs.push_back({std::string(prefix).append(std::to_string(k))});
            for (TreeNode* node : Add(nullptr, specs))
                nodes.push_back(node);
        }
        return nodes;
    }

    LineEntry* Line(int32_t i) { return GetLineEntry(tree, i); }
    int Level(int32_t i) { return LineLevel(Line(i)); }
    uint32_t Flags(int32_t i) { return Line(i)->state & (LINE_HAS_PREV | LINE_HAS_NEXT); }
    uint32_t Connectors(int32_t i) { return Line(i)->connectors; }
    std::string Text(int32_t i) {
        const char* t = GetLineText(tree, i);
        return t ? t : "";
    }

    // "text/level" of every line, separated by spaces.
    std::string Outline() {
        std::string s;
        for (int32_t i = 0; i < ti->content.lineCount; ++i) {
            if (i) s += ' ';
            s += Text(i) + "/" + std::to_string(Level(i));
        }
        return s;
    }

    void Select(int32_t line) {
        LineEntry* e = Line(line);
        if (e->state & LINE_SELECTED) return;
        e->state |= LINE_SELECTED;
        ++ti->selection.selectedCount;
        if (ti->selection.firstSelectedLine == -1 || line < ti->selection.firstSelectedLine)
            ti->selection.firstSelectedLine = line;
    }

    // Repaints: WatchRepaints shows the window painted white with nothing left to repaint;
    // Repainted then has the platform erase what was invalidated since, with the class's black
    // brush, and gives one character a line of the view: '#' for a line the update region
    // covers (with erase), '.' for one it does not, '?' for one it covers in part.
    void WatchRepaints() {
        if (!IsWindowVisible(tree)) ShowWindow(tree, SW_SHOWNA);
        HDC dc = GetDC(tree);
        RECT all{0, 0, ti->view.clientWidth, ti->view.clientHeight};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(tree, dc);
        ValidateRect(tree, nullptr);
    }
    std::string Repainted() {
        GetUpdateRect(tree, nullptr, TRUE);
        ValidateRect(tree, nullptr);
        std::string rows;
        for (int line = 0; line < kVisibleLines; ++line) {
            const int y = line * kLineHeight + kLineHeight / 2;
            const bool left = PlatGetClientPixel(tree, 0, y) == RGB(0, 0, 0);
            const bool right =
                PlatGetClientPixel(tree, ti->view.clientWidth - 1, y) == RGB(0, 0, 0);
            rows += left && right ? '#' : left || right ? '?' : '.';
        }
        return rows;
    }

    void ExpectConsistent() {
        std::string why;
        EXPECT_TRUE(CheckTreeInvariants(tree, &why)) << why;
    }
};

} // namespace content_test
