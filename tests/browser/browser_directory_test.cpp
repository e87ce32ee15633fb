// The browser as a host uses it on the real directory client: the shipped sample directory
// through the LDIF backend, or the same data on the test LDAP server.
#include "browser_host.h"
#include "listing_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace browser_test;

#ifndef BROWSER_TEST_LDAP
#define BROWSER_TEST_LDAP 0
#endif

namespace {

std::string Setting(const char* name, const char* builtIn) {
    const char* v = std::getenv(name);
    return v && *v ? v : builtIn;
}

// The client reads its configuration at every context creation, so each start may choose.
void UseDirectory(const std::map<std::string, std::string>& extra = {}) {
    const char* vars[] = {"VESDIR_CONFIG",  "VESDIR_LDIF", "VESDIR_URI",     "VESDIR_BASE",
                          "VESDIR_CONTEXT", "VESDIR_TREE", "VESDIR_PAGESIZE"};
    for (const char* v : vars)
        unsetenv(v);
    if (BROWSER_TEST_LDAP) {
        setenv("VESDIR_URI", Setting("VES_SLAPD_URI", BROWSER_TEST_SLAPD_URI).c_str(), 1);
        setenv("VESDIR_BASE", Setting("VES_SLAPD_BASE", BROWSER_TEST_SLAPD_BASE).c_str(), 1);
    } else {
        setenv("VESDIR_LDIF",
               (std::string(BROWSER_TEST_SOURCE_DIR) + "/examples/acme.ldif").c_str(), 1);
    }
    setenv("VESDIR_CONTEXT", "Sales.Acme", 1);
    for (const auto& [k, v] : extra)
        setenv(k.c_str(), v.c_str(), 1);
}

class BrowserDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadLibraryOnce("");
        ASSERT_EQ(LibCompletedNDSInit(), 1) << "directory client not loaded";
        UseDirectory();
    }
};

std::string Leaf(const std::string& full) {
    return full.substr(0, full.find('.'));
}

// Siblings below line `first` at `level`: in class order, then by name.
void ExpectSiblingOrder(Host& h, int first, int level) {
    std::vector<Line> lines = h.Lines();
    const Line* previous = nullptr;
    for (size_t i = first; i < lines.size() && lines[i].level >= level; ++i) {
        if (lines[i].level != level) continue;
        if (previous) {
            EXPECT_FALSE(
                KeyGreater(OrderOf((uint32_t)previous->result), Leaf(previous->name).c_str(),
                           OrderOf((uint32_t)lines[i].result), Leaf(lines[i].name).c_str()))
                << previous->name << " before " << lines[i].name;
        }
        previous = &lines[i];
    }
}

intptr_t SkipAll(const char*, int32_t) {
    return HOOK_SKIP;
}
intptr_t DisableBob(const char* name, int32_t) {
    return std::string(name) == "bob" ? HOOK_DISABLE : 0;
}

} // namespace

TEST_F(BrowserDirectory, SalesAcmeStart) {
    Host h;
    h.Start(0);
    std::vector<Line> lines = h.Lines();
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[0].name, "[Root]");
    EXPECT_EQ(lines[1].name, "Acme");
    EXPECT_EQ(lines[2].name, "Sales.Acme");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].level, i);
    EXPECT_EQ(lines[1].result, 2);
    EXPECT_EQ(lines[2].result, 3);
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 2);
    EXPECT_EQ(h.Send(AMT_GETSELCOUNT), 1);
    for (size_t i = 3; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, 3) << lines[i].name;
        EXPECT_EQ(lines[i].name.substr(lines[i].name.size() - 11), ".Sales.Acme");
        bool container = lines[i].result == 2 || lines[i].result == 3 || lines[i].result == 12;
        EXPECT_EQ(lines[i].button != 0, container) << lines[i].name;
    }
    ExpectSiblingOrder(h, 3, 3);
    int alice = h.LineOf("Alice.Sales.Acme"), bob = h.LineOf("bob.Sales.Acme");
    ASSERT_GE(alice, 3);
    EXPECT_LT(alice, bob);
    EXPECT_EQ(lines[alice].result, 5);
    EXPECT_GE(h.LineOf("East.Sales.Acme"), 3);
    EXPECT_TRUE(Seen().boxes.empty());
    EXPECT_TRUE(Seen().closeReasons.empty());
}

TEST_F(BrowserDirectory, SingleComponentTopAndTypedStarts) {
    {
        UseDirectory({{"VESDIR_CONTEXT", "Acme"}});
        Host h;
        h.Start(0);
        std::vector<Line> lines = h.Lines();
        ASSERT_GT(lines.size(), 3u);
        EXPECT_EQ(lines[1].name, "Acme");
        EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 1);
        EXPECT_GE(h.LineOf("Sales.Acme"), 2);
        ExpectSiblingOrder(h, 2, 2);
    }
    {
        UseDirectory({{"VESDIR_CONTEXT", "[Root]"}});
        Host h;
        h.Start(0);
        EXPECT_EQ(h.Names(), std::vector<std::string>{"[Root]"});
        EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 0);
        // Opened, the top lists its objects.
        h.Activate(0);
        EXPECT_GE(h.LineOf("Acme"), 1);
    }
    {
        UseDirectory();
        Host h;
        h.Start(BROWSE_TYPED_NAMES);
        std::vector<std::string> names = h.Names();
        ASSERT_GT(names.size(), 3u);
        EXPECT_EQ(names[1], "O=Acme");
        EXPECT_EQ(names[2], "OU=Sales.O=Acme");
        EXPECT_NE(std::find(names.begin(), names.end(), "CN=Alice.OU=Sales.O=Acme"), names.end());
    }
    EXPECT_TRUE(Seen().boxes.empty());
}

// The names of the lines right below a line, in name order.
std::vector<std::string> Children(Host& h, int line) {
    std::vector<std::string> out;
    std::vector<Line> lines = h.Lines();
    for (size_t i = (size_t)line + 1; i < lines.size() && lines[i].level > lines[line].level; ++i)
        if (lines[i].level == lines[line].level + 1) out.push_back(lines[i].name);
    std::sort(out.begin(), out.end());
    return out;
}

// A name handed to AMT_SELECTNAME: the tree opens down to it from wherever it starts, the line
// shows that name and is the one selected line; a name it cannot show leaves nothing selected.
TEST_F(BrowserDirectory, SelectNameOpensThePathAndSelectsTheObjectAlone) {
    const struct {
        const char* context;
        uint32_t flags;
        const char* name;
        LRESULT failure; // 0: selected
    } cases[] = {
        {"Sales.Acme", 0, "bob.Sales.Acme", 0},
        {"Sales.Acme", 0, "Olivia Rossi.East.Sales.Acme", 0},
        // Beside the start path: its containers hold the path alone until listed.
        {"Sales.Acme", 0, "Alice Nakamura.Platform.Engineering.Acme", 0},
        {"Sales.Acme", 0, "Umbrella", 0},
        {"Sales.Acme", 0, "Sales.Acme", 0},
        {"[Root]", 0, "Admin.Acme", 0},
        {"[Root]", 0, "[Root]", 0},
        {"Sales.Acme", BROWSE_TYPED_NAMES, "CN=Olivia Rossi.OU=West.OU=Sales.O=Acme", 0},
        {"Sales.Acme", 0, "Nobody.Sales.Acme", BROWSE_NAME_NOTSHOWN},
        {"Sales.Acme", 0, "bob.Nowhere.Acme", BROWSE_NAME_NOTSHOWN},
        {"Sales.Acme", 0, "BOB.Sales.Acme", BROWSE_NAME_NOTSHOWN},
        // An object is not opened as if it were a container.
        {"Sales.Acme", 0, "x.bob.Sales.Acme", BROWSE_NAME_NOTSHOWN},
        {"Sales.Acme", 0, "bob..Acme", BROWSE_NAME_BAD},
        {"Sales.Acme", 0, "", BROWSE_NAME_BAD},
    };
    for (const auto& c : cases) {
        UseDirectory({{"VESDIR_CONTEXT", c.context}});
        Host h(BROWSE_STYLE_MULTISELECT);
        h.Start(c.flags);
        // A selection of the user's own beforehand, which a failure must not leave for OK.
        h.Send(AMT_SELECTLINE, 0);
        int shown = h.LineOf(c.name);
        LRESULT line = h.Send(AMT_SELECTNAME, 0, (LPARAM)c.name);
        h.Pump();
        if (c.failure) {
            EXPECT_EQ(line, c.failure) << c.name;
            EXPECT_EQ(h.Send(AMT_GETSELCOUNT), 0) << c.name;
            EXPECT_EQ(Seen().beeps, 0) << c.name;
            EXPECT_TRUE(Seen().boxes.empty()) << c.name;
            continue;
        }
        ASSERT_GE(line, 0) << c.name;
        EXPECT_EQ(h.LineAt((int)line).name, c.name);
        EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), line) << c.name;
        EXPECT_EQ(h.Send(AMT_GETSELCOUNT), 1) << c.name;
        EXPECT_TRUE(Seen().boxes.empty()) << c.name;
        // A line already shown is taken as it is; a container opened on the way holds what the
        // user's own opening of it lists.
        if (shown >= 0) {
            EXPECT_EQ(line, shown) << c.name;
            continue;
        }
        int level = h.LineAt((int)line).level, parent = (int)line;
        while (parent > 0 && h.LineAt(parent).level >= level)
            --parent;
        std::string container = h.LineAt(parent).name;
        UseDirectory({{"VESDIR_CONTEXT", container}});
        Host reference;
        reference.Start(c.flags);
        if (parent == 0) reference.Activate(0);
        EXPECT_EQ(Children(h, parent),
                  Children(reference, (int)reference.Send(AMT_GETFIRSTSELECTED)))
            << c.name;
    }
    Host unstarted;
    EXPECT_EQ(unstarted.Send(AMT_SELECTNAME, 0, (LPARAM) "bob.Sales.Acme"), BROWSE_NAME_BAD);
}

TEST_F(BrowserDirectory, HookSkipsAndDisables) {
    {
        Host h;
        h.Start(0, nullptr, (void*)&SkipAll);
        EXPECT_EQ(h.LineCount(), 3);
        EXPECT_EQ(h.LineAt(2).button, 0);
        EXPECT_EQ(Seen().beeps, 1);
    }
    Host h;
    h.Start(0, nullptr, (void*)&DisableBob);
    int bob = h.LineOf("bob.Sales.Acme");
    ASSERT_GE(bob, 0);
    EXPECT_EQ(h.LineAt(bob).result, BROWSE_DISABLED_CLASS);
    int lines = h.LineCount(), activations = h.Commands(BROWSE_CMD_ACTIVATE);
    h.Activate(bob);
    EXPECT_EQ(h.LineCount(), lines);
    EXPECT_EQ(h.Commands(BROWSE_CMD_ACTIVATE), activations + 1);
}

TEST_F(BrowserDirectory, ActivationClosesAndReopens) {
    Host h;
    h.Start(0);
    int east = h.LineOf("East.Sales.Acme");
    ASSERT_GE(east, 0);
    int base = h.LineCount();
    h.Activate(east);
    int opened = h.LineCount();
    EXPECT_GT(opened, base);
    EXPECT_EQ(h.LineAt(east + 1).level, 4);
    ExpectSiblingOrder(h, east + 1, 4);
    h.Activate(east);
    EXPECT_EQ(h.LineCount(), base);
    h.Activate(east);
    EXPECT_EQ(h.LineCount(), opened);
    EXPECT_EQ(h.Commands(BROWSE_CMD_ACTIVATE), 3);
    EXPECT_TRUE(Seen().boxes.empty());
}

TEST_F(BrowserDirectory, ClassFilterFromTheHostList) {
    struct Case {
        std::vector<const char*> classes;
        std::vector<LRESULT> allowed;
    };
    const Case cases[] = {
        {{"User", nullptr}, {5}},
        {{"uSER", nullptr}, {5}},
        {{"User", "Group", "Organizational Unit", nullptr}, {5, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classes[0]);
        Host h;
        h.Start(0, c.classes.data());
        std::vector<Line> lines = h.Lines();
        ASSERT_GT(lines.size(), 3u);
        std::vector<LRESULT> seen;
        for (size_t i = 3; i < lines.size(); ++i) {
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), lines[i].result),
                      c.allowed.end())
                << lines[i].name;
            if (std::find(seen.begin(), seen.end(), lines[i].result) == seen.end())
                seen.push_back(lines[i].result);
        }
        EXPECT_EQ(seen.size(), c.allowed.size());
        EXPECT_GE(h.LineOf("Alice.Sales.Acme"), 3);
        ExpectSiblingOrder(h, 3, 3);
        EXPECT_TRUE(Seen().boxes.empty());
    }
}

// Trees of other directories: a dc= top, containers named by cn=, their accounts' classes.
TEST_F(BrowserDirectory, TreesOfContainersNamedByCnAndDc) {
    auto shapes = [](const char* context) {
        std::map<std::string, std::string> v{{"VESDIR_CONTEXT", context}};
        if (!BROWSER_TEST_LDAP) {
            v["VESDIR_LDIF"] =
                std::string(BROWSER_TEST_SOURCE_DIR) + "/tests/client/data/shapes.ldif";
            v["VESDIR_BASE"] = "dc=vesdir,dc=test";
        }
        return v;
    };
    {
        UseDirectory(shapes("Sales.Users.shapes"));
        Host h;
        h.Start(0);
        EXPECT_EQ(h.Names(),
                  (std::vector<std::string>{"[Root]", "shapes", "Users.shapes",
                                            "Sales.Users.shapes", "Bob.Sales.Users.shapes"}));
        EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 3);
        // Users closed and opened again: its own children, one level below it.
        h.Activate(2);
        h.Activate(2);
        struct Row {
            const char* name;
            LRESULT classId;
            bool button;
        };
        const Row rows[] = {
            {"Policies.Users.shapes", 3, true},       {"Sales.Users.shapes", 3, true},
            {"Domain Admins.Users.shapes", 4, false}, {"Alice Test.Users.shapes", 5, false},
            {"John Smith.Users.shapes", 5, false},    {"WS01.Users.shapes", 6, false},
        };
        std::vector<Line> lines = h.Lines();
        ASSERT_EQ(lines.size(), 3 + std::size(rows));
        for (size_t i = 0; i < std::size(rows); ++i) {
            const Line& l = lines[3 + i];
            EXPECT_EQ(l.name, rows[i].name);
            EXPECT_EQ(l.level, 3) << l.name;
            EXPECT_EQ(l.result, rows[i].classId) << l.name;
            EXPECT_EQ(l.button != 0, rows[i].button) << l.name;
        }
        // A cn= container opens like a unit.
        h.Activate(3);
        EXPECT_EQ(h.LineOf("Default.Policies.Users.shapes"), 4);
        EXPECT_TRUE(Seen().boxes.empty());
    }
    {
        // An entry of a leaf class that holds others: its class's picture, a button, and open.
        UseDirectory(shapes("shapes"));
        Host h;
        h.Start(0);
        int holder = h.LineOf("Holder.shapes");
        ASSERT_GE(holder, 0);
        EXPECT_EQ(h.LineAt(holder).result, 5);
        EXPECT_NE(h.LineAt(holder).button, 0);
        h.Activate(holder);
        EXPECT_EQ(h.LineOf("Held.Holder.shapes"), holder + 1);
        EXPECT_TRUE(Seen().boxes.empty());
    }
    {
        UseDirectory(shapes("Users.shapes"));
        Host h;
        h.Start(BROWSE_TYPED_NAMES);
        EXPECT_EQ(h.LineOf("CN=Users.DC=shapes"), 2);
        EXPECT_GE(h.LineOf("CN=Alice Test.CN=Users.DC=shapes"), 3);
        EXPECT_GE(h.LineOf("OU=Sales.CN=Users.DC=shapes"), 3);
        EXPECT_TRUE(Seen().boxes.empty());
    }
    // Users and computers apart, although a computer is also of the directory class user.
    const std::pair<const char*, std::vector<std::string>> filters[] = {
        {"User", {"Alice Test.Users.shapes", "John Smith.Users.shapes"}},
        {"Computer", {"WS01.Users.shapes"}},
    };
    for (const auto& [cls, want] : filters) {
        UseDirectory(shapes("Users.shapes"));
        const char* const classes[] = {cls, nullptr};
        Host h;
        h.Start(0, classes);
        std::vector<std::string> names = h.Names();
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.end()), want) << cls;
    }
}

// Siblings that look alike once shown (tests/client/data/lookalikes.ldif): each line has a name
// of its own, the one the client hands out for its entry, and a coded container opens. In 65001
// twins in either canonical form draw alike: the decomposed one is coded.
TEST_F(BrowserDirectory, LookalikeSiblingsEachHaveALineNameThatIsTheirEntrysAlone) {
    struct Case {
        UINT codePage;
        std::string container;
        std::map<std::string, std::string> want; // line name -> RDN
    } cases[] = {
        {1252,
         "Unshown",
         {{"Jos\\u{0111}", "ou=Jos\u0111"},
          {"Jos\\u{0107}", "cn=Jos\u0107"},
          {"JOS\\u{010D}", "cn=JOS\u010D"},
          {"Jos\x9A", "cn=Jos\u0161"}}},
        {CP_UTF8, "Composed", {{"Jos\u00E9", "cn=Jos\u00E9"}, {"Jose\\u{0301}", "ou=Jose\u0301"}}},
    };
    std::string base = "dc=shapes," + Setting("VES_SLAPD_BASE", BROWSER_TEST_SLAPD_BASE);
    HMODULE net = LoadLibraryA("NETWIN32.DLL");
    HMODULE loc = LoadLibraryA("LOCWIN32.DLL");
    ASSERT_TRUE(net && loc);
    auto create = reinterpret_cast<NWDSContextHandle (*)()>(
        reinterpret_cast<void*>(GetProcAddress(net, "NWDSCreateContext")));
    auto identity = reinterpret_cast<PFN_VesdirGetObjectIdentity>(
        reinterpret_cast<void*>(GetProcAddress(net, "VesdirGetObjectIdentity")));
    auto init = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(
        reinterpret_cast<void*>(GetProcAddress(loc, "NWInitUnicodeTables")));
    ASSERT_TRUE(create && identity && init);
    for (const Case& c : cases) {
        PlatSetCodePage(c.codePage);
        ASSERT_EQ(init(1, (int32_t)c.codePage), 0);
        const std::string at = "." + c.container + ".Lookalikes";
        std::map<std::string, std::string> v{{"VESDIR_CONTEXT", at.substr(1)},
                                             {"VESDIR_BASE", base}};
        if (!BROWSER_TEST_LDAP)
            v["VESDIR_LDIF"] =
                std::string(BROWSER_TEST_SOURCE_DIR) + "/tests/client/data/lookalikes.ldif";
        UseDirectory(v);
        Host h;
        h.Start(0);
        std::vector<std::string> names = h.Names();
        ASSERT_EQ(names.size(), 3 + c.want.size()) << c.container;
        NWDSContextHandle ctx = create();
        ASSERT_GT(ctx, 0);
        for (size_t i = 3; i < names.size(); ++i) {
            ASSERT_GT(names[i].size(), at.size()) << names[i];
            auto it = c.want.find(names[i].substr(0, names[i].size() - at.size()));
            ASSERT_NE(it, c.want.end()) << names[i];
            VesdirObjectIdentity id{};
            ASSERT_EQ(identity(ctx, ("." + names[i]).c_str(), &id), 0) << names[i];
            EXPECT_EQ(id.dn, it->second + ",ou=" + c.container + ",ou=Lookalikes," + base);
        }
        if (c.container == "Unshown") {
            h.Activate(h.LineOf("Jos\\u{0111}" + at));
            EXPECT_EQ(h.LineOf("Inside.Jos\\u{0111}" + at), 4);
        }
        EXPECT_TRUE(Seen().boxes.empty());
    }
    PlatSetCodePage(1252);
    init(1, 1252);
    FreeLibrary(loc);
    FreeLibrary(net);
}

TEST_F(BrowserDirectory, UnreachableDirectoryIsShownOnce) {
    if (BROWSER_TEST_LDAP) {
        // The server is first asked on the way down the start path; the "[Root]" node stays.
        UseDirectory({{"VESDIR_URI", "ldap://127.0.0.1:1/"}});
        Host h;
        h.Start(0);
        ASSERT_EQ(Seen().boxes.size(), 1u);
        EXPECT_EQ(Seen().boxes[0].text, "NWDSReadObjectInfo error -625 ");
        EXPECT_EQ(h.Names(), std::vector<std::string>{"[Root]"});
        EXPECT_TRUE(Seen().closeReasons.empty());
        return;
    }
    UseDirectory({{"VESDIR_LDIF", "/nonexistent/directory.ldif"}});
    Host h;
    h.Start(0);
    EXPECT_EQ(Seen().closeReasons, std::vector<LPARAM>{BROWSE_CLOSE_START});
    ASSERT_EQ(Seen().boxes.size(), 1u);
    EXPECT_EQ(Seen().boxes[0].caption, "Control Error!");
    EXPECT_EQ(Seen().boxes[0].text, "Create Context Failed with 'ERR_CONTEXT_CREATION'");
    EXPECT_FALSE(IsWindow(h.browser));
}

// A server's own size limit is its error, not the tree's line limit: without paging the test
// server sends 500 of the 30,000 users of Big and stops with "size limit exceeded".
#if BROWSER_TEST_LDAP
TEST_F(BrowserDirectory, AServersSizeLimitIsItsErrorNotTheLineLimit) {
    UseDirectory({{"VESDIR_PAGESIZE", "0"}, {"VESDIR_CONTEXT", "Big"}});
    Host h;
    h.Start(0);
    ASSERT_EQ(Seen().boxes.size(), 1u);
    EXPECT_EQ(Seen().boxes[0].text, "NWDSList error -697 ");
    EXPECT_EQ(h.Send(AMT_GETLEFTOUT), 0);
    EXPECT_EQ(h.Commands(BROWSE_CMD_LEFTOUT), 0);
    EXPECT_LE(h.LineCount(), 2 + 500);
    EXPECT_TRUE(Seen().closeReasons.empty());
}
#endif

// Names in French, Polish, German, Swedish and Turkish (tests/browser/data/world_names.ldif,
// listed shuffled) come in the collation's order: in 65001 the Unicode collation algorithm's,
// each accented or stroked letter beside its base letter and the Turkish dotless ı a letter of
// its own after i; in 1252 the Latin-1 ones alike, accented capitals beside their letters.
TEST_F(BrowserDirectory, NamesInManyLanguagesComeInTheCollationsOrder) {
    struct Case {
        UINT codePage;
        std::vector<std::string> order;
    } cases[] = {
        {CP_UTF8,
         {"\xC3\x85ngstr\xC3\xB6m",
          "\xC3\x84rger",
          "\xC3\x85sa",
          "Berg",
          "\xC3\x89lodie",
          "\xC3\x89mile",
          "Eva",
          "Ilgaz",
          "\xC4\xB0lker",
          "I\xC5\x9F\xC4\xB1k",
          "\xC4\xB1lg\xC4\xB1n",
          "Jale",
          "Lech",
          "\xC5\x81ukasz",
          "Mueller",
          "M\xC3\xBCller",
          "Muster",
          "\xC3\x96zil",
          "\xC5\x9Awi\xC4\x99tek",
          "Tomasz",
          "\xC5\xBB"
          "aneta",
          "Zo\xC3\xA9"}},
        {1252,
         {"\xC5ngstr\xF6m", "\xC4rger", "\xC5sa", "Berg", "\xC9lodie", "\xC9mile", "Eva", "Jale",
          "Lech", "Mueller", "M\xFCller", "Muster", "\xD6zil", "Tomasz", "Zo\xE9"}},
    };
    std::map<std::string, std::string> v{{"VESDIR_CONTEXT", "World"}};
    v["VESDIR_BASE"] = "dc=shapes," + Setting("VES_SLAPD_BASE", BROWSER_TEST_SLAPD_BASE);
    if (!BROWSER_TEST_LDAP)
        v["VESDIR_LDIF"] =
            std::string(BROWSER_TEST_SOURCE_DIR) + "/tests/browser/data/world_names.ldif";
    // the code page as a host sets it, for the platform and the client
    HMODULE loc = LoadLibraryA("LOCWIN32.DLL");
    ASSERT_TRUE(loc);
    auto init = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(
        reinterpret_cast<void*>(GetProcAddress(loc, "NWInitUnicodeTables")));
    ASSERT_TRUE(init);
    for (const Case& c : cases) {
        PlatSetCodePage(c.codePage);
        ASSERT_EQ(init(1, (int32_t)c.codePage), 0);
        UseDirectory(v);
        Host h;
        h.Start(0);
        std::vector<std::string> shown;
        for (const std::string& name : h.Names()) {
            const std::string leaf = Leaf(name);
            if (std::find(c.order.begin(), c.order.end(), leaf) != c.order.end())
                shown.push_back(leaf);
        }
        EXPECT_EQ(shown, c.order) << "code page " << c.codePage;
        EXPECT_TRUE(Seen().boxes.empty());
    }
    PlatSetCodePage(1252);
    init(1, 1252);
    FreeLibrary(loc);
}

// What a host that shows the tree another way reads of each line agrees with the full names and
// the tree itself, and opening a line by message lists what the user's opening lists.
TEST_F(BrowserDirectory, LineInfoAndOpeningByMessage) {
    Host h;
    h.Start(0);
    auto info = [&](int line) {
        BrowseLineInfo i = {};
        EXPECT_EQ(h.Send(AMT_GETLINEINFO, line, (LPARAM)&i), 0) << line;
        return i;
    };
    ASSERT_EQ(h.Send(AMT_GETLINECOUNT), h.LineCount());
    std::vector<Line> lines = h.Lines();
    for (int i = 0; i < (int)lines.size(); ++i) {
        BrowseLineInfo li = info(i);
        EXPECT_EQ(li.text, i == 0 ? lines[i].name : Leaf(lines[i].name));
        EXPECT_EQ(li.level, lines[i].level);
        EXPECT_EQ(li.classId, lines[i].result);
        EXPECT_EQ((li.flags & BROWSE_LINE_DISABLED) != 0, false);
        EXPECT_EQ((li.flags & BROWSE_LINE_OPENABLE) != 0, lines[i].button != 0 || i < 3);
        EXPECT_EQ((li.flags & BROWSE_LINE_OPEN) != 0, i < 3) << lines[i].name;
        EXPECT_EQ((li.flags & (BROWSE_LINE_SELECTED | BROWSE_LINE_FOCUS)) != 0, i == 2);
    }
    BrowseLineInfo none = {};
    EXPECT_EQ(h.Send(AMT_GETLINEINFO, lines.size(), (LPARAM)&none), -1);
    EXPECT_EQ(h.Send(AMT_GETLINEINFO, 0, 0), -1);

    int east = h.LineOf("East.Sales.Acme"), alice = h.LineOf("Alice.Sales.Acme");
    ASSERT_GE(east, 0);
    ASSERT_GE(alice, 0);
    h.Activate(east);
    std::vector<std::string> byKey = h.Names();
    h.Activate(east);
    ASSERT_EQ(h.Send(AMT_OPENLINE, east, 1), 0);
    EXPECT_EQ(h.Names(), byKey);
    EXPECT_EQ(info(east).flags & (BROWSE_LINE_OPEN | BROWSE_LINE_FOCUS),
              (uint32_t)(BROWSE_LINE_OPEN | BROWSE_LINE_FOCUS));
    EXPECT_EQ(info(east + 1).level, 4);
    EXPECT_EQ(h.Send(AMT_OPENLINE, east, 1), 0);
    EXPECT_EQ(h.Names(), byKey);
    ASSERT_EQ(h.Send(AMT_OPENLINE, east, 0), 0);
    std::vector<std::string> closed;
    for (const Line& l : lines)
        closed.push_back(l.name);
    EXPECT_EQ(h.Names(), closed);
    EXPECT_EQ(info(east).flags & BROWSE_LINE_OPEN, 0u);
    EXPECT_EQ(h.Send(AMT_OPENLINE, alice, 1), -1);
    EXPECT_EQ(h.LineCount(), (int)lines.size());
    EXPECT_EQ(h.Send(AMT_OPENLINE, lines.size(), 1), -1);
    EXPECT_TRUE(Seen().boxes.empty());
}
