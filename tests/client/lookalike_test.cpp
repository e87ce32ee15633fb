// Siblings whose names look alike once the code page has shown them (tests/client/data/
// lookalikes.ldif), the same cases on either backend: every name a listing, a read or a find
// hands out is its entry's alone and leads back to it, whatever order the siblings come in.
#include "client_support.h"
#include "include/vesdir32.h"

#include <algorithm>
#include <set>

using namespace vestest;

namespace {

std::map<std::string, std::string> BackendVars(const char* pageSize) {
    std::map<std::string, std::string> v{{"VESDIR_BASE", Setting("VES_SLAPD_BASE")},
                                         {"VESDIR_CONTEXT", "Lookalikes.shapes"}};
    if (VES_TEST_LDAP)
        v["VESDIR_URI"] = Setting("VES_SLAPD_URI");
    else
        v["VESDIR_LDIF"] = Setting("VES_SLAPD_DATA");
    if (*pageSize) v["VESDIR_PAGESIZE"] = pageSize;
    return v;
}

// One sibling: its container under Lookalikes, type, value (UTF-8) and the name it must be
// listed under in code pages 1252 and 65001.
struct Sibling {
    const char* container;
    const char* type;
    std::string value;
    std::string in1252;
    std::string in65001;
};

const Sibling kSiblings[] = {
    // A zero-width space and a right-to-left override beside names that are what they show.
    {"Hidden", "CN", "Bob\u200B", "Bob\\u{200B}", "Bob\\u{200B}"},
    {"Hidden", "CN", "Bob?", "Bob?", "Bob?"},
    {"Hidden", "CN", "Report?fdp.exe", "Report?fdp\\.exe", "Report?fdp\\.exe"},
    {"Hidden", "CN", "Report\u202Efdp.exe", "Report\\u{202E}fdp\\.exe", "Report\\u{202E}fdp\\.exe"},
    // A language tag: "Bob?" is nobody else's, so it stays as it shows.
    {"Tagged", "CN", "Bob\U000E0001", "Bob?", "Bob?"},
    {"Tagged", "CN", "Bob", "Bob", "Bob"},
    // Letters outside 1252 that it shows alike (the case ignored), beside one it has.
    {"Unshown", "CN", "Jos\u0107", "Jos\\u{0107}", "Jos\u0107"},
    {"Unshown", "CN", "JOS\u010D", "JOS\\u{010D}", "JOS\u010D"},
    {"Unshown", "CN", "Jos\u0161", "Jos\x9A", "Jos\u0161"},
    {"Unshown", "OU", "Jos\u0111", "Jos\\u{0111}", "Jos\u0111"},
    // Twins in either canonical form: 1252 cannot show the combining mark, 65001 draws both alike.
    {"Composed", "CN", "Jos\u00E9", "Jos\xE9", "Jos\u00E9"},
    {"Composed", "OU", "Jose\u0301", "Jose?", "Jose\\u{0301}"},
};

std::string DnOf(const Sibling& s) {
    std::string type = s.type[0] == 'C' ? "cn" : "ou";
    return type + "=" + s.value + ",ou=" + s.container + ",ou=Lookalikes,dc=shapes," +
           Setting("VES_SLAPD_BASE");
}

std::string Fold(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

class Lookalikes : public ContextTest<::testing::TestWithParam<const char*>> {
  protected:
    std::string Dn(const std::string& name, NWDSCCODE want = 0) {
        VesdirObjectIdentity id{};
        EXPECT_EQ(want, VesdirGetObjectIdentity(ctx_, name.c_str(), &id)) << name;
        return id.dn;
    }
    std::string Read(const std::string& name, NWDSCCODE want = 0) {
        char full[NW_MAX_DN_CHARS + 1] = "";
        Object_Info_T info{};
        EXPECT_EQ(want, NWDSReadObjectInfo(ctx_, name.c_str(), full, &info)) << name;
        return full;
    }
    std::vector<std::string> FindNames(const char* text) {
        std::vector<std::string> out;
        int32_t more = -1;
        auto add = [](const char* name, const char*, void* data) -> int32_t {
            static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        };
        EXPECT_EQ(
            0, VesdirFindObjects(ctx_, "Lookalikes.shapes", text, nullptr, 0, 0, add, &out, &more))
            << text;
        std::sort(out.begin(), out.end());
        return out;
    }
    ClientEnv env_{BackendVars(GetParam())};
};

// Listed typeless and typed, in either code page: each sibling under the name of the table, no
// two alike (case ignored), each leading back to its own entry through a read, the identity and
// the full name those give; a find hands out the same names.
TEST_P(Lookalikes, EverySiblingIsListedUnderANameOfItsOwnThatLeadsBackToIt) {
    for (int page : {1252, 65001}) {
        ASSERT_EQ(0, NWInitUnicodeTables(1, page));
        for (bool typed : {false, true}) {
            SetFlags(ctx_, !typed);
            for (const char* container : {"Hidden", "Tagged", "Unshown", "Composed"}) {
                std::string where = std::string(container) + ".Lookalikes.shapes";
                std::string at = (typed ? "OU=" : "") + std::string(container) +
                                 (typed ? ".OU=Lookalikes.DC=shapes" : ".Lookalikes.shapes");
                ASSERT_EQ(0, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, where.c_str()));
                std::map<std::string, std::string> want; // name -> dn
                for (const Sibling& s : kSiblings) {
                    if (where.rfind(s.container, 0) != 0) continue;
                    std::string name = page == 1252 ? s.in1252 : s.in65001;
                    if (typed) name = s.type + ("=" + name);
                    want[name] = DnOf(s);
                }
                Listing l = ReadAll(ctx_, "");
                ASSERT_EQ(0, l.rc) << where;
                std::vector<std::string> names = Names(l), wantNames;
                for (const auto& [name, dn] : want)
                    wantNames.push_back(name);
                std::string label = where + " in " + std::to_string(page) +
                                    (typed ? " typed" : " typeless") + " pages of " + GetParam();
                EXPECT_EQ(wantNames, names) << label;
                std::set<std::string> folded;
                for (const std::string& n : names)
                    EXPECT_TRUE(folded.insert(Fold(n)).second) << n << " twice in " << label;
                for (const std::string& n : names) {
                    EXPECT_EQ(want[n], Dn(n)) << n << " in " << label;
                    EXPECT_EQ(n + "." + at, Read(n)) << label;
                    EXPECT_EQ(want[n], Dn("." + n + "." + at)) << label;
                }
            }
        }
        SetFlags(ctx_, true);
        ASSERT_EQ(0, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, "[Root]"));
        for (const char* text : {"bob", "report", "jos"}) {
            std::vector<std::string> found = FindNames(text);
            std::set<std::string> dns, folded;
            for (const std::string& n : found) {
                EXPECT_TRUE(folded.insert(Fold(n)).second) << n << " found twice";
                EXPECT_TRUE(dns.insert(Dn(n)).second) << n << " leads to another's entry";
            }
            size_t want = 0;
            for (const Sibling& s : kSiblings)
                want += Fold(s.value).find(text) != std::string::npos;
            EXPECT_EQ(want, dns.size()) << text << " in " << page;
        }
    }
}

// The name every lookalike shows names none of them; an exact name is always its entry's, and
// a coded one works as any other: in the name context, typed, in a directory that has listed
// nothing yet.
TEST_P(Lookalikes, AShownNameTwoSiblingsShareNamesNeitherOfThem) {
    const std::string unshown = ".Unshown.Lookalikes.shapes";
    for (bool fresh : {false, true}) {
        if (fresh) {
            Vesc_DropCachedDirectories();
            ASSERT_EQ(0, NWDSFreeContext(ctx_));
            ctx_ = NWDSCreateContext();
            ASSERT_GT(ctx_, 0);
            SetFlags(ctx_, true);
        } else {
            ASSERT_EQ(0, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, unshown.c_str() + 1));
            ASSERT_EQ(0, ReadAll(ctx_, "").rc);
            ASSERT_EQ(0, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, "Hidden.Lookalikes.shapes"));
            ASSERT_EQ(0, ReadAll(ctx_, "").rc);
        }
        std::string label = fresh ? "before any listing" : "after the listings";
        const std::string hidden = ".Hidden.Lookalikes.shapes";
        // Full names, whatever the name context.
        Dn(".Jos?" + unshown, ERR_NO_SUCH_ENTRY);
        Dn(".CN=Jos?" + unshown, ERR_NO_SUCH_ENTRY);
        Read(".Jos?" + unshown, ERR_NO_SUCH_ENTRY);
        EXPECT_EQ(DnOf(kSiblings[1]), Dn(".Bob?" + hidden)) << label;
        EXPECT_EQ(DnOf(kSiblings[1]), Dn(".CN=Bob?.OU=Hidden.OU=Lookalikes.DC=shapes")) << label;
        EXPECT_EQ(DnOf(kSiblings[2]), Dn(".Report?fdp\\.exe" + hidden)) << label;
        EXPECT_EQ(DnOf(kSiblings[0]), Dn(".Bob\\u{200b}" + hidden)) << label;
        EXPECT_EQ(DnOf(kSiblings[7]), Dn(".jos\\u{10d}" + unshown)) << label; // case, short hex
        EXPECT_EQ(DnOf(kSiblings[6]), Dn(".CN=Jos\\u{0107}" + unshown)) << label;
        EXPECT_EQ(DnOf(kSiblings[8]), Dn(".Jos\\u{161}" + unshown)) << label; // 1252 has it
        Dn(".OU=Jos\\u{0107}" + unshown, ERR_NO_SUCH_ENTRY);
        Dn(".Jos\\u{0108}" + unshown, ERR_NO_SUCH_ENTRY);
        // Handed out as it shows while it is the only one known to show so, coded once the
        // others come.
        ASSERT_EQ(0, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, unshown.c_str() + 1));
        ASSERT_EQ(0, ReadAll(ctx_, "").rc);
        VesdirObjectIdentity id{};
        ASSERT_EQ(0, VesdirGetObjectIdentity(ctx_, (".jos\\u{10d}" + unshown).c_str(), &id));
        EXPECT_STREQ(("JOS\\u{010D}" + unshown).c_str(), id.name) << label;
        // A coded container as the name context, typeless and typed.
        ASSERT_EQ(0, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, ("Jos\\u{0111}" + unshown).c_str()));
        EXPECT_EQ((std::vector<std::string>{"Inside"}), Names(ReadAll(ctx_, ""))) << label;
        EXPECT_EQ("Jos\\u{0111}" + unshown, GetNameContext(ctx_));
        EXPECT_EQ("Inside.Jos\\u{0111}" + unshown, Read("Inside")) << label;
        SetFlags(ctx_, false);
        EXPECT_EQ("OU=Jos\\u{0111}.OU=Unshown.OU=Lookalikes.DC=shapes", GetNameContext(ctx_));
        SetFlags(ctx_, true);
    }
}

// Pages of one entry bring each lookalike before or after the one it is confused with.
INSTANTIATE_TEST_SUITE_P(Pages, Lookalikes, ::testing::Values("", "1"),
                         [](const auto& info) { return *info.param ? "OfOne" : "AsConfigured"; });

} // namespace
