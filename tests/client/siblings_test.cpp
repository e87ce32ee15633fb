// Siblings whose names alone would lead to one another (tests/client/data/siblings.ldif), the
// same cases on either backend: every name a listing, a find or a read hands out leads back to
// its own entry, in the directory that handed it out and in one that has read nothing yet.
#include "client_support.h"
#include "include/vesdir32.h"

#include <algorithm>
#include <set>

using namespace vestest;

namespace {

std::map<std::string, std::string> BackendVars() {
    std::map<std::string, std::string> v{{"VESDIR_BASE", Setting("VES_SLAPD_BASE")}};
    if (VES_TEST_LDAP)
        v["VESDIR_URI"] = Setting("VES_SLAPD_URI");
    else
        v["VESDIR_LDIF"] = Setting("VES_SLAPD_DATA");
    return v;
}

std::string Dn(const std::string& rdns) {
    return rdns + ",ou=Siblings,dc=shapes," + Setting("VES_SLAPD_BASE");
}

bool HoldsControl(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A context of a directory that has read nothing yet, as a new process has.
class FreshContext {
  public:
    explicit FreshContext(const std::string& at = "[Root]") {
        Vesc_DropCachedDirectories();
        ctx_ = NWDSCreateContext();
        EXPECT_GT(ctx_, 0);
        SetFlags(ctx_, true);
        EXPECT_EQ(0, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, at.c_str())) << at;
    }
    ~FreshContext() { NWDSFreeContext(ctx_); }
    NWDSContextHandle get() const { return ctx_; }
    VesdirObjectIdentity Identity(const std::string& name) const {
        VesdirObjectIdentity id{};
        EXPECT_EQ(0, VesdirGetObjectIdentity(ctx_, name.c_str(), &id)) << name;
        return id;
    }

  private:
    NWDSContextHandle ctx_ = -1;
};

class Siblings : public ::testing::Test {
  protected:
    void TearDown() override { NWInitUnicodeTables(1, 1252); }
    ClientEnv env_{BackendVars()};
};

// Each container listed in a directory that has read nothing yet, with and without a class
// filter that leaves some siblings out: the names of the table and no others, each leading to
// its row's entry there and, with the full names the identity gives (typeless and typed), in
// another such directory.
TEST_F(Siblings, EveryListedNameLeadsToItsOwnEntry) {
    struct Row {
        const char* container;
        std::vector<std::string> classes;
        std::map<std::string, std::string> names; // listed name -> RDNs below ou=Siblings
    };
    const Row rows[] = {
        {"Siblings.shapes",
         {},
         {{"Helpdesk", "cn=Helpdesk"}, // a group ranks before a unit of its name
          {"OU=Helpdesk", "ou=Helpdesk"},
          {"Branch", "ou=Branch"}, // a unit ranks before a locality
          {"L=Branch", "l=Branch"},
          {"Many", "ou=Many"},
          {"Filtered", "ou=Filtered"},
          {"Odd", "ou=Odd"}}},
        // The group is left out, and still takes the unit's value alone.
        {"Siblings.shapes",
         {"Organizational Unit"},
         {{"OU=Helpdesk", "ou=Helpdesk"},
          {"Branch", "ou=Branch"},
          {"Many", "ou=Many"},
          {"Filtered", "ou=Filtered"},
          {"Odd", "ou=Odd"}}},
        {"Many.Siblings.shapes",
         {},
         {{"Bob", "cn=Bob,ou=Many"},
          {"CN=Bob+UID=b1", "cn=Bob+uid=b1,ou=Many"},
          {"CN=Bob+UID=b2", "cn=Bob+uid=b2,ou=Many"},
          {"Carol", "cn=Carol+uid=c1,ou=Many"}}},
        {"Many.Siblings.shapes",
         {"User"},
         {{"Bob", "cn=Bob,ou=Many"},
          {"CN=Bob+UID=b1", "cn=Bob+uid=b1,ou=Many"},
          {"CN=Bob+UID=b2", "cn=Bob+uid=b2,ou=Many"},
          {"Carol", "cn=Carol+uid=c1,ou=Many"}}},
        // The group that shows as the user does is left out: the user's name is coded all the
        // same, so that the group cannot take it.
        {"Filtered.Siblings.shapes", {"User"}, {{"Bob\\u{200B}", "cn=Bob\u200B,ou=Filtered"}}},
        {"Filtered.Siblings.shapes",
         {},
         {{"Bob\\u{200B}", "cn=Bob\u200B,ou=Filtered"}, {"Bob?", "cn=Bob?,ou=Filtered"}}},
        {"Odd.Siblings.shapes",
         {},
         {{"\\ Lead", "cn=\\ Lead,ou=Odd"},
          {"Trail\\ ", "cn=Trail\\ ,ou=Odd"},
          {"evil\\u{000A}Admin", "cn=evil\\0AAdmin,ou=Odd"},
          {"tab\\u{0009}stop", "cn=tab\\09stop,ou=Odd"}}},
        {"OU=Helpdesk.Siblings.shapes", {}, {{"Tech", "cn=Tech,ou=Helpdesk"}}},
        {"L=Branch.Siblings.shapes", {}, {{"Clerk", "cn=Clerk,l=Branch"}}},
    };
    for (const Row& row : rows) {
        std::string label = std::string(row.container) + (row.classes.empty() ? "" : " filtered");
        FreshContext lister(row.container);
        pBuf_T filter = row.classes.empty() ? nullptr : ClassFilter(lister.get(), row.classes);
        Listing l = ReadAll(lister.get(), "", filter);
        if (filter) NWDSFreeBuf(filter);
        ASSERT_EQ(0, l.rc) << label;
        std::vector<std::string> want;
        for (const auto& [name, rdns] : row.names)
            want.push_back(name);
        EXPECT_EQ(want, Names(l)) << label;
        std::vector<VesdirObjectIdentity> ids;
        for (const auto& [name, rdns] : row.names) {
            ids.push_back(lister.Identity(name));
            EXPECT_EQ(Dn(rdns), ids.back().dn) << name << " in " << label;
            EXPECT_EQ(name + "." + row.container, ids.back().name) << label;
            EXPECT_FALSE(HoldsControl(ids.back().typedName) || HoldsControl(ids.back().dn));
        }
        FreshContext reader;
        size_t k = 0;
        for (const auto& [name, rdns] : row.names) {
            EXPECT_EQ(Dn(rdns), reader.Identity(ids[k].name).dn) << ids[k].name;
            EXPECT_EQ(Dn(rdns), reader.Identity(ids[k].typedName).dn) << ids[k].typedName;
            ++k;
        }
    }
}

// A find hands out each object under a name of its own, which a directory that has read
// nothing yet leads to that object.
TEST_F(Siblings, EveryFoundNameLeadsToItsOwnEntry) {
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"helpdesk", {"cn=Helpdesk", "ou=Helpdesk"}},
        {"branch", {"ou=Branch", "l=Branch"}},
        {"bob",
         {"cn=Bob,ou=Many", "cn=Bob+uid=b1,ou=Many", "cn=Bob+uid=b2,ou=Many",
          "cn=Bob\u200B,ou=Filtered", "cn=Bob?,ou=Filtered"}},
        {"carol", {"cn=Carol+uid=c1,ou=Many"}},
        {"tech", {"cn=Tech,ou=Helpdesk"}},
        {"clerk", {"cn=Clerk,l=Branch"}},
        {"lead", {"cn=\\ Lead,ou=Odd"}},
        {"trail", {"cn=Trail\\ ,ou=Odd"}},
        {"admin", {"cn=evil\\0AAdmin,ou=Odd"}},
        {"stop", {"cn=tab\\09stop,ou=Odd"}},
    };
    for (int page : {1252, 65001}) {
        ASSERT_EQ(0, NWInitUnicodeTables(1, page));
        for (const auto& [text, rdns] : cases) {
            std::vector<std::string> names;
            {
                FreshContext finder;
                auto add = [](const char* name, const char*, void* data) -> int32_t {
                    static_cast<std::vector<std::string>*>(data)->push_back(name);
                    return 0;
                };
                int32_t more = -1;
                ASSERT_EQ(0, VesdirFindObjects(finder.get(), "Siblings.shapes", text, nullptr, 0, 0,
                                               add, &names, &more));
            }
            std::set<std::string> want, dns;
            for (const std::string& r : rdns)
                want.insert(Dn(r));
            FreshContext reader;
            for (const std::string& n : names) {
                EXPECT_FALSE(HoldsControl(n)) << n;
                EXPECT_TRUE(dns.insert(reader.Identity("." + n).dn).second)
                    << n << " leads to another's entry (" << text << " in " << page << ")";
            }
            EXPECT_EQ(want, dns) << text << " in " << page;
        }
    }
}

// Names carry the directory's spelling, whatever case the caller wrote them in, and keep the
// types their values cannot do without.
TEST_F(Siblings, NamesHandedBackCarryTheDirectorysSpelling) {
    FreshContext c("siblings.SHAPES");
    NWDSContextHandle ctx = c.get();
    EXPECT_EQ("Siblings.shapes", GetNameContext(ctx));
    char out[NW_MAX_DN_CHARS + 1] = "";
    Object_Info_T info{};
    ASSERT_EQ(0, NWDSReadObjectInfo(ctx, "TECH.ou=HELPDESK", out, &info));
    EXPECT_STREQ("Tech.OU=Helpdesk.Siblings.shapes", out);
    ASSERT_EQ(0, NWDSRemoveAllTypes(ctx, "cn=tech.ou=helpdesk", out));
    EXPECT_STREQ("Tech.OU=Helpdesk", out);
    ASSERT_EQ(0, NWDSRemoveAllTypes(ctx, ".cn=BOB+uid=B1.many.siblings.shapes", out));
    EXPECT_STREQ(".CN=Bob+UID=b1.Many.Siblings.shapes", out);
    ASSERT_EQ(0, NWDSCanonicalizeName(ctx, "tech.ou=helpdesk", out));
    EXPECT_STREQ("CN=Tech.OU=Helpdesk.OU=Siblings.DC=shapes", out);
    ASSERT_EQ(0, NWDSSetContext(ctx, DCK_NAME_CONTEXT, "ou=HELPDESK.siblings.Shapes"));
    EXPECT_EQ("OU=Helpdesk.Siblings.shapes", GetNameContext(ctx));
    // The browser hands its context's full name without the leading dot, to show its path.
    ASSERT_EQ(0, NWDSRemoveAllTypes(ctx, "OU=Helpdesk.OU=Siblings.DC=shapes", out));
    EXPECT_STREQ("OU=Helpdesk.Siblings.shapes", out);
    SetFlags(ctx, false);
    EXPECT_EQ("OU=Helpdesk.OU=Siblings.DC=shapes", GetNameContext(ctx));
}

} // namespace

namespace {

// A name as the code page shows it ("Bob?" for Bob and a language tag, the one sibling that
// shows so) is no value a server can be asked for; a directory that has read nothing yet finds
// it all the same.
TEST_F(Siblings, AShownNameLeadsToItsEntryInADirectoryThatHasReadNothing) {
    const std::string tagged = "Tagged.Lookalikes.shapes";
    std::string name;
    {
        FreshContext lister(tagged);
        Listing l = ReadAll(lister.get(), "");
        ASSERT_EQ(0, l.rc);
        ASSERT_EQ((std::vector<std::string>{"Bob", "Bob?"}), Names(l));
        name = lister.Identity("Bob?").name;
    }
    EXPECT_EQ("Bob?." + tagged, name);
    FreshContext reader;
    EXPECT_EQ("cn=Bob\U000E0001,ou=Tagged,ou=Lookalikes,dc=shapes," + Setting("VES_SLAPD_BASE"),
              reader.Identity("." + name).dn);
}

} // namespace
