// Finding objects by part of their name and what a handed-out name stands for, the same cases
// on either backend (the LDIF file the test server is loaded from, or the server itself).
#include "client_support.h"
#include "include/vesdir32.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

using namespace vestest;

namespace {

const char kAliceUuid[] = "6a0c6e2a-4d3b-4c1e-9f7a-0d1e2f3a4b5c"; // written in shapes.ldif

std::map<std::string, std::string> BackendVars() {
    std::map<std::string, std::string> v{{"VESDIR_BASE", Setting("VES_SLAPD_BASE")}};
    if (VES_TEST_LDAP)
        v["VESDIR_URI"] = Setting("VES_SLAPD_URI");
    else
        v["VESDIR_LDIF"] = Setting("VES_SLAPD_DATA");
    return v;
}

struct Found {
    NWDSCCODE rc = 0;
    std::vector<std::string> names; // sorted
    std::vector<std::string> classes;
    int32_t more = -1;
};

class Find : public ContextTest<> {
  protected:
    Found Run(const char* base, const char* text, std::vector<const char*> classes = {},
              uint32_t limit = 0, uint32_t flags = 0) {
        Found f;
        classes.push_back(nullptr);
        auto add = [](const char* name, const char* cls, void* data) -> int32_t {
            auto* out = static_cast<Found*>(data);
            out->names.push_back(name);
            out->classes.push_back(cls);
            return 0;
        };
        f.rc = VesdirFindObjects(ctx_, base, text, classes.size() > 1 ? classes.data() : nullptr,
                                 flags, limit, add, &f, &f.more);
        std::sort(f.names.begin(), f.names.end());
        return f;
    }
    void At(const char* container) {
        ASSERT_EQ(0, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, container));
    }
    VesdirObjectIdentity Identity(const std::string& name, NWDSCCODE want = 0) {
        VesdirObjectIdentity id;
        EXPECT_EQ(want, VesdirGetObjectIdentity(ctx_, name.c_str(), &id)) << name;
        return id;
    }
    ClientEnv env_{BackendVars()};
};

using Names = std::vector<std::string>;

TEST_F(Find, FindsByPartOfANameIgnoringCaseWithinTheBaseAndClasses) {
    struct Case {
        const char* base;
        const char* text;
        std::vector<const char*> classes;
        Names want;
    } cases[] = {
        {"[Root]", "ALICE t", {}, {"Alice Test.Users.shapes"}},
        {"[Root]", "user29999", {"User"}, {"user29999.Big"}},
        // The naming value under any type: cn=, ou= and l= siblings.
        // Siblings of one value: the first by rank takes it, the others keep their types.
        {"[Root]", "twins", {}, {"L=Twins.shapes", "OU=Twins.shapes", "Twins.shapes"}},
        {"[Root]", "twins", {"Locality"}, {"L=Twins.shapes"}},
        // A dc= value, which a server's "name" does not reach.
        {"[Root]", "shapes", {}, {"shapes"}},
        {"shapes", "EU", {}, {"eu.shapes"}},
        // A computer is a directory user but not a User.
        {"shapes", "ws0", {"User"}, {}},
        {"shapes", "ws0", {"Computer", "Group"}, {"WS01.Users.shapes"}},
        // A class the map does not make is matched against the directory classes.
        {"shapes", "ws0", {"computer"}, {"WS01.Users.shapes"}},
        // Names besides the naming value: displayName, the uid of a two-valued name.
        {"[Root]", "quux", {}, {"Bob.Sales.Users.shapes"}},
        {"[Root]", "JSMITH", {}, {"John Smith.Users.shapes"}},
        // Only below the base.
        {"Users.shapes", "bob", {}, {"Bob.Sales.Users.shapes"}},
        {"Sales.Acme", "bob", {"User"}, {"bob.Sales.Acme"}},
        // A title is not a name (though a server's "name" covers it).
        {"[Root]", "Analyst", {}, {}},
        {"[Root]", "consultant", {}, {}},
    };
    for (const Case& c : cases) {
        Found f = Run(c.base, c.text, c.classes);
        EXPECT_EQ(0, f.rc) << c.text;
        EXPECT_EQ(c.want, f.names) << c.base << " / " << c.text;
        EXPECT_EQ(0, f.more) << c.text;
    }
}

// A find below a container hands out what is below it, never the container itself, whose
// name holds the text as well (a subtree search finds its base too).
TEST_F(Find, BelowAContainerNeverHandsOutTheContainer) {
    struct Case {
        bool typed;
        const char* base;
        const char* text;
        Names want;
    } cases[] = {
        {false, "Users.shapes", "users", {}},
        {false, "Users.shapes", "USERS", {}},
        {false, "Users.shapes", "sales", {"Sales.Users.shapes"}},
        {false, "Sales.Users.shapes", "sales", {}},
        {false, "Sales.Users.shapes", "s", {}},
        {false, "Sales.Users.shapes", "b", {"Bob.Sales.Users.shapes"}},
        {false, "shapes", "shapes", {}},
        {false, "Sales.Acme", "sales director", {"Sales Director.Sales.Acme"}},
        {false, "Sales.Acme", "sales.acme", {}},
        {false, "East.Sales.Acme", "east", {"East Sales.East.Sales.Acme"}},
        {true, "CN=Users.DC=shapes", "users", {}},
        {true, "OU=Sales.CN=Users.DC=shapes", "sales", {}},
    };
    for (const Case& c : cases) {
        SetFlags(ctx_, !c.typed);
        Found f = Run(c.base, c.text);
        EXPECT_EQ(0, f.rc) << c.base << " / " << c.text;
        EXPECT_EQ(c.want, f.names) << c.base << " / " << c.text;
        // The same with the class of the container among those asked for.
        Found classed = Run(c.base, c.text, {"Organizational Unit", "Organization", "User"});
        EXPECT_EQ(0, std::count(classed.names.begin(), classed.names.end(), c.base))
            << c.base << " / " << c.text << " by class";
    }
}

TEST_F(Find, TakesFilterSyntaxInTheTextLiterally) {
    const Names odd{"Odd *(x)\\\\.eu.shapes"};
    struct Case {
        const char* text;
        Names want;
    } cases[] = {
        {"*", odd},      {"*(X)\\", odd}, {"\\", odd}, {")(objectClass=*", {}},
        {"*)(cn=*", {}}, {"\\2a", {}},
    };
    for (const Case& c : cases) {
        Found f = Run("[Root]", c.text);
        EXPECT_EQ(0, f.rc) << c.text;
        EXPECT_EQ(c.want, f.names) << c.text;
    }
    // The name handed out leads back to the entry.
    EXPECT_STREQ("cn=Odd *(x)\\\\,dc=eu,dc=shapes,dc=vesdir,dc=test", Identity(odd[0]).dn);
}

TEST_F(Find, KeepsTheCapAndSaysWhenItIsHit) {
    struct Case {
        const char* text;
        uint32_t limit;
        size_t count;
        int32_t more;
    } cases[] = {
        {"user", 0, 500, 1}, // 30,000 match
        {"user0000", 9, 9, 0},
        {"user0000", 8, 8, 1},
    };
    for (const Case& c : cases) {
        Found f = Run("Big", c.text, {"User"}, c.limit);
        EXPECT_EQ(0, f.rc);
        EXPECT_EQ(c.count, f.names.size()) << c.text << " " << c.limit;
        EXPECT_EQ(c.more, f.more) << c.text << " " << c.limit;
        EXPECT_EQ(f.names.size(), std::set<std::string>(f.names.begin(), f.names.end()).size());
    }
}

TEST_F(Find, HandsOutTypedNamesAndRefusesWhatItCannotSearch) {
    SetFlags(ctx_, false);
    Found f = Run("[Root]", "alice t");
    EXPECT_EQ((Names{"CN=Alice Test.CN=Users.DC=shapes"}), f.names);
    EXPECT_EQ((Names{"User"}), f.classes);
    EXPECT_EQ(ERR_INVALID_REQUEST, Run("[Root]", "").rc);
    EXPECT_EQ(ERR_NO_SUCH_ENTRY, Run("Nowhere.Acme", "bob").rc);
    int32_t more = 7;
    EXPECT_EQ(ERR_BAD_CONTEXT,
              VesdirFindObjects(
                  ctx_ + 1000, "[Root]", "x", nullptr, 0, 0,
                  [](const char*, const char*, void*) { return 0; }, nullptr, &more));
}

TEST_F(Find, MapsEveryHandedOutNameToItsEntry) {
    Found f = Run("[Root]", "alice t", {}, 0, VESDIR_FIND_IDENTITY);
    ASSERT_EQ((Names{"Alice Test.Users.shapes"}), f.names);
    VesdirObjectIdentity a = Identity(f.names[0]);
    EXPECT_STREQ("Alice Test.Users.shapes", a.name);
    EXPECT_STREQ("CN=Alice Test.CN=Users.DC=shapes", a.typedName);
    EXPECT_STREQ("cn=Alice Test,cn=Users,dc=shapes,dc=vesdir,dc=test", a.dn);
    EXPECT_STREQ(kAliceUuid, a.id); // the file's, and the server kept it
    EXPECT_STREQ("User", a.baseClass);

    // A name from a listing, typed or not; an entry without an identifier in the file has
    // none, while the server gives every entry one of its own.
    At("Sales.Acme");
    ASSERT_EQ(0, ReadAll(ctx_, "").rc);
    VesdirObjectIdentity bob = Identity("bob");
    EXPECT_STREQ("bob.Sales.Acme", bob.name);
    EXPECT_STREQ("cn=bob,ou=Sales,o=Acme,dc=vesdir,dc=test", bob.dn);
    EXPECT_EQ(VES_TEST_LDAP ? 36u : 0u, strlen(bob.id)) << bob.id;
    SetFlags(ctx_, false);
    VesdirObjectIdentity typed = Identity("CN=bob");
    EXPECT_STREQ(bob.dn, typed.dn);
    EXPECT_STREQ(bob.id, typed.id);
    EXPECT_STREQ("CN=bob.OU=Sales.O=Acme", typed.typedName);

    Identity("CN=nobody", ERR_NO_SUCH_ENTRY);
    EXPECT_EQ(ERR_INVALID_REQUEST, VesdirGetObjectIdentity(ctx_, "bob", nullptr));
}

#if !VES_TEST_LDAP
// A find ignores the case of every script whose letters have one: Romanian's comma letters,
// Vietnamese, Armenian, Georgian, Cherokee, Deseret, in 65001 and in 1252 (where the text is
// what the code page has).
TEST(FindInAnyCase, MatchesLettersOfEveryCasedScript) {
    std::string ldif = Setting("VES_BINARY_DIR") + "/tests/client/cased_scripts.ldif";
    const char* const people[] = {
        "\xC8\x98tefan \xC8\x9Aurcanu",                     // Ștefan Țurcanu
        "Nguy\xE1\xBB\x84N V\xC4\x82N",                     // NguyỄN VĂN
        "\xD5\x80\xD5\xA1\xD5\xB5\xD5\xAF",                 // Հայկ
        "\xE1\xB2\x9C\xE1\xB2\x98\xE1\xB2\x9D\xE1\xB2\x9D", // ᲜᲘᲝᲝ
        "\xE1\x8F\xA3\xE1\x8E\xB3\xE1\x8E\xA9",             // ᏣᎳᎩ
        "\xF0\x90\x90\x80\xF0\x90\x90\x81",                 // 𐐀𐐁
        ("\xC5\xA0"
         "ef \xC5\x92uvre")}; // Šef Œuvre (the split ends the hex escape)
    {
        std::ofstream out(ldif);
        out << "dn: o=World\nobjectClass: organization\n\n";
        for (const char* p : people)
            out << "dn: cn=" << p << ",o=World\nobjectClass: inetOrgPerson\nsn: x\n\n";
    }
    struct Case {
        int codePage;
        const char* text;
        const char* found; // the person, UTF-8
    };
    const Case cases[] = {
        {65001, "\xC8\x99tefan", people[0]},                        // ștefan
        {65001, "\xC8\x9Burcanu", people[0]},                       // țurcanu
        {65001, "nguy\xE1\xBB\x85n v\xC4\x83n", people[1]},         // nguyễn văn
        {65001, "\xD5\xB0\xD5\xA1\xD5\xB5", people[2]},             // հայ
        {65001, "\xE1\x83\x9C\xE1\x83\x98\xE1\x83\x9D", people[3]}, // ნიო
        {65001, "\xEA\xAE\xB3\xEA\xAE\x83", people[4]},             // ꮳꮃ
        {65001, "\xF0\x90\x90\xA8\xF0\x90\x90\xA9", people[5]},     // 𐐨𐐩
        {65001,
         "\xC5\xA1"
         "ef \xC5\x93uvre",
         people[6]}, // šef œuvre
        {1252,
         "\x9A"
         "ef \x9C"
         "uvre",
         people[6]}, // the same in 1252
        {1252,
         "\x8A"
         "EF",
         people[6]},
    };
    ClientEnv env({{"VESDIR_LDIF", ldif}, {"VESDIR_CONTEXT", "[Root]"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(0, NWInitUnicodeTables(1, c.codePage));
        NWDSContextHandle ctx = NWDSCreateContext();
        ASSERT_GT(ctx, 0);
        SetFlags(ctx, true);
        auto add = [](const char* name, const char*, void* data) -> int32_t {
            static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        };
        std::vector<std::string> names;
        ASSERT_EQ(0, VesdirFindObjects(ctx, "[Root]", c.text, nullptr, 0, 0, add, &names, nullptr));
        ASSERT_EQ(1u, names.size());
        VesdirObjectIdentity id;
        ASSERT_EQ(0, VesdirGetObjectIdentity(ctx, names[0].c_str(), &id));
        EXPECT_EQ(std::string("cn=") + c.found + ",o=World", id.dn);
        NWDSFreeContext(ctx);
    }
    NWInitUnicodeTables(1, 1252);
    std::remove(ldif.c_str());
}
#endif

#if VES_TEST_LDAP
// Identifiers come with the results when asked for, and cost a request each when not (beside
// what resolving a typeless name costs either way).
TEST_F(Find, BringsIdentifiersOnlyWhenAsked) {
    long spent[2] = {};
    for (uint32_t flags : {0u, unsigned(VESDIR_FIND_IDENTITY)}) {
        Vesc_DropCachedDirectories();
        NWDSFreeContext(ctx_);
        ctx_ = NWDSCreateContext();
        SetFlags(ctx_, true);
        Found f = Run("Big", "user0000", {"User"}, 0, flags);
        ASSERT_EQ(9u, f.names.size());
        long before = Vesc_LdapRequestCount();
        for (const std::string& n : f.names)
            EXPECT_EQ(36u, strlen(Identity(n).id)) << n;
        spent[flags] = Vesc_LdapRequestCount() - before;
    }
    EXPECT_EQ(9, spent[0] - spent[1]);
}
#endif

} // namespace
