// A container with more objects than the tree has lines, opened through the browser as a host
// would, on the real directory client's LDIF backend.
#include "browser_host.h"
#include "listing_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <utility>
#include <unistd.h>
#include <sys/wait.h>
#include <cstring>
#include <csignal>

using namespace browser_test;

namespace {

struct Entry {
    std::string name;
    uint32_t classId; // 4 group, 5 user
};

// 40,000 objects under o=Big: users arrive before groups, each in a shuffled order, so that
// the first to arrive are not the first in the listing order.
std::vector<Entry> WriteBigDirectory(const std::string& path) {
    std::vector<Entry> users, groups;
    for (int i = 0; i < 20000; ++i) {
        users.push_back({std::string("u").append(std::to_string(i)), 5});
        groups.push_back({std::string("g").append(std::to_string(i)), 4});
    }
    std::mt19937 rng(4711);
    std::shuffle(users.begin(), users.end(), rng);
    std::shuffle(groups.begin(), groups.end(), rng);
    std::ofstream out(path);
    out << "version: 1\n\ndn: o=Big\nobjectClass: organization\no: Big\n\n";
    std::vector<Entry> all = users;
    all.insert(all.end(), groups.begin(), groups.end());
    for (const Entry& e : all) {
        out << "dn: cn=" << e.name << ",o=Big\n";
        if (e.classId == 5)
            out << "objectClass: inetOrgPerson\nsn: x\n";
        else
            out << "objectClass: groupOfNames\nmember: o=Big\n";
        out << "cn: " << e.name << "\n\n";
    }
    return all;
}

class BrowserLineLimit : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadLibraryOnce("");
        ASSERT_EQ(LibCompletedNDSInit(), 1) << "directory client not loaded";
        path_ = BinaryDir() + "/line_limit_" + std::to_string(getpid()) + ".ldif";
        entries_ = WriteBigDirectory(path_);
        for (const char* v : {"VESDIR_CONFIG", "VESDIR_URI", "VESDIR_BASE", "VESDIR_PAGESIZE"})
            unsetenv(v);
        setenv("VESDIR_LDIF", path_.c_str(), 1);
        setenv("VESDIR_CONTEXT", "Big", 1);
    }
    void TearDown() override { std::remove(path_.c_str()); }

    std::string path_;
    std::vector<Entry> entries_;
};

void ClickLine(Host& h, int line) {
    HWND tree = h.Tree();
    TreeInstance* ti = GetTreeInstance(tree);
    POINT p = {40, (line - ti->scroll.topLine) * ti->view.lineHeight + ti->view.lineHeight / 2};
    ClientToScreen(tree, &p);
    PlatMouseInput(WM_LBUTTONDOWN, p.x, p.y, 0);
    PlatMouseInput(WM_LBUTTONUP, p.x, p.y, 0);
    h.Pump();
}

} // namespace

TEST_F(BrowserLineLimit, OneBoxAndTheFirstObjectsInListingOrder) {
    // What the tree can show below [Root] and Big: the first objects by class, then name.
    std::vector<Entry> expected = entries_;
    std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
        return KeyGreater(OrderOf(b.classId), b.name.c_str(), OrderOf(a.classId), a.name.c_str());
    });
    const int kLines = 32767, kObjects = kLines - 2;
    expected.resize(kObjects);

    Host h;
    h.Start(0);
    ASSERT_EQ(Seen().boxes.size(), 1u);
    EXPECT_EQ(Seen().boxes[0].text, "The number of nodes supported has been exeeded.");
    EXPECT_EQ(Seen().boxes[0].owner, h.Tree());
    ASSERT_EQ(h.LineCount(), kLines);
    EXPECT_EQ(h.Send(AMT_GETLEFTOUT), (LRESULT)(entries_.size() - kObjects));
    EXPECT_EQ(h.Commands(BROWSE_CMD_LEFTOUT), 1);
    for (int i = 0; i < kObjects; ++i) {
        Line line = h.LineAt(i + 2);
        ASSERT_EQ(line.name, expected[i].name + ".Big") << "line " << i + 2;
        ASSERT_EQ(line.result, (LRESULT)expected[i].classId) << "line " << i + 2;
        ASSERT_EQ(line.level, 2);
    }
    std::string why;
    EXPECT_TRUE(CheckTreeInvariants(h.Tree(), &why)) << why;

    // Keys and clicks still work on the full tree.
    h.Send(AMT_SELECTLINE, 2);
    SetFocus(h.Tree());
    PlatKeyInput(VK_END, TRUE);
    PlatKeyInput(VK_END, FALSE);
    h.Pump();
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), kLines - 1);
    PlatKeyInput(VK_UP, TRUE);
    PlatKeyInput(VK_UP, FALSE);
    h.Pump();
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), kLines - 2);
    TreeInstance* ti = GetTreeInstance(h.Tree());
    ClickLine(h, ti->scroll.topLine + 1);
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), ti->scroll.topLine + 1);
    PlatKeyInput(VK_HOME, TRUE);
    PlatKeyInput(VK_HOME, FALSE);
    h.Pump();
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 0);

    // Closing the container frees its lines; opening it again cuts it the same way, once.
    h.Activate(1);
    EXPECT_EQ(h.LineCount(), 2);
    h.Activate(1);
    EXPECT_EQ(Seen().boxes.size(), 2u);
    EXPECT_EQ(h.LineCount(), kLines);
    EXPECT_EQ(h.LineAt(kLines - 1).name, expected.back().name + ".Big");
}

// o=T and 30 containers below it, the last on level 31 with three users the tree cannot show;
// gives the context names of the level-31 container and of its parent.
std::pair<std::string, std::string> WriteDeepDirectory(const std::string& path) {
    std::ofstream out(path);
    out << "version: 1\n\ndn: o=T\nobjectClass: organization\no: T\n\n";
    std::string dn = "o=T", context = "T", parent;
    for (int level = 2; level <= 31; ++level) {
        dn = "ou=a," + dn;
        parent = context;
        context = "a." + context;
        out << "dn: " << dn << "\nobjectClass: organizationalUnit\nou: a\n\n";
    }
    for (int i = 0; i < 3; ++i)
        out << "dn: cn=c" << i << "," << dn << "\nobjectClass: inetOrgPerson\nsn: x\n\n";
    return {context, parent};
}

std::vector<COLORREF> ClientPixels(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            pixels.push_back(PlatGetClientPixel(window, x, y));
    return pixels;
}

// A container on level 31 can have no children: opening it shows the level limit once, beeps
// once (type 0) and takes its expand button away, as for a container with nothing in it.
TEST_F(BrowserLineLimit, ContainerAtTheDeepestLevelShowsOneBoxBeepsAndLosesItsButton) {
    const auto [deepest, parent] = WriteDeepDirectory(path_);
    struct Case {
        const char* how;
        bool startThere; // the start path ends on it, or the user opens it from its parent
    };
    for (const Case c : {Case{"start container", true}, Case{"opened by the user", false}}) {
        SCOPED_TRACE(c.how);
        setenv("VESDIR_CONTEXT", (c.startThere ? deepest : parent).c_str(), 1);
        Host h;
        h.Start(0);
        ASSERT_EQ(h.LineCount(), 32);
        ASSERT_EQ(h.LineAt(31).level, 31);
        if (!c.startThere) {
            ASSERT_NE(h.LineAt(31).button, 0);
            ASSERT_TRUE(Seen().boxes.empty());
            h.Activate(31);
        }
        ASSERT_EQ(Seen().boxes.size(), 1u);
        EXPECT_EQ(Seen().boxes[0].text, "Level limit exceeded.");
        EXPECT_EQ(Seen().beepTypes, std::vector<UINT>{0});
        EXPECT_EQ(h.LineCount(), 32);
        EXPECT_EQ(h.LineAt(31).button, 0);
        EXPECT_EQ(h.Send(AMT_GETLEFTOUT), 0);
        // the line shows what a full repaint draws: no expand button left on the screen
        const std::vector<COLORREF> shown = ClientPixels(h.Tree());
        InvalidateRect(h.Tree(), nullptr, TRUE);
        UpdateWindow(h.Tree());
        EXPECT_TRUE(shown == ClientPixels(h.Tree()));
    }
}

// A server past the tree's lines (one that ignores paging, flood_server.py): the client stops
// just past what the tree holds, and the browser shows it as the line limit, once, with the
// count left out unknown (-1).
TEST_F(BrowserLineLimit, ServerWithMoreObjectsThanLinesShowsTheLineLimitOnce) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execlp("python3", "python3", BROWSER_TEST_FLOOD_SERVER, "flood", "40000", "--ignore-limit",
               (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    char port[32] = {};
    FILE* ports = fdopen(out[0], "r");
    ASSERT_NE(fgets(port, sizeof port, ports), nullptr);
    fclose(ports);
    port[strcspn(port, "\n")] = 0;
    for (const char* v : {"VESDIR_CONFIG", "VESDIR_LDIF"})
        unsetenv(v);
    setenv("VESDIR_URI", (std::string("ldap://127.0.0.1:") + port).c_str(), 1);
    setenv("VESDIR_BASE", "o=Flood", 1);
    setenv("VESDIR_CONTEXT", "[Root]", 1);
    Host h;
    h.Start(0);
    h.Activate(0);
    EXPECT_EQ(h.LineCount(), 32767);
    ASSERT_EQ(Seen().boxes.size(), 1u);
    EXPECT_EQ(Seen().boxes[0].text, "The number of nodes supported has been exeeded.");
    EXPECT_EQ(h.Send(AMT_GETLEFTOUT), -1);
    EXPECT_EQ(h.Commands(BROWSE_CMD_LEFTOUT), 1);
    unsetenv("VESDIR_URI");
    unsetenv("VESDIR_BASE");
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

TEST_F(BrowserLineLimit, SelectNameOfAnObjectPastTheLinesSelectsNothing) {
    std::vector<Entry> sorted = entries_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        return KeyGreater(OrderOf(b.classId), b.name.c_str(), OrderOf(a.classId), a.name.c_str());
    });
    const int kObjects = 32767 - 2;
    Host h;
    h.Start(0);
    const struct {
        std::string name;
        LRESULT line; // -1: the left-out answer
    } cases[] = {
        {sorted[0].name + ".Big", 2},
        {sorted[kObjects - 1].name + ".Big", kObjects + 1},
        {sorted[kObjects].name + ".Big", -1},
        {sorted.back().name + ".Big", -1},
    };
    for (const auto& c : cases) {
        LRESULT line = h.Send(AMT_SELECTNAME, 0, (LPARAM)c.name.c_str());
        h.Pump();
        if (c.line < 0) {
            EXPECT_EQ(line, BROWSE_NAME_LEFTOUT) << c.name;
            EXPECT_EQ(h.Send(AMT_GETSELCOUNT), 0) << c.name;
            EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), -1) << c.name;
        } else {
            EXPECT_EQ(line, c.line) << c.name;
            EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), c.line) << c.name;
        }
    }
    std::string why;
    EXPECT_TRUE(CheckTreeInvariants(h.Tree(), &why)) << why;
}
