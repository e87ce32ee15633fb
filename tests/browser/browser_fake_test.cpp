// The browser as a host uses it, on the test directory client: start paths, name forms, class
// order, the hook, activation, the host queries, the class filter, client failures, long names
// and allocation failures.
#include "browser/listing_order.h"
#include "fake_directory_access.h"
#include "listing_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace browser_test;

namespace {

// Each test starts from the same small directory held in the fake client, changes it or arms a
// failure, then creates a Host, starts it and compares the lines, messages and client calls that
// result. The directory, its call counts and the Seen() record are shared, so counts are mostly
// compared with a baseline taken just before the step. Settings such as the name context or batch
// size have to be made before Start, because the start path and first listing depend on them.
class BrowserFake : public ::testing::Test {
  protected:
    // Both checks are fatal because nothing after them works without the loaded test client. The
    // last argument of add is 1 for objects that can hold others and 0 for leaves. The context is
    // left at Sales.Acme, so a test that wants another start path must set its own before Start.
    void SetUp() override {
        ASSERT_TRUE(Fake().ok) << "test client not loaded";
        ASSERT_EQ(LibCompletedNDSInit(), 1);
        f().reset();
        f().add("Acme", "Organization", 1);
        f().add("Sales.Acme", "Organizational Unit", 1);
        f().add("Marketing.Acme", "Organizational Unit", 1);
        f().add("Solo.Acme", "Organizational Unit", 1);
        f().add("Empty.Acme", "Organizational Unit", 1);
        f().add("Zoe.Acme", "User", 0);
        // Sales's objects arrive out of order on purpose.
        f().add("SYS.Sales.Acme", "Volume", 0);
        f().add("bob.Sales.Acme", "User", 0);
        f().add("Utopia.Sales.Acme", "Country", 1);
        f().add("Alice.Sales.Acme", "User", 0);
        f().add("Staff.Sales.Acme", "Group", 0);
        f().add("Thing.Sales.Acme", "Widget", 0);
        f().add("Mia.Marketing.Acme", "User", 0);
        f().add("Una.Solo.Acme", "User", 0);
        f().setNameContext("Sales.Acme");
    }
    static FakeDirectory& f() { return Fake(); }
    // Picture numbers in a node are one-based here, so picture 1 reads value 0 of the tree's
    // table. A missing line and a line with no picture both give -1, which lets a comparison fail
    // instead of reading a bad index.
    static int PictureValue(Host& h, int line) {
        TreeNode* n = GetLineNode(h.Tree(), line);
        return n && n->picture[0] > 0 ? GetPictureValue(h.Tree(), n->picture[0] - 1) : -1;
    }
};

const std::vector<std::string> kSalesLines = {
    "[Root]",           "Acme",           "Sales.Acme",     "Utopia.Sales.Acme", "Staff.Sales.Acme",
    "Alice.Sales.Acme", "bob.Sales.Acme", "SYS.Sales.Acme", "Thing.Sales.Acme"};

// Takes no hook data, unlike DisableBob, and is used in a start for which no data was set.
intptr_t SkipAll(const char*, int32_t) {
    return HOOK_SKIP;
}

// The hook is a plain function pointer and cannot carry a test's own state, so it logs into this
// global. A test that reads the log must clear it first.
struct HookLog {
    std::vector<std::string> names;
    std::vector<intptr_t> data;
} g_hookLog;

intptr_t DisableBob(const char* name, int32_t, intptr_t data) {
    g_hookLog.names.push_back(name);
    g_hookLog.data.push_back(data);
    // The hook is given the bare object name, so the comparison is with "bob" and not
    // "bob.Sales.Acme". Returning 0 leaves an object listed as usual.
    return std::string(name) == "bob" ? HOOK_DISABLE : 0;
}

} // namespace

TEST_F(BrowserFake, StartAtSalesShowsPathSelectionAndObjectsInClassOrder) {
    Host h;
    h.Start(0);
    EXPECT_EQ(h.Names(), kSalesLines);
    std::vector<Line> lines = h.Lines();
    const int levels[] = {0, 1, 2, 3, 3, 3, 3, 3, 3};
    // The root has no class and answers -1, although it has a picture of its own. The children's
    // ids run 12, 4, 5, 5, 11, 16, so display order is not numeric id order.
    const LRESULT classes[] = {-1, 2, 3, 12, 4, 5, 5, 11, 16};
    const int pictures[] = {1, 2, 3, 12, 4, 5, 5, 11, 16};
    const bool buttons[] = {true, true, true, true, false, false, false, false, false};
    ASSERT_EQ(lines.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(lines[i].name);
        EXPECT_EQ(lines[i].level, levels[i]);
        EXPECT_EQ(lines[i].result, classes[i]);
        EXPECT_EQ(PictureValue(h, i), pictures[i]);
        EXPECT_EQ(lines[i].button != 0, buttons[i]);
    }
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 2);
    EXPECT_EQ(h.Send(AMT_GETSELCOUNT), 1);
    EXPECT_EQ(h.Send(AMT_ISFIRSTSELECTED, 2), 1);
    EXPECT_EQ(h.Send(AMT_ISFIRSTSELECTED, 3), 0);
    EXPECT_TRUE(IsWindowVisible(h.Tree()));
    EXPECT_EQ(GetFocus(), h.Tree());
    // The tree has painted and nothing painted over it: right of the short "[Root]" text the
    // tree's own background shows, and the root's blue text is there.
    RECT rc;
    GetClientRect(h.Tree(), &rc);
    EXPECT_EQ(PlatGetClientPixel(h.Tree(), rc.right - 4, 4), GetSysColor(COLOR_WINDOW));
    bool blue = false;
    // Scans the left half of the top 16 pixel rows and stops at the first hit, so the test does
    // not depend on where the font puts its strokes. A COLORREF keeps blue in its high byte, hence
    // 0xFF0000.
    for (int x = 0; x < rc.right / 2 && !blue; ++x)
        for (int y = 0; y < 16 && !blue; ++y)
            blue = PlatGetClientPixel(h.Tree(), x, y) == 0xFF0000;
    EXPECT_TRUE(blue);
    EXPECT_TRUE(Seen().boxes.empty());
    EXPECT_EQ(Seen().beeps, 0);
    EXPECT_TRUE(Seen().closeReasons.empty());
}

TEST_F(BrowserFake, StartPathsOfEveryShape) {
    struct Case {
        const char* context;
        uint32_t flags;
        std::vector<std::string> lines;
        int selected;
    };
    // Each case gives the context, the start flags, the full list of lines and the selected line,
    // which is the last component of the path. With typed names, each component gets its own
    // prefix (O=, OU=, C= or CN=), while "[Root]" stays as it is.
    const Case cases[] = {
        {"Acme",
         0,
         {"[Root]", "Acme", "Empty.Acme", "Marketing.Acme", "Sales.Acme", "Solo.Acme", "Zoe.Acme"},
         1},
        {"[Root]", 0, {"[Root]"}, 0},
        {"[Root]", BROWSE_TYPED_NAMES, {"[Root]"}, 0},
        {"Solo.Acme",
         BROWSE_TYPED_NAMES,
         {"[Root]", "O=Acme", "OU=Solo.O=Acme", "CN=Una.OU=Solo.O=Acme"},
         2},
        {"Sales.Acme",
         BROWSE_TYPED_NAMES,
         {"[Root]", "O=Acme", "OU=Sales.O=Acme", "C=Utopia.OU=Sales.O=Acme",
          "CN=Staff.OU=Sales.O=Acme", "CN=Alice.OU=Sales.O=Acme", "CN=bob.OU=Sales.O=Acme",
          "CN=SYS.OU=Sales.O=Acme", "CN=Thing.OU=Sales.O=Acme"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.context) + " flags " + std::to_string(c.flags));
        f().setNameContext(c.context);
        int listsBefore = f().calls("NWDSList");
        Host h;
        h.Start(c.flags);
        EXPECT_EQ(h.Names(), c.lines);
        EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), c.selected);
        EXPECT_EQ(h.Send(AMT_GETSELCOUNT), 1);
        // A lone root line means there was no container to read, so the start must not have called
        // the directory's list function at all.
        if (c.lines.size() == 1) {
            EXPECT_EQ(f().calls("NWDSList"), listsBefore);
        }
        EXPECT_TRUE(Seen().boxes.empty());
    }
}

TEST_F(BrowserFake, EscapedDotStaysInsideItsComponent) {
    f().add("A\\.B.Acme", "Organizational Unit", 1);
    f().add("Ann.A\\.B.Acme", "User", 0);
    f().setNameContext("A\\.B.Acme");
    Host h;
    h.Start(0);
    EXPECT_EQ(h.Names(),
              (std::vector<std::string>{"[Root]", "Acme", "A\\.B.Acme", "Ann.A\\.B.Acme"}));
    EXPECT_TRUE(Seen().boxes.empty());
}

TEST_F(BrowserFake, OnlyContainerClassesGetButtonsAndEmptyContainersLoseTheirs) {
    f().setNameContext("Solo.Acme");
    Host h;
    h.Start(0);
    ASSERT_EQ(h.LineCount(), 4);
    EXPECT_NE(h.LineAt(2).button, 0); // Solo keeps its button
    EXPECT_EQ(h.LineAt(3).button, 0); // the User has none
    EXPECT_EQ(Seen().beeps, 0);

    // An empty container, and a User activated: each lists nothing, beeps, shows no button.
    f().setNameContext("Acme");
    Host g;
    g.Start(0);
    // Line numbers are looked up once and reused. That works because neither activation adds or
    // removes a line, which the line counts below confirm.
    int empty = g.LineOf("Empty.Acme"), zoe = g.LineOf("Zoe.Acme");
    ASSERT_GE(empty, 0);
    ASSERT_GE(zoe, 0);
    int lines = g.LineCount();
    g.Activate(empty);
    EXPECT_EQ(g.LineCount(), lines);
    EXPECT_EQ(g.LineAt(empty).button, 0);
    EXPECT_EQ(Seen().beeps, 1);
    g.Activate(zoe);
    EXPECT_EQ(g.LineCount(), lines);
    EXPECT_EQ(g.LineAt(zoe).button, 0);
    // Beeps accumulate in the record, so 2 here means the second activation added exactly one.
    EXPECT_EQ(Seen().beeps, 2);
    EXPECT_TRUE(Seen().boxes.empty());
}

TEST_F(BrowserFake, HookSkippingEverythingLeavesNoChildrenNoButtonOneBeep) {
    Host h;
    h.Start(0, nullptr, (void*)&SkipAll);
    // The path lines survive a hook that skips everything, so the hook decides about listed
    // children and not about the start path. Sales then counts as empty: its button goes and one
    // beep sounds.
    EXPECT_EQ(h.Names(), (std::vector<std::string>{"[Root]", "Acme", "Sales.Acme"}));
    EXPECT_EQ(h.LineAt(2).button, 0);
    EXPECT_EQ(Seen().beeps, 1);
}

TEST_F(BrowserFake, HookDataAndDisabledObjects) {
    g_hookLog = {};
    Host h;
    // Zero is refused with 1 and leaves the stored value alone. The second zero, sent after 77 was
    // accepted, would otherwise wipe the data; the hook log further down shows that 77 was still
    // in place.
    EXPECT_EQ(h.Send(AMT_SETHOOKDATA, 0, 0), 1);
    EXPECT_EQ(GetBrowserInstance(h.browser)->hookData, 0);
    EXPECT_EQ(h.Send(AMT_SETHOOKDATA, 0, 77), 0);
    EXPECT_EQ(h.Send(AMT_SETHOOKDATA, 0, 0), 1);
    h.Start(0, nullptr, (void*)&DisableBob);
    // Six calls are one for each child of Sales; the three path lines do not reach the hook.
    ASSERT_EQ(g_hookLog.names.size(), 6u);
    for (intptr_t d : g_hookLog.data)
        EXPECT_EQ(d, 77);
    EXPECT_EQ(h.Names(), kSalesLines);

    int bob = h.LineOf("bob.Sales.Acme");
    ASSERT_GE(bob, 0);
    // Disabling changes the class value reported for bob but not his place in the list, which
    // still matches kSalesLines. Alice on the line above keeps her class 5.
    EXPECT_EQ(h.LineAt(bob).result, BROWSE_DISABLED_CLASS);
    EXPECT_EQ(h.LineAt(bob - 1).result, 5);
    int lists = f().calls("NWDSList"), activations = h.Commands(BROWSE_CMD_ACTIVATE);
    h.Activate(bob);
    EXPECT_EQ(f().calls("NWDSList"), lists);
    EXPECT_EQ(h.LineCount(), 9);
    // The host is still told about the activation of a disabled object; what is suppressed is the
    // directory listing.
    EXPECT_EQ(h.Commands(BROWSE_CMD_ACTIVATE), activations + 1);
}

TEST_F(BrowserFake, ActivationClosesAndReopensFromTheDirectory) {
    f().setNameContext("Acme");
    Host h;
    h.Start(0);
    int sales = h.LineOf("Sales.Acme");
    ASSERT_GE(sales, 0);
    int base = h.LineCount();
    h.Activate(sales);
    // The base is 7 lines: the root, Acme and its five children. Opening Sales adds its six
    // objects, closing takes them away, and reopening adds seven because Newbie was created in
    // between.
    EXPECT_EQ(h.LineCount(), base + 6);
    EXPECT_EQ(h.LineAt(sales + 1).name, "Utopia.Sales.Acme");
    h.Activate(sales);
    EXPECT_EQ(h.LineCount(), base);
    f().add("Newbie.Sales.Acme", "User", 0);
    int lists = f().calls("NWDSList");
    h.Activate(sales);
    // One more list call proves that reopening reads the directory again and does not bring back
    // the children of the first opening.
    EXPECT_EQ(f().calls("NWDSList"), lists + 1);
    EXPECT_EQ(h.LineCount(), base + 7);
    EXPECT_GE(h.LineOf("Newbie.Sales.Acme"), 0);
    EXPECT_EQ(h.Commands(BROWSE_CMD_ACTIVATE), 3);
    for (const Command& c : Seen().commands)
        EXPECT_EQ(c.from, h.browser);
}

TEST_F(BrowserFake, HostQueriesOnOddLinesAndBuffers) {
    Host h(TREE_STYLE_MULTISELECT);
    // The -5 values are sentinels: a slot that still holds -5 afterwards was not written.
    int32_t lines[4] = {-5, -5, -5, -5};
    EXPECT_EQ(h.Send(AMT_GETSELCOUNT), 0);
    EXPECT_EQ(h.Send(AMT_GETSELLINES, 0, (LPARAM)lines), 0);
    EXPECT_EQ(lines[0], -5);
    EXPECT_EQ(h.Send(AMT_GETSELLINES, 0, 0), -1);
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), -1);

    h.Start(0);
    char buffer[16];
    // The return value is the line's class, so the root gives -1 just as a missing buffer or bad
    // line does. Only the filled buffer shows that this call succeeded.
    EXPECT_EQ(h.Send(AMT_GETLINENAME, 0, (LPARAM)buffer), -1);
    EXPECT_STREQ(buffer, "[Root]");
    // The length leaves out the terminator, so a caller needs one byte more than it is told.
    EXPECT_EQ(h.Send(AMT_GETLINENAMELENGTH, 0), 6);
    EXPECT_EQ(h.Send(AMT_GETLINENAME, 1, 0), -1);
    EXPECT_EQ(h.Send(AMT_GETLINENAME, 99, (LPARAM)buffer), -1);
    EXPECT_EQ(h.Send(AMT_GETLINENAMELENGTH, 99), 0);
    EXPECT_EQ(h.Send(AMT_ISFIRSTSELECTED, 99), 0);

    h.Send(AMT_SELECTLINE, 6);
    h.Send(AMT_SELECTLINE2, 4);
    EXPECT_EQ(h.Send(AMT_GETSELCOUNT), 3);
    EXPECT_EQ(h.Send(AMT_GETSELLINES, 0, (LPARAM)lines), 0);
    EXPECT_EQ(std::vector<int32_t>(lines, lines + 4), (std::vector<int32_t>{2, 4, 6, -5}));
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 2);

    EXPECT_EQ(h.Send(AMT_SETTREENAME, 0, 0), 1);
    std::string tooLong(300, 'T');
    // A null name and a 300-character name are both refused with 1, and neither stops the later
    // valid name from being stored.
    EXPECT_EQ(h.Send(AMT_SETTREENAME, 0, (LPARAM)tooLong.c_str()), 1);
    EXPECT_EQ(h.Send(AMT_SETTREENAME, 0, (LPARAM) "OTHER_TREE"), 0);
    EXPECT_STREQ(GetBrowserInstance(h.browser)->treeName, "OTHER_TREE");
}

TEST_F(BrowserFake, SelectionChangesReachTheHost) {
    Host h;
    h.Start(0);
    // Start may already have reported a selection change, so the test looks for an increase over
    // this count.
    int before = h.Commands(BROWSE_CMD_SELCHANGE);
    h.Send(AMT_SELECTLINE, 4);
    h.Pump();
    EXPECT_GT(h.Commands(BROWSE_CMD_SELCHANGE), before);
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 4);
    EXPECT_EQ(h.Send(AMT_GETSELCOUNT), 1);
}

// Three starts fail at different points: no start data, no context, and no buffer. The
// closeReasons comparisons expect exactly one entry, so the record has to begin empty for each
// Host.
TEST_F(BrowserFake, FailedStartsCloseWithTheirReason) {
    {
        Host h;
        h.Send(AMT_START, 0, 0);
        h.Pump();
        EXPECT_EQ(Seen().closeReasons, std::vector<LPARAM>{BROWSE_CLOSE_START});
        EXPECT_FALSE(IsWindow(h.browser));
    }
    {
        f().failCall("NWDSCreateContext", 1, ERR_CONTEXT_CREATION, 0);
        Host h;
        h.Start(0);
        EXPECT_EQ(Seen().closeReasons, std::vector<LPARAM>{BROWSE_CLOSE_START});
        ASSERT_EQ(Seen().boxes.size(), 1u);
        EXPECT_EQ(Seen().boxes[0].caption, "Control Error!");
        EXPECT_EQ(Seen().boxes[0].text, "Create Context Failed with 'ERR_CONTEXT_CREATION'");
        EXPECT_FALSE(IsWindow(h.browser));
        // Checked while the Host is still in scope, so the handles must have been released by the
        // browser's own closing and not by the test's clean-up.
        EXPECT_EQ(f().liveHandles(), 0);
    }
    {
        f().failCall("NWDSAllocBuf", 1, ERR_NOT_ENOUGH_MEMORY, 0);
        Host h;
        h.Start(0);
        EXPECT_EQ(Seen().closeReasons, std::vector<LPARAM>{BROWSE_CLOSE_START});
        ASSERT_EQ(Seen().boxes.size(), 1u);
        // This box shows the numeric code, while the context failure above shows the error's
        // symbolic name. The trailing space is part of the text.
        EXPECT_EQ(Seen().boxes[0].text, "NWDSAllocBuf error -301 ");
        EXPECT_FALSE(IsWindow(h.browser));
        EXPECT_EQ(f().liveHandles(), 0);
    }
}

TEST_F(BrowserFake, ClassFilterSelectsTheHostsClasses) {
    struct Case {
        std::vector<const char*> classes;
        std::vector<uint16_t> tokens;
        std::vector<std::string> listed;
        std::vector<int> pictures;
    };
    const std::vector<uint16_t> one = {4, 14, 7, 6, 5, 0};
    // The same five tokens appear once for each class, joined by a 1 and ended by a 0, so three
    // classes give 18 tokens.
    const std::vector<uint16_t> three = {4, 14, 7, 6, 5, 1, 4, 14, 7, 6, 5, 1, 4, 14, 7, 6, 5, 0};
    const Case cases[] = {
        {{"User", nullptr}, one, {"Alice", "bob"}, {5, 5}},
        {{"user", nullptr}, one, {"Alice", "bob"}, {5, 5}},
        {{"User", "Group", "Country", nullptr},
         three,
         {"Utopia", "Staff", "Alice", "bob"},
         {12, 4, 5, 5}},
        {{"Widget", nullptr}, one, {"Thing"}, {16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classes[0]);
        int searches = f().calls("NWDSSearch"), lists = f().calls("NWDSList");
        Host h;
        h.Start(0, c.classes.data());
        uint16_t tokens[32];
        int n = f().filterTokens(tokens, 32);
        // The returned count could be larger than the array, so it is capped at 32 before the
        // range is built.
        EXPECT_EQ(std::vector<uint16_t>(tokens, tokens + std::min(n, 32)), c.tokens);
        // A class filter moves the listing from the list call to the search call; one count must
        // rise and the other stay still.
        EXPECT_GT(f().calls("NWDSSearch"), searches);
        EXPECT_EQ(f().calls("NWDSList"), lists);
        std::vector<std::string> listed;
        std::vector<int> pictures;
        for (int i = 3; i < h.LineCount(); ++i) {
            listed.push_back(GetLineText(h.Tree(), i));
            pictures.push_back(PictureValue(h, i));
        }
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(pictures, c.pictures);
    }
    // A list given but empty lists every object, with the default pictures.
    const char* const none[] = {nullptr};
    int searches = f().calls("NWDSSearch");
    Host h;
    h.Start(0, none);
    EXPECT_EQ(f().calls("NWDSSearch"), searches);
    EXPECT_EQ(h.Names(), kSalesLines);
    EXPECT_EQ(PictureValue(h, 5), 5);
}

TEST_F(BrowserFake, ClientFailuresAreShownOnceAndTheBrowserGoesOn) {
    f().setNameContext("Acme");
    f().setBatchSize(2);
    Host h;
    h.Start(0);
    int marketing = h.LineOf("Marketing.Acme");
    ASSERT_GE(marketing, 0);
    int base = h.LineCount();

    // A container vanished from the directory since it was listed.
    f().remove("Marketing.Acme");
    h.Activate(marketing);
    ASSERT_EQ(Seen().boxes.size(), 1u);
    EXPECT_EQ(Seen().boxes[0].text, "NWDSList error -601 ");
    EXPECT_EQ(Seen().boxes[0].caption, "Control Error!");
    EXPECT_EQ(h.LineCount(), base);

    // The transport fails in the middle of a listing: what came before stays.
    int sales = h.LineOf("Sales.Acme");
    // With two objects to a batch, failing the second list call cuts the listing after SYS and
    // bob, the first two to arrive. They show as bob, then SYS, because users come before volumes.
    f().failCall("NWDSList", 2, ERR_TRANSPORT_FAILURE, 0);
    h.Activate(sales);
    ASSERT_EQ(Seen().boxes.size(), 2u);
    EXPECT_EQ(Seen().boxes[1].text, "NWDSList error -625 ");
    EXPECT_EQ(h.LineCount(), base + 2);
    EXPECT_EQ(h.LineAt(sales + 1).name, "bob.Sales.Acme");
    EXPECT_EQ(h.LineAt(sales + 2).name, "SYS.Sales.Acme");

    // Closed and opened again, it lists fully.
    h.Activate(sales);
    // The first activation closes the partial listing and the second reads it afresh. No new box
    // appears, so the armed failure applied to a single call.
    h.Activate(sales);
    EXPECT_EQ(h.LineCount(), base + 6);
    EXPECT_EQ(Seen().boxes.size(), 2u);

    const char* const entries[] = {"NWDSGetObjectCount", "NWDSGetObjectName", "NWDSSetContext"};
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        // Activation toggles, so Sales is closed only if it shows children. The failure is armed
        // after this, so that it meets the reopening listing.
        if (h.LineCount() > base) h.Activate(sales); // close
        ASSERT_EQ(h.LineCount(), base);
        size_t boxes = Seen().boxes.size();
        f().failCall(entry, 1, ERR_NO_ACCESS, 0);
        h.Activate(sales);
        ASSERT_EQ(Seen().boxes.size(), boxes + 1);
        EXPECT_EQ(Seen().boxes.back().text, std::string(entry) + " error -672 ");
    }
}

TEST_F(BrowserFake, SecondStartReplacesContextClassTableAndNodes) {
    Host h;
    h.Start(0);
    int handles = f().liveHandles();
    h.Start(0);
    // An equal handle count shows that the second start released the first one's context and
    // buffers instead of adding to them.
    EXPECT_EQ(f().liveHandles(), handles);
    EXPECT_EQ(h.Names(), kSalesLines);
    // A class table that was appended to, not replaced, would hold more than 11 entries after two
    // starts.
    EXPECT_EQ(GetBrowserInstance(h.browser)->classCount, 11u);
    h.Send(WM_CLOSE);
    h.Pump();
    EXPECT_EQ(f().liveHandles(), 0);
}

TEST_F(BrowserFake, LongestNamesAndDeepPathsStayInsideEveryBuffer) {
    const std::string a(100, 'a'), b(100, 'b'), c(100, 'c'), u(256, 'u');
    f().add(a.c_str(), "Organization", 1);
    f().add((b + "." + a).c_str(), "Organizational Unit", 1);
    f().add((c + "." + b + "." + a).c_str(), "Organizational Unit", 1);
    f().add((u + "." + b + "." + a).c_str(), "User", 0);
    f().add(("x." + c + "." + b + "." + a).c_str(), "User", 0);
    f().setNameContext((b + "." + a).c_str());
    Host h;
    h.Start(0);
    // The five lines are the root, the organization, its unit, and the unit's two children. The
    // user "x" lies one level deeper and exists so that the deep container would have something to
    // list.
    ASSERT_EQ(h.LineCount(), 5);
    BrowserInstance* state = GetBrowserInstance(h.browser);
    EXPECT_LT(lstrlenA(state->contextName), (int)sizeof state->contextName);

    // The host's buffer is written exactly to the length it was told.
    int user = h.LineOf(u + "." + b + "." + a);
    ASSERT_GE(user, 0);
    int length = (int)h.Send(AMT_GETLINENAMELENGTH, user);
    EXPECT_EQ(length, 256 + 1 + 100 + 1 + 100);
    // Eight spare bytes filled with '#' reveal an overrun. The terminator takes the first, at
    // index 457 + 1 - 0 when counted from one, and the other seven must be untouched.
    std::string buffer(length + 8, '#');
    EXPECT_EQ(h.Send(AMT_GETLINENAME, user, (LPARAM)buffer.data()), 5);
    EXPECT_EQ(buffer.substr(length), std::string(1, '\0') + std::string(7, '#'));

    // A container whose full name cannot be a directory name is refused, not cut.
    int deep = h.LineOf(c + "." + b + "." + a);
    ASSERT_GE(deep, 0);
    int lists = f().calls("NWDSList");
    // The full name is 100 + 1 + 100 + 1 + 100 = 302 characters. The context call refuses it, so
    // no list call follows and the five lines stay.
    h.Activate(deep);
    ASSERT_EQ(Seen().boxes.size(), 1u);
    EXPECT_EQ(Seen().boxes[0].text, "NWDSSetContext error -353 ");
    EXPECT_EQ(f().calls("NWDSList"), lists);
    EXPECT_EQ(h.LineCount(), 5);
}

TEST_F(BrowserFake, BatchesKeepClassAndNameOrder) {
    // A fixed seed gives the same objects on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const char* classes[] = {"User",       "Group",    "Volume", "Country", "Organizational Unit",
                             "NCP Server", "Computer", "Widget", "Person"};
    f().add("Big.Acme", "Organizational Unit", 1);
    struct Obj {
        std::string name;
        uint32_t id;
    };
    std::vector<Obj> arrived;
    for (int i = 0; i < 300; ++i) {
        std::string name;
        int len = 1 + (int)(rng() % 4);
        for (int k = 0; k < len; ++k)
            name += "aBbC_"[rng() % 5];
        // Short names from a small mixed-case alphabet plus a digit from 0 to 6 make many
        // near-equal and repeated names, which puts the name comparison under load.
        name += std::to_string(i % 7);
        const char* cls = classes[rng() % 9];
        f().add((name + ".Big.Acme").c_str(), cls, 0);
        // The preset stands for a class name that the lookup does not fill in.
        uint32_t id = CLASS_UNDEFINED;
        FindObjectClass(cls, &id);
        // the directory keeps only one entry per name
        auto same = [&](const Obj& o) { return lstrcmpiA(o.name.c_str(), name.c_str()) == 0; };
        // The first arrival of a name is kept along with its class, and names differing just in
        // case count as one. This must match how the fake directory treats a repeated add, or the
        // expected order would use the wrong class.
        if (std::none_of(arrived.begin(), arrived.end(), same)) arrived.push_back({name, id});
    }
    std::vector<Obj> expected = arrived;
    // The arguments are swapped on purpose: x goes before y when y's key is greater. Equal keys
    // are false both ways, so the stable sort keeps them in arrival order.
    std::stable_sort(expected.begin(), expected.end(), [](const Obj& x, const Obj& y) {
        return KeyGreater(OrderOf(y.id), y.name.c_str(), OrderOf(x.id), x.name.c_str());
    });
    f().setNameContext("Big.Acme");
    // Batches of seven make the listing arrive in many pieces, so each batch has to be merged into
    // the lines already shown for the final order to hold.
    f().setBatchSize(7);
    Host h;
    h.Start(0);
    ASSERT_EQ(h.LineCount(), 3 + (int)expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_STREQ(GetLineText(h.Tree(), 3 + (int)i), expected[i].name.c_str()) << i;
}

namespace {

// Runs step with the nth allocation from now failing, for n = 1, 2, ... until a run no longer
// reaches its nth allocation. check sees each run's host after the step.
template <typename Prepare, typename Step, typename Check>
void SweepAllocationFailures(Prepare prepare, Step step, Check check) {
    for (long nth = 1; nth < 5000; ++nth) {
        SCOPED_TRACE("failing allocation " + std::to_string(nth));
        // Taken before the Host exists and compared after it is destroyed, so the whole life of
        // the window is covered.
        long live = PlatLiveAllocations();
        bool reached;
        {
            Host h;
            prepare(h);
            long before = PlatAllocationCount();
            // Armed after prepare, so its allocations cannot fail and do not count towards nth.
            PlatFailAllocation(nth, FALSE);
            step(h);
            // Disarmed before check, which may allocate for its own queries and must not be the
            // one to fail.
            PlatFailAllocation(0, FALSE);
            // If the step made 2 allocations and nth is 3, the difference is below 3 and this was
            // the last, undisturbed run. It is worked out before check so that check's allocations
            // do not count.
            reached = PlatAllocationCount() - before >= nth;
            check(h);
        }
        EXPECT_EQ(PlatLiveAllocations(), live);
        EXPECT_EQ(Fake().liveHandles(), 0);
        // Stopping at the first failed run avoids repeating the same report for thousands of later
        // values.
        if (!reached || ::testing::Test::HasFailure()) return;
    }
    ADD_FAILURE() << "allocations never ran out";
}

} // namespace

TEST_F(BrowserFake, AllocationFailuresInAStartEndInReasonsOrBoxesWithoutLeaks) {
    f().setBatchSize(2);
    { // the platform's and the library's first-use set-up is not a leak of a start
        Host warm;
        warm.Start(0);
    }
    SweepAllocationFailures([](Host&) {}, [](Host& h) { h.Start(0); },
                            [](Host& h) {
                                // IsWindow comes first so that the names are not asked of a window
                                // that has closed. An incomplete start must leave a close reason
                                // or a box; a short list with neither fails.
                                bool complete = IsWindow(h.browser) && h.Names() == kSalesLines;
                                EXPECT_TRUE(complete || !Seen().closeReasons.empty() ||
                                            !Seen().boxes.empty());
                            });
}

TEST_F(BrowserFake, AllocationFailuresInAListingEndInBoxesWithoutLeaks) {
    f().setNameContext("Acme");
    f().setBatchSize(2);
    // Captured by reference and set again by each prepare, since every run has a new Host.
    int sales = -1, base = 0;
    SweepAllocationFailures(
        [&](Host& h) {
            h.Start(0);
            sales = h.LineOf("Sales.Acme");
            base = h.LineCount();
            // Clears boxes left by the start, so that any box seen in the check comes from the
            // listing.
            Seen().boxes.clear();
        },
        [&](Host& h) { h.Activate(sales); },
        [&](Host& h) {
            ASSERT_GE(sales, 0);
            EXPECT_TRUE(h.LineCount() == base + 6 || !Seen().boxes.empty());
            std::string why;
            // A failed listing may leave just some of the children, but the tree's structure must
            // still be consistent.
            EXPECT_TRUE(CheckTreeInvariants(h.Tree(), &why)) << why;
        });
}

TEST_F(BrowserFake, FilteredBatchesThatHoldNothingDoNotEndTheListing) {
    // Sales's objects in batches of two: with only groups wanted, the first batches hold none.
    f().setBatchSize(2);
    const char* const groups[] = {"Group", nullptr};
    Host h;
    // The objects arrive as SYS and bob, Utopia and Alice, Staff and Thing, so the one group comes
    // in the third batch. An empty batch must not be taken for the end of the listing or for an
    // empty container.
    h.Start(0, groups);
    EXPECT_EQ(h.Names(),
              (std::vector<std::string>{"[Root]", "Acme", "Sales.Acme", "Staff.Sales.Acme"}));
    EXPECT_NE(h.LineAt(2).button, 0);
    EXPECT_EQ(Seen().beeps, 0);

    // Users end in a batch without one: the container keeps its button, nothing beeps.
    const char* const users[] = {"User", nullptr};
    Host g;
    g.Start(0, users);
    EXPECT_EQ(g.Names(), (std::vector<std::string>{"[Root]", "Acme", "Sales.Acme",
                                                   "Alice.Sales.Acme", "bob.Sales.Acme"}));
    EXPECT_NE(g.LineAt(2).button, 0);
    EXPECT_EQ(Seen().beeps, 0);
}

// The failing step here is the creation of the browser window itself, so the loop builds the
// windows by hand instead of using SweepAllocationFailures.
TEST_F(BrowserFake, AllocationFailuresInCreationCloseWithTheFailedReason) {
    { Host warm; }
    for (long nth = 1; nth < 1000; ++nth) {
        SCOPED_TRACE("failing allocation " + std::to_string(nth));
        long live = PlatLiveAllocations();
        // No Host is made in this loop, so the record is cleared by hand.
        Seen() = Record();
        HWND parent = CreateWindowExA(0, "BrowserTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                      200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        long before = PlatAllocationCount();
        PlatFailAllocation(nth, FALSE);
        HWND browser =
            CreateWindowExA(0, VESDIR32_BROWSER_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 160, 160,
                            parent, (HMENU)1, GetModuleHandleA(nullptr), nullptr);
        PlatFailAllocation(0, FALSE);
        bool reached = PlatAllocationCount() - before >= nth;
        // Creation can return a window that has no tree in its slot; that case counts as
        // incomplete and must close itself.
        bool complete = browser && GetWindowLongA(browser, BROWSER_SLOT_TREE) != 0;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // The close message is recorded before it is dispatched, because dispatching it
            // destroys the window. The reason travels in lParam.
            if (m.message == WM_CLOSE && m.hwnd == browser) Seen().closeReasons.push_back(m.lParam);
            DispatchMessageA(&m);
        }
        if (browser && !complete) {
            EXPECT_EQ(Seen().closeReasons, std::vector<LPARAM>{BROWSE_CLOSE_FAILED});
            EXPECT_FALSE(IsWindow(browser));
        }
        // Destroying the parent also destroys a browser that was created in full, so the live
        // count can be compared in every outcome.
        DestroyWindow(parent);
        EXPECT_EQ(PlatLiveAllocations(), live);
        if (!reached || HasFailure()) return;
    }
    ADD_FAILURE() << "allocations never ran out";
}
