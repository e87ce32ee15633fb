/*
 * Runs a tree window inside a parent window, feeds it simulated mouse and keyboard input, and
 * collects what it reports. SetUp makes the parent and installs the hooks, then MakeTree or
 * MakeFlatTree creates the tree, which the input helpers need. Input is queued and takes effect
 * when Pump dispatches it; while the tree holds the capture, the idle hook supplies further input
 * instead. Notifications reach ParentProc, which finds the fixture through the static pointer
 * current and appends to its notes. The remaining helpers turn lines into coordinates and check
 * the selection, the scroll state and the painted pixels.
 */
#include "tree_input/harness.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

// The leak checker of the sanitizer runtime misreads the dynamic TLS of some processes on this
// C library and crashes after a passing run (google/sanitizers#1322); it reads plain TLS still.
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime calls this function by name at startup to get its default options;
    // without the sanitizer nothing calls it.
    return "intercept_tls_get_addr=0";
}

namespace tree_input {

// Set by SetUp and cleared by TearDown. ParentProc has no context argument, so this is its way to
// the fixture, and one fixture at a time can be active.
TreeFixture* TreeFixture::current = nullptr;

namespace {

const char* kParentClass = "TreeInputParent";
// Kept for the whole process; being set also tells later SetUp calls to skip loading the library
// and registering the parent class.
HINSTANCE g_libraryModule = nullptr;

// Each note captures the selection and focus line at the moment the tree notifies. The note is
// stored before onNotify runs, so a handler finds it in notes, and what the handler changes
// through info does not alter the stored copy.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TreeFixture* f = TreeFixture::current;
    if (f && (msg == TN_SELCHANGE || msg == TN_ACTIVATE || msg == TN_RIGHTCLICK ||
              msg == TN_DROPFILES)) {
        Note n;
        n.msg = msg;
        n.wParam = wParam;
        n.lParam = lParam;
        NotifyInfo* info = nullptr;
        // For TN_DROPFILES lParam is not taken as a NotifyInfo, so info stays null for the
        // handler.
        if (msg != TN_DROPFILES && lParam) {
            info = reinterpret_cast<NotifyInfo*>(lParam);
            n.info = *info;
        }
        n.selected = f->Selected();
        if (f->ti()) n.focusLine = f->ti()->selection.focusLine;
        f->notes.push_back(n);
        if (f->onNotify) f->onNotify(msg, info);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Set while a tracking step runs, so that a step which leads to another idle poll does not start
// the next step inside itself.
bool g_inIdle = false;

// Runs the test's tracking step while the tree has the capture. A capture loop waits for messages
// inside a dispatch, so the test could not feed it input from outside.
void Idle(void* ctx) {
    TreeFixture* f = static_cast<TreeFixture*>(ctx);
    if (g_inIdle || !f->tree || GetCapture() != f->tree) return;
    struct Guard {
        Guard() { g_inIdle = true; }
        ~Guard() { g_inIdle = false; }
    } guard;
    const int call = f->trackingCalls++;
    // Without this limit a loop that gets no ending input would hang the test. Dropping the
    // capture also makes later polls return at the check above.
    if (call > 20000) {
        ADD_FAILURE() << "the capture loop still runs after " << call << " idle polls";
        ReleaseCapture();
        return;
    }
    if (f->trackingStep) f->trackingStep(call);
}

void Beep(void* ctx, UINT type) {
    static_cast<TreeFixture*>(ctx)->beeps.push_back(type);
}

} // namespace

void TreeFixture::SetUp() {
    if (!g_libraryModule) {
        g_libraryModule = (HINSTANCE)LoadLibraryA("VESDIR32.DLL");
        ASSERT_NE(g_libraryModule, nullptr) << "the library does not load";
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = (HINSTANCE)GetModuleHandleA(nullptr);
        wc.lpszClassName = kParentClass;
        ASSERT_TRUE(RegisterClassA(&wc));
    }
    current = this;
    // With the clock under the test's control, time between clicks does not depend on how fast the
    // machine is; Gap moves it on.
    PlatUseManualClock(TRUE);
    PlatSetCodePage(1252);
    PlatSetBeepHandler(Beep, this);
    PlatSetIdleHook(Idle, this);
    parent = CreateWindowExA(0, kParentClass, "parent", WS_POPUP | WS_VISIBLE, 10, 20, 400, 400,
                             nullptr, nullptr, (HINSTANCE)GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
}

void TreeFixture::TearDown() {
    // The hook goes first, so no step runs while the windows are being destroyed.
    PlatSetIdleHook(nullptr, nullptr);
    if (parent) DestroyWindow(parent);
    MSG m;
    // Left-over messages are dropped without dispatch, so that they do not reach the next test's
    // windows.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    PlatSetBeepHandler(nullptr, nullptr);
    PlatSetCodePage(1252);
    current = nullptr;
}

// Lines come in display order, and each may be at most one level deeper than the line before it,
// since its parent is looked up among the nodes already made. The final paint gives tests a fully
// drawn tree to start from.
void TreeFixture::MakeTree(uint32_t style, const std::vector<LineSpec>& lines, int visible,
                           int extraPx, int width) {
    tree = CreateTreeWindow(g_libraryModule, parent, 0, 0, width, 100, style, 0, 7);
    ASSERT_NE(tree, nullptr);
    bool buttons = false;
    for (const LineSpec& l : lines)
        buttons |= l.button;
    if (buttons) {
        ASSERT_EQ(DefineButton(tree, 0, 0, nullptr, nullptr, nullptr, nullptr, buttonOptions), 0);
    }
    // The newest node of each level. For levels 0, 1, 1, 2 the fourth line goes under the third,
    // which has replaced the second in lastAt[1].
    std::vector<TreeNode*> lastAt(LEVEL_LIMIT, nullptr);
    for (const LineSpec& l : lines) {
        TreeNode* under = l.level > 0 ? lastAt[l.level - 1] : nullptr;
        std::vector<TreeNode*> made = AddChildren(under, {l.text}, l.button);
        ASSERT_EQ(made.size(), 1u);
        lastAt[l.level] = made[0];
    }
    ShowWindow(tree, SW_SHOW);
    Resize(visible, extraPx, width);
    SetFocus(tree);
    PlatPaintAll();
}

void TreeFixture::MakeFlatTree(uint32_t style, int count, int visible, int extraPx) {
    tree = CreateTreeWindow(g_libraryModule, parent, 0, 0, 240, 100, style, 0, 7);
    ASSERT_NE(tree, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(std::string("L").append(std::to_string(i)));
        // A definition block holds at most NODEDEF_MAX entries, so long lists go in by batches;
        // the second condition sends the last, partly filled one.
        if (texts.size() == NODEDEF_MAX || i == count - 1) {
            AddChildren(nullptr, texts);
            texts.clear();
        }
    }
    ShowWindow(tree, SW_SHOW);
    Resize(visible, extraPx);
    SetFocus(tree);
    PlatPaintAll();
}

// Returns one entry per text, in the order of texts, or an empty vector when the definitions can't
// be allocated. With buttons set, button 0 must have been defined first, as MakeTree does.
std::vector<TreeNode*>
TreeFixture::AddChildren(TreeNode* under, const std::vector<std::string>& texts, bool buttons) {
    std::vector<TreeNode*> made;
    NodeDef* defs = AllocNodeDefs(tree, (int32_t)texts.size());
    EXPECT_NE(defs, nullptr);
    if (!defs) return made;
    for (size_t i = 0; i < texts.size(); ++i) {
        SetNodeDefText(tree, defs, (int)i, (int32_t)texts[i].size(), texts[i].c_str(), 0);
        if (buttons) SetNodeDefButton(tree, defs, (int)i, 0);
    }
    EXPECT_EQ(AddChildNodes(tree, under, (int32_t)texts.size(), defs), 0);
    // The nodes are read out of the definitions, so this has to come before they are freed.
    for (size_t i = 0; i < texts.size(); ++i)
        made.push_back(GetNodeDefNode(tree, defs, (int)i));
    FreeNodeDefs(tree, defs);
    return made;
}

void TreeFixture::Resize(int visible, int extraPx, int width) {
    const int want = visible * ti()->view.lineHeight + extraPx;
    int height = want;
    // The window is taller than its client area by an amount that may itself change with the size,
    // so the height is corrected by the measured gap. If 100 is wanted and a window of 100 gives
    // 96, the next pass tries 104.
    for (int pass = 0; pass < 6 && ti()->view.clientHeight != want; ++pass) {
        MoveWindow(tree, 0, 0, width, height, TRUE);
        height += want - ti()->view.clientHeight;
    }
    ASSERT_EQ(ti()->view.clientHeight, want) << "the client area does not take the wanted height";
}

POINT TreeFixture::ScreenOf(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(tree, &p);
    return p;
}

int TreeFixture::LineY(int32_t line) const {
    return (line - ti()->scroll.topLine) * ti()->view.lineHeight + ti()->view.lineHeight / 2;
}

int TreeFixture::TextX(int32_t line) const {
    return LineOrigin(tree) + TextStartX(tree, Node(line)) + 2;
}

// With an indent of 16, a level 2 line starts 32 from the origin, or 48 when the root column style
// adds its own indent.
int TreeFixture::ItemX(int32_t line) const {
    int x = LineOrigin(tree) + GetNodeLevel(tree, Node(line)) * ti()->view.levelIndent;
    if (ti()->view.style & TREE_STYLE_ROOTCOLUMN) x += ti()->view.levelIndent;
    return x;
}

// Half an indent to the left of the item, the middle of the column in front of it.
int TreeFixture::ButtonX(int32_t line) const {
    return ItemX(line) - ti()->view.levelIndent / 2;
}

void TreeFixture::Press(int x, int y) {
    POINT p = ScreenOf(x, y);
    PlatMouseInput(WM_LBUTTONDOWN, p.x, p.y, 0);
}

void TreeFixture::Move(int x, int y) {
    POINT p = ScreenOf(x, y);
    PlatMouseInput(WM_MOUSEMOVE, p.x, p.y, 0);
}

void TreeFixture::Release(int x, int y) {
    POINT p = ScreenOf(x, y);
    PlatMouseInput(WM_LBUTTONUP, p.x, p.y, 0);
}

void TreeFixture::ModifiersDown(UINT modifiers) {
    if (modifiers & MK_MOD_SHIFT) PlatKeyInput(VK_SHIFT, TRUE);
    if (modifiers & MK_MOD_CONTROL) PlatKeyInput(VK_CONTROL, TRUE);
}

// Releases in the reverse order of ModifiersDown.
void TreeFixture::ModifiersUp(UINT modifiers) {
    if (modifiers & MK_MOD_CONTROL) PlatKeyInput(VK_CONTROL, FALSE);
    if (modifiers & MK_MOD_SHIFT) PlatKeyInput(VK_SHIFT, FALSE);
}

void TreeFixture::Click(int32_t line, UINT modifiers) {
    ModifiersDown(modifiers);
    Pump();
    const int x = TextX(line), y = LineY(line);
    // Both events are queued before either is dispatched, so a capture loop entered on the press
    // finds the release already waiting.
    Press(x, y);
    Release(x, y);
    Pump();
    ModifiersUp(modifiers);
    Pump();
    Gap();
}

// The steps must be in place before the press is pumped, because the capture loop runs inside that
// dispatch. Both points are fixed before the press, so scrolling during the drag does not move the
// target.
void TreeFixture::Drag(int32_t from, int32_t to, UINT modifiers) {
    ModifiersDown(modifiers);
    Pump();
    const int x = TextX(from), y = LineY(to);
    WhileTrackingSteps({[this, x, y] { Move(x, y); }, [this, x, y] { Release(x, y); }});
    Press(x, LineY(from));
    Pump();
    WhileTracking(nullptr);
    ModifiersUp(modifiers);
    Pump();
    Gap();
}

// Four events with no clock step between them, so the second press falls within the double-click
// time of the first.
void TreeFixture::DoubleClick(int32_t line) {
    const int x = TextX(line), y = LineY(line);
    Press(x, y);
    Release(x, y);
    Press(x, y);
    Release(x, y);
    Pump();
    Gap();
}

void TreeFixture::Key(UINT vk, UINT modifiers) {
    ModifiersDown(modifiers);
    PlatKeyInput(vk, TRUE);
    Pump();
    PlatKeyInput(vk, FALSE);
    ModifiersUp(modifiers);
    Pump();
}

void TreeFixture::Char(UINT c) {
    PlatCharInput(c);
    Pump();
}

// There is no TranslateMessage here, so key presses yield no characters; Char supplies those.
// Messages that a capture loop fetches itself do not pass through afterMessage_.
void TreeFixture::Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&m);
        if (afterMessage_) afterMessage_();
    }
}

// Resetting the count gives the new step calls numbered from 0 and a fresh allowance of idle
// polls. A null step ends the feeding.
void TreeFixture::WhileTracking(std::function<void(int call)> step) {
    trackingStep = std::move(step);
    trackingCalls = 0;
}

bool TreeFixture::MouseMessageWaiting() {
    MSG m;
    return PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) != 0;
}

// Runs one step per idle poll, and waits while mouse input is still queued so that the tree
// handles each event before the next is made. The position is held by shared pointer, as it must
// outlive this call and be common to copies of the function.
void TreeFixture::WhileTrackingSteps(std::vector<std::function<void()>> steps) {
    auto next = std::make_shared<size_t>(0);
    auto all = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    WhileTracking([this, next, all](int) {
        if (*next >= all->size() || MouseMessageWaiting()) return;
        (*all)[(*next)++]();
    });
}

void TreeFixture::Gap() {
    PlatAdvanceClock(GetDoubleClickTime() + 100);
}

std::set<int> TreeFixture::Selected() const {
    std::set<int> s;
    TreeInstance* t = ti();
    if (!t) return s;
    for (int32_t i = 0; i < t->content.lineCount; ++i)
        if (GetLineEntry(tree, i)->state & LINE_SELECTED) s.insert(i);
    return s;
}

bool TreeFixture::InRange(int32_t line) const {
    return (GetLineEntry(tree, line)->state & LINE_INRANGE) != 0;
}

std::vector<Note> TreeFixture::NotesOf(UINT msg) const {
    std::vector<Note> out;
    for (const Note& n : notes)
        if (n.msg == msg) out.push_back(n);
    return out;
}

// Returns the first broken rule as text, or an empty string. The content is checked first because
// the later checks walk its lines.
std::string TreeFixture::Consistency() const {
    std::string why;
    if (!CheckTreeInvariants(tree, &why)) return "content: " + why;
    TreeInstance* t = ti();
    int count = 0, first = -1;
    for (int32_t i = 0; i < t->content.lineCount; ++i) {
        uint32_t state = GetLineEntry(tree, i)->state;
        if (state & LINE_SELECTED) {
            if (first == -1) first = i;
            ++count;
        }
        if ((state & LINE_INRANGE) && !t->mouse.mouseActive)
            return "line " + std::to_string(i) + " keeps the range mark after the press";
    }
    if (count != t->selection.selectedCount)
        return "selectedCount " + std::to_string(t->selection.selectedCount) + ", lines selected " +
               std::to_string(count);
    if ((count == 0) != (t->selection.firstSelectedLine == -1))
        return "firstSelectedLine " + std::to_string(t->selection.firstSelectedLine) + " with " +
               std::to_string(count) + " selected";
    if (count > 0 && t->selection.firstSelectedLine > first)
        return "firstSelectedLine " + std::to_string(t->selection.firstSelectedLine) +
               " after the first selected line " + std::to_string(first);
    if (t->selection.focusLine < -1 || t->selection.focusLine >= t->content.lineCount)
        return "focusLine " + std::to_string(t->selection.focusLine) + " of " +
               std::to_string(t->content.lineCount) + " lines";
    if (t->scroll.topLine < 0 || t->scroll.topLine > t->scroll.maxTopLine)
        return "topLine " + std::to_string(t->scroll.topLine) + " beyond " +
               std::to_string(t->scroll.maxTopLine);
    return "";
}

std::vector<COLORREF> TreeFixture::ClientPixels() const {
    std::vector<COLORREF> px;
    int w = 0, h = 0;
    const uint32_t* fb = PlatGetFramebuffer(tree, &w, &h);
    if (!fb) return px;
    RECT top{};
    GetWindowRect(parent, &top);
    POINT origin = ScreenOf(0, 0);
    // The framebuffer is addressed from the top left of the parent window, so the tree's client
    // origin is converted to that base.
    const int ox = origin.x - top.left, oy = origin.y - top.top;
    for (int y = 0; y < ti()->view.clientHeight; ++y)
        for (int x = 0; x < ti()->view.clientWidth; ++x) {
            const int fx = ox + x, fy = oy + y;
            // Points outside the buffer get a value no RGB colour has, which keeps the index y *
            // width + x valid for callers.
            px.push_back(fx >= 0 && fy >= 0 && fx < w && fy < h ? fb[fy * w + fx] : 0xFFFFFFFFu);
        }
    return px;
}

// The pixels must have been taken at the current client width, as the height is worked out from
// it.
void TreeFixture::WriteClientPng(const std::vector<COLORREF>& pixels,
                                 const std::string& path) const {
    std::vector<uint32_t> rgb;
    rgb.reserve(pixels.size());
    for (COLORREF c : pixels) // COLORREF is 0x00BBGGRR, the file's buffer 0x00RRGGBB
        rgb.push_back((uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c));
    const int w = ti()->view.clientWidth;
    if (w > 0 && !rgb.empty())
        PlatWritePngBuffer(rgb.data(), w, (int)(rgb.size() / (size_t)w), path.c_str());
}

::testing::AssertionResult TreeFixture::PaintsLikeFullRepaint(bool maskFocusFrame) {
    // Finishes pending painting and takes a picture, then repaints the whole window and compares.
    // A difference means that a partial update left something stale.
    PlatPaintAll();
    std::vector<COLORREF> painted = ClientPixels();
    InvalidateRect(tree, nullptr, TRUE);
    PlatPaintAll();
    std::vector<COLORREF> full = ClientPixels();
    const int w = ti()->view.clientWidth > 0 ? ti()->view.clientWidth : 1;
    RECT frame{0, 0, 0, 0};
    if (maskFocusFrame && ti()->selection.focusLine >= 0)
        GetLineItemRect(tree, ti()->selection.focusLine, &frame);
    // Just the one-pixel border of the focus line's rectangle is exempt, not its inside. Without
    // masking the rectangle is empty and no pixel matches.
    auto onFrame = [&](long i) {
        const int x = (int)(i % w), y = (int)(i / w);
        if (x < frame.left || x >= frame.right || y < frame.top || y >= frame.bottom) return false;
        return x == frame.left || x == frame.right - 1 || y == frame.top || y == frame.bottom - 1;
    };
    long diff = 0, firstAt = -1;
    for (size_t i = 0; i < painted.size() && i < full.size(); ++i)
        if (painted[i] != full[i] && !onFrame((long)i)) {
            if (firstAt < 0) firstAt = (long)i;
            ++diff;
        }
    if (painted.size() == full.size() && diff == 0) return ::testing::AssertionSuccess();
    // both pictures go next to the build, where ctest runs the program
    const char* bin = std::getenv("VES_BINARY_DIR");
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterized tests contain slashes, which would be taken for directories in the
    // path.
    for (char& ch : name)
        if (ch == '/') ch = '_';
    const std::string stem = std::string(bin ? bin : ".") + "/tree_input_" + name;
    WriteClientPng(painted, stem + "_painted.png");
    WriteClientPng(full, stem + "_full.png");
    return ::testing::AssertionFailure()
           << diff << " pixels differ from a full repaint, the first at (" << firstAt % w << ", "
           << firstAt / w << "); see " << stem << "_*.png";
}

} // namespace tree_input
