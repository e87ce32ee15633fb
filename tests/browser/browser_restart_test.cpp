// One browser window started again and again, as a host that opens its find each time does:
// the tree's picture table (512 entries, never freed) must not fill, and every line keeps the
// picture of its class, on the real directory client's LDIF backend.
#include "browser_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace browser_test;

namespace {

class BrowserRestart : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadLibraryOnce("");
        ASSERT_EQ(LibCompletedNDSInit(), 1) << "directory client not loaded";
        path_ = BinaryDir() + "/restart_" + std::to_string(getpid()) + ".ldif";
        std::ofstream(path_) << "dn: o=Acme\nobjectClass: organization\n\n"
                                "dn: ou=Sales,o=Acme\nobjectClass: organizationalUnit\n\n"
                                "dn: c=DE,o=Acme\nobjectClass: country\n\n"
                                "dn: cn=Staff,o=Acme\nobjectClass: groupOfNames\nmember: o=Acme\n\n"
                                "dn: cn=Kim,o=Acme\nobjectClass: inetOrgPerson\nsn: K\n\n"
                                "dn: cn=Pc1,o=Acme\nobjectClass: device\n";
        for (const char* v : {"VESDIR_CONFIG", "VESDIR_URI", "VESDIR_BASE", "VESDIR_PAGESIZE"})
            unsetenv(v);
        setenv("VESDIR_LDIF", path_.c_str(), 1);
        setenv("VESDIR_CONTEXT", "Acme", 1);
    }
    void TearDown() override {
        unsetenv("VESDIR_CONTEXT");
        std::remove(path_.c_str());
    }
    std::string path_;
};

// Each line's class (CLASS_ROOT for [Root]) and the picture entry it is drawn with.
std::map<std::string, std::pair<uint32_t, PictureDef>> Pictures(Host& h) {
    std::map<std::string, std::pair<uint32_t, PictureDef>> out;
    TreeInstance* ti = GetTreeInstance(h.Tree());
    for (int i = 0; i < h.LineCount(); ++i) {
        TreeNode* node = GetLineNode(h.Tree(), i);
        const ObjectData* data = static_cast<const ObjectData*>(GetNodeData(h.Tree(), node));
        int number = node->picture[0]; // 1-based, 0 for none
        PictureDef def = number > 0 && number <= ti->view.pictureCount
                             ? ti->view.pictures[number - 1]
                             : PictureDef{};
        out[h.LineAt(i).name] = {data ? data->classId : CLASS_ROOT, def};
    }
    return out;
}

TEST_F(BrowserRestart, FiveHundredStartsKeepEveryPictureAndTheTableFlat) {
    static const char* const kFind[] = {"Organization",        "User",    "Group",
                                        "Organizational Unit", "Country", nullptr};
    Host h;
    h.Start(0, kFind);
    auto first = Pictures(h);
    int tableSize = GetTreeInstance(h.Tree())->view.pictureCount;
    ASSERT_EQ(6u, first.size()); // [Root], Acme and four objects of the find's classes
    std::map<uint32_t, HBITMAP> bitmapOf;
    for (const auto& [name, seen] : first) {
        EXPECT_EQ(static_cast<int32_t>(seen.first), seen.second.value) << name;
        ASSERT_NE(nullptr, seen.second.normalBitmap) << name;
        bitmapOf[seen.first] = seen.second.normalBitmap;
    }
    EXPECT_EQ(6u, bitmapOf.size()) << "two classes share a picture";

    for (int start = 2; start <= 500; ++start) {
        // Every fifth start lists with the default classes, the rest find as the first did.
        bool find = start % 5 != 0;
        h.Start(0, find ? kFind : nullptr);
        auto now = Pictures(h);
        // The default classes add their own pictures at their first start, then nothing.
        int size = GetTreeInstance(h.Tree())->view.pictureCount;
        if (start == 5) tableSize = size;
        ASSERT_EQ(tableSize, size) << "at start " << start;
        for (const auto& [name, seen] : now) {
            ASSERT_EQ(static_cast<int32_t>(seen.first), seen.second.value)
                << name << " at start " << start;
            if (bitmapOf.count(seen.first)) {
                ASSERT_EQ(bitmapOf[seen.first], seen.second.normalBitmap)
                    << name << " at start " << start;
            }
        }
        ASSERT_EQ(find ? 6u : 7u, now.size()) << start; // the device only without the find
    }
    EXPECT_TRUE(Seen().boxes.empty()) << Seen().boxes.front().text;
}

} // namespace
