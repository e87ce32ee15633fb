// The directory model through the entry points, the same cases on either backend (the LDIF
// file the test server is loaded from, or the server itself).
#include "client_support.h"

#include <algorithm>
#include <set>

using namespace vestest;

#ifndef VES_TEST_LDAP
// Unless the build says otherwise the cases run on the LDIF file; a nonzero value runs the same
// cases against the server.
#define VES_TEST_LDAP 0
#endif

namespace {

// Only the source of the data differs between the backends. Base, name context and tree stay the
// same, and tests that never call At rely on starting in Sales.Acme.
std::map<std::string, std::string> BackendVars() {
    std::map<std::string, std::string> v{{"VESDIR_BASE", Setting("VES_SLAPD_BASE")},
                                         {"VESDIR_CONTEXT", "Sales.Acme"},
                                         {"VESDIR_TREE", "TESTTREE"}};
    if (VES_TEST_LDAP)
        v["VESDIR_URI"] = Setting("VES_SLAPD_URI");
    else
        v["VESDIR_LDIF"] = Setting("VES_SLAPD_DATA");
    return v;
}

class Directory : public ContextTest<> {
  protected:
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after it
    // would go on in whatever name context was set before.
    void At(const char* container) {
        ASSERT_EQ(0, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, container));
    }
    // Gives the full name the directory answers with, along with flags and class. The name and the
    // info start out empty, and the code is passed on only to callers that ask for it; the others
    // notice a failure by the name or class not matching.
    Object Read(const char* name, NWDSCCODE* rc = nullptr) {
        char full[NW_MAX_DN_CHARS + 1] = "";
        Object_Info_T info{};
        NWDSCCODE r = NWDSReadObjectInfo(ctx_, name, full, &info);
        if (rc) *rc = r;
        return {full, info.objectFlags, info.baseClass};
    }
    // Being a member of the derived class, this is built after the constructor of ContextTest but
    // before SetUp, and it goes away only after TearDown.
    ClientEnv env_{BackendVars()};
};

TEST_F(Directory, ListsTheTopAndItsClassesInBothNameForms) {
    At("[Root]");
    EXPECT_EQ("[Root]", GetNameContext(ctx_));
    Listing l = ReadAll(ctx_, "");
    ASSERT_EQ(0, l.rc);
    // The expected names are in byte order, where capitals come before small letters, so shapes
    // follows Umbrella.
    EXPECT_EQ((std::vector<std::string>{"Accounts", "Acme", "Big", "DE", "FR", "US", "Umbrella",
                                        "shapes"}),
              Names(l));
    for (const auto& o : l.objects) {
        EXPECT_EQ(DS_CONTAINER_ENTRY, o.flags & DS_CONTAINER_ENTRY) << o.name;
        // Two letters mean a country. Acme is the one name with an A that is not Accounts, and it
        // is an organization like Umbrella and shapes. Accounts and Big are left over as units.
        std::string want = o.name.size() == 2                           ? "Country"
                           : o.name[0] == 'A' && o.name != "Accounts"   ? "Organization"
                           : o.name == "Umbrella" || o.name == "shapes" ? "Organization"
                                                                        : "Organizational Unit";
        EXPECT_EQ(want, o.baseClass) << o.name;
    }
    // With the flag off, names carry their types. This shows that shapes, an Organization by
    // class, is named by DC and not by O.
    SetFlags(ctx_, false);
    EXPECT_EQ((std::vector<std::string>{"C=DE", "C=FR", "C=US", "DC=shapes", "O=Acme", "O=Umbrella",
                                        "OU=Accounts", "OU=Big"}),
              Names(ReadAll(ctx_, "")));
}

TEST_F(Directory, ListsAnOrganizationAndAUnitWithTheirClasses) {
    struct Case {
        const char* container;
        const char* name;
        const char* baseClass;
        bool container_;
    };
    // Names are compared in the client's code page, where the single byte FC is ü. The escape ends
    // at the r, which is no hex digit; a letter from a to f there would be taken into it.
    const Case cases[] = {
        {"Acme", "Sales", "Organizational Unit", true},
        {"Acme", "Admin", "Organizational Role", false},
        {"Acme", "Everyone", "Group", false},
        {"Acme", "Z\xFCrich", "Organizational Unit", true},
        {"Sales.Acme", "Alice", "User", false},
        {"Sales.Acme", "bob", "User", false},
        {"Sales.Acme", "East", "Organizational Unit", true},
        {"Sales.Acme", "Sales Team", "Group", false},
        {"Sales.Acme", "Sales Director", "Organizational Role", false},
        {"Sales.Acme", "SALES-PC01", "Computer", false},
        {"IT.Acme", "ACME-FS1", "NCP Server", false},
        {"IT.Acme", "ACME-FS1_SYS", "Volume", false},
        {"US", "Globex", "Organization", true},
        {"Globex.US", "Springfield", "Locality", true},
    };
    std::map<std::string, Listing> listings;
    for (const Case& c : cases) {
        // Each container is read once, and its listing serves every row that names it.
        if (!listings.count(c.container)) {
            At(c.container);
            listings[c.container] = ReadAll(ctx_, "");
            ASSERT_EQ(0, listings[c.container].rc) << c.container;
        }
        const Listing& l = listings[c.container];
        auto it = std::find_if(l.objects.begin(), l.objects.end(),
                               [&](const Object& o) { return o.name == c.name; });
        ASSERT_NE(it, l.objects.end()) << c.name << " in " << c.container;
        EXPECT_EQ(c.baseClass, it->baseClass) << c.name;
        EXPECT_EQ(c.container_, (it->flags & DS_CONTAINER_ENTRY) != 0) << c.name;
    }
    // Person, Organizational Person and User are told apart by their most specific class.
    std::set<std::string> classes;
    // This relies on the rows above having read Sales.Acme. Without them the map would make an
    // empty listing here, and the check below would fail for want of classes.
    for (const auto& o : listings["Sales.Acme"].objects)
        classes.insert(o.baseClass);
    EXPECT_TRUE(classes.count("Person") && classes.count("Organizational Person"));
}

TEST_F(Directory, HandsOutLeafNamesTypedOrTypeless) {
    At("Sales.Acme");
    // The flag governs both the listed names and the name context, so each form is checked on
    // both. The listing is read anew after each change, as its names are already text by then.
    SetFlags(ctx_, false);
    std::vector<std::string> typed = Names(ReadAll(ctx_, ""));
    EXPECT_TRUE(std::count(typed.begin(), typed.end(), "CN=Alice"));
    EXPECT_TRUE(std::count(typed.begin(), typed.end(), "OU=East"));
    EXPECT_EQ("OU=Sales.O=Acme", GetNameContext(ctx_));
    SetFlags(ctx_, true);
    std::vector<std::string> typeless = Names(ReadAll(ctx_, ""));
    ASSERT_EQ(typed.size(), typeless.size());
    EXPECT_TRUE(std::count(typeless.begin(), typeless.end(), "Alice"));
    EXPECT_EQ("Sales.Acme", GetNameContext(ctx_));
}

TEST_F(Directory, ResolvesNamesRelativeToTheNameContext) {
    struct Case {
        const char* context;
        const char* name;
        NWDSCCODE rc;
        const char* full;
        const char* baseClass;
    };
    // A leading dot starts at the top. Otherwise the name context is added, and each trailing dot
    // first takes one component off its near end: in Sales.Acme, "Admin." loses Sales and becomes
    // Admin.Acme, "US.." loses both and becomes US, and "Alice...." has more dots than there are
    // components. Types in the name are optional, and case does not matter, but a type that is
    // given must be the entry's own.
    const Case cases[] = {
        {"Sales.Acme", "Alice", 0, "Alice.Sales.Acme", "User"},
        {"Sales.Acme", "alice", 0, "Alice.Sales.Acme", "User"},
        {"Sales.Acme", "CN=Alice", 0, "Alice.Sales.Acme", "User"},
        {"Sales.Acme", "CN=Alice.OU=Sales.", 0, "Alice.Sales.Acme", "User"},
        {"Sales.Acme", ".Alice.Sales.Acme", 0, "Alice.Sales.Acme", "User"},
        {"Sales.Acme", ".CN=Alice.OU=Sales.O=Acme", 0, "Alice.Sales.Acme", "User"},
        {"Sales.Acme", "Key Accounts.East", 0, "Key Accounts.East.Sales.Acme",
         "Organizational Unit"},
        {"Sales.Acme", "Admin.", 0, "Admin.Acme", "Organizational Role"},
        {"Sales.Acme", "Platform.Engineering.", 0, "Platform.Engineering.Acme",
         "Organizational Unit"},
        {"Sales.Acme", "US..", 0, "US", "Country"},
        {"Sales.Acme", "", 0, "Sales.Acme", "Organizational Unit"},
        {"Sales.Acme", "[Root]", 0, "[Root]", "Tree Root"},
        {"[Root]", "Acme", 0, "Acme", "Organization"},
        {"Acme", "Sales", 0, "Sales.Acme", "Organizational Unit"},
        {"Acme", "O=Acme.", 0, "Acme", "Organization"},
        {"Springfield.Globex.US", "Plant", 0, "Plant.Springfield.Globex.US", ""},
        {"Marketing.Acme", "J\\. Random Hacker", 0, "J\\. Random Hacker.Marketing.Acme", "User"},
        {"Marketing.Acme", "CN=Smith, John", 0, "Smith, John.Marketing.Acme", "User"},
        {"Marketing.Acme", "smith, john", 0, "Smith, John.Marketing.Acme", "User"},
        {"Sales.Acme", "Nobody", ERR_NO_SUCH_ENTRY, "", ""},
        // Filter and DN syntax in a name is only ever the name itself.
        {"Sales.Acme", "*", ERR_NO_SUCH_ENTRY, "", ""},
        {"Sales.Acme", "CN=*", ERR_NO_SUCH_ENTRY, "", ""},
        {"Sales.Acme", "A*", ERR_NO_SUCH_ENTRY, "", ""},
        {"Sales.Acme", "Alice)(cn\\=*", ERR_NO_SUCH_ENTRY, "", ""},
        {"Sales.Acme", "CN=Alice\\,ou\\=Sales", ERR_NO_SUCH_ENTRY, "", ""},
        {"Sales.Acme", "CN=Alice\\\\", ERR_NO_SUCH_ENTRY, "", ""},
        {"Sales.Acme", "CN=Alice\\+sn\\=Smith", ERR_NO_SUCH_ENTRY, "", ""},
        {"Sales.Acme", "US.", ERR_NO_SUCH_ENTRY, "", ""},
        {"Sales.Acme", "CN=Sales.", ERR_NO_SUCH_ENTRY, "", ""},   // Sales is a unit
        {"Sales.Acme", "Alice....", ERR_ILLEGAL_DS_NAME, "", ""}, // above the top
        {"Nowhere", "Alice", ERR_NO_SUCH_ENTRY, "", ""},
    };
    for (const Case& c : cases) {
        // A name context need not exist to be set: Nowhere is accepted here, and only the read
        // under it fails.
        At(c.context);
        NWDSCCODE rc = 1;
        Object o = Read(c.name, &rc);
        EXPECT_EQ(c.rc, rc) << c.name << " in " << c.context;
        // For a refused name only the code is checked, so the empty name and class in those rows
        // are never compared.
        if (c.rc) continue;
        EXPECT_EQ(c.full, o.name) << c.name << " in " << c.context;
        // An empty class in a row that succeeds means the class is not checked, as for Plant.
        if (*c.baseClass) {
            EXPECT_EQ(c.baseClass, o.baseClass) << c.name;
        }
    }
    At("Sales.Acme");
    SetFlags(ctx_, false);
    EXPECT_EQ("CN=Alice.OU=Sales.O=Acme", Read("Alice").name);
    // Types the caller left out are filled in from the entries on the path, giving L, O and C
    // here.
    EXPECT_EQ("L=Springfield.O=Globex.C=US", Read(".Springfield.Globex.US").name);
}

// Canonicalising adds the name context and a type for each component, and needs no such entry to
// exist. What the directory knows gets its real type, like East with OU; an unknown leaf gets CN
// and an unknown container OU, so x.Nowhere becomes CN=x.OU=Nowhere followed by the context.
TEST_F(Directory, CanonicalisesWithTheDirectorysTypes) {
    struct Case {
        const char* context;
        const char* name;
        const char* canonical;
    };
    const Case cases[] = {
        {"Sales.Acme", "x", "CN=x.OU=Sales.O=Acme"},
        {"[Root]", "x", "CN=x"},
        {"Springfield.Globex.US", "x", "CN=x.L=Springfield.O=Globex.C=US"},
        {"Sales.Acme", "Alice", "CN=Alice.OU=Sales.O=Acme"},
        {"Sales.Acme", "East", "OU=East.OU=Sales.O=Acme"},
        {"Sales.Acme", "x.East", "CN=x.OU=East.OU=Sales.O=Acme"},
        {"Sales.Acme", "x.Nowhere", "CN=x.OU=Nowhere.OU=Sales.O=Acme"},
        {"Sales.Acme", "x.", "CN=x.O=Acme"},
        {"Sales.Acme", ".x.Globex.US", "CN=x.O=Globex.C=US"},
        {"Sales.Acme", "[Root]", "[Root]"},
        {"Nowhere.Acme", "x", "CN=x.OU=Nowhere.O=Acme"},
    };
    char out[NW_MAX_DN_CHARS + 1];
    for (const Case& c : cases) {
        At(c.context);
        // Fatal on failure, because out would still hold the text of the row before.
        ASSERT_EQ(0, NWDSCanonicalizeName(ctx_, c.name, out)) << c.name;
        EXPECT_STREQ(c.canonical, out) << c.name << " in " << c.context;
    }
}

TEST_F(Directory, RemovesTypesKeepingEscapesAndDots) {
    // Unlike canonicalising, this adds no name context and resolves no dots: the leading dot, the
    // trailing dots and the escaped dot all come back as they were given.
    const char* cases[][2] = {
        // A name of an entry the directory has comes back in its spelling (cn=bob).
        {"CN=Bob.OU=Sales.O=Acme", "bob.Sales.Acme"},
        {"Bob.Sales.Acme", "bob.Sales.Acme"},
        {"CN=Nobody.OU=Sales.O=Acme", "Nobody.Sales.Acme"},
        {".CN=J\\. Random.O=Acme", ".J\\. Random.Acme"},
        {"CN=Bob..", "Bob.."},
        {"[Root]", "[Root]"},
        {"OU=Sales.Acme", "Sales.Acme"},
    };
    char out[NW_MAX_DN_CHARS + 1];
    for (auto& c : cases) {
        ASSERT_EQ(0, NWDSRemoveAllTypes(ctx_, c[0], out)) << c[0];
        EXPECT_STREQ(c[1], out);
    }
}

// Big holds far more entries than one buffer, so the listing has to be carried on through the
// iteration handle many times. The test watches for entries lost or repeated where one batch ends
// and the next begins.
TEST_F(Directory, HandsOutThirtyThousandUsersInBuffersEachExactlyOnce) {
    At("Big");
    Listing l = ReadAll(ctx_, "");
    ASSERT_EQ(0, l.rc);
    ASSERT_EQ(30000u, l.objects.size());
    std::set<std::string> seen;
    for (const auto& o : l.objects) {
        // The insert reports false for a name already seen, so a repeated entry is named in the
        // failure.
        EXPECT_TRUE(seen.insert(o.name).second) << "twice: " << o.name;
        EXPECT_EQ("User", o.baseClass);
    }
    // A sample is enough once the count is known: 1, 998, 1995 and so on up to 29911. The names
    // have five digits, so 1 is looked up as user00001.
    for (int i = 1; i <= 30000; i += 997) {
        char n[16];
        snprintf(n, sizeof n, "user%05d", i);
        EXPECT_TRUE(seen.count(n)) << n;
    }
    // Many batches of one 4096-byte buffer; a handle on every batch but the last.
    EXPECT_GT(l.batches, 30000 / (4096 / 16));
    // Written as i + 1 < size because size() - 1 would wrap around to a huge number on an empty
    // list.
    for (size_t i = 0; i + 1 < l.handles.size(); ++i)
        ASSERT_NE(NW_NO_MORE_ITERATIONS, l.handles[i]);
    EXPECT_EQ(NW_NO_MORE_ITERATIONS, l.handles.back());
    // The same through the search with a class filter.
    pBuf_T f = ClassFilter(ctx_, {"User"});
    // A filtered read must carry on across buffers just as the plain listing does, so the full
    // count is expected again.
    Listing s = ReadAll(ctx_, "", f);
    EXPECT_EQ(0, s.rc);
    EXPECT_EQ(30000u, s.objects.size());
    NWDSFreeBuf(f);
}

TEST_F(Directory, FiltersByOneOrThreeClasses) {
    At("Sales.Acme");
    Listing all = ReadAll(ctx_, "");
    ASSERT_EQ(0, all.rc);
    struct Case {
        std::vector<std::string> classes;
        std::set<std::string> baseClasses;
    };
    // Class names match in any case, as the second row shows. A class with no entries here adds
    // nothing and is no error: Volume and Country leave just the units in the last row.
    const Case cases[] = {
        {{"User"}, {"User"}},
        {{"user"}, {"User"}},
        {{"Group", "Organizational Role", "Computer"},
         {"Group", "Organizational Role", "Computer"}},
        {{"Organizational Unit", "Volume", "Country"}, {"Organizational Unit"}},
    };
    for (const Case& c : cases) {
        // What to expect is worked out from the unfiltered listing, so new entries in the test
        // data need no change here.
        std::vector<std::string> want;
        for (const auto& o : all.objects)
            if (c.baseClasses.count(o.baseClass)) want.push_back(o.name);
        std::sort(want.begin(), want.end());
        // Without this, a class missing from the data would let an empty result pass as correct.
        ASSERT_FALSE(want.empty());
        pBuf_T f = ClassFilter(ctx_, c.classes);
        Listing l = ReadAll(ctx_, "", f);
        EXPECT_EQ(0, l.rc);
        EXPECT_EQ(want, Names(l)) << c.classes[0];
        NWDSFreeBuf(f);
    }
}

TEST_F(Directory, SearchesTheObjectItselfOrTheWholeSubtree) {
    At("Acme");
    struct Case {
        const char* base;
        int32_t scope;
        std::vector<std::string> classes;
        std::vector<std::string> names;
    };
    // Found names are relative to the name context, not to the base of the search: below
    // Research.Engineering they still end in Research.Engineering, but without Acme. With entry
    // scope the base itself is the only candidate, and a class that does not fit gives an empty
    // result and no error.
    const Case cases[] = {
        {"", DS_SEARCH_SUBTREE, {"NCP Server"}, {"ACME-FS1.IT", "ACME-FS2.IT", "ACME-FS3.IT"}},
        {"Research.Engineering",
         DS_SEARCH_SUBTREE,
         {"Computer"},
         {"LAB-SCOPE.Optics.Labs.Research.Engineering", "RESE-WS01.Research.Engineering",
          "RESE-WS02.Research.Engineering"}},
        {"Alice.Sales", DS_SEARCH_ENTRY, {"User"}, {"Alice.Sales"}},
        {"Alice.Sales", DS_SEARCH_ENTRY, {"Group"}, {}},
    };
    for (const Case& c : cases) {
        pBuf_T f = ClassFilter(ctx_, c.classes);
        Listing l = ReadAll(ctx_, c.base, f, c.scope);
        EXPECT_EQ(0, l.rc) << c.base;
        EXPECT_EQ(c.names, Names(l)) << c.base << " " << c.classes[0];
        NWDSFreeBuf(f);
    }
}

TEST_F(Directory, FilterValuesWithFilterSyntaxMatchOnlyTheirLiteralClass) {
    At("Sales.Acme");
    // Put into an LDAP filter unescaped, these would act as wildcards, close the class test early
    // or add a condition. The last one is User\2a, the filter escape for a star. No class has such
    // a name, so each must succeed and find nothing.
    const char* values[] = {"*",         "U*",      "User)(objectClass=*", "(User)", "\\",
                            "*)(|(cn=*", "User\\2a"};
    for (const char* v : values) {
        pBuf_T f = ClassFilter(ctx_, {v});
        Listing l = ReadAll(ctx_, "", f);
        EXPECT_EQ(0, l.rc) << v;
        EXPECT_TRUE(l.objects.empty()) << v << " matched " << l.objects.size();
        NWDSFreeBuf(f);
    }
}

// At each level the container becomes the name context and the child is read by its own name,
// while the full name comes back every time. Flags are masked, so bits other than the container
// one do not matter.
TEST_F(Directory, ReadsOneObjectAndWalksAPathAsTheBrowserDoes) {
    At("[Root]");
    Object acme = Read("Acme");
    EXPECT_EQ("Acme", acme.name);
    EXPECT_EQ("Organization", acme.baseClass);
    EXPECT_EQ(DS_CONTAINER_ENTRY, acme.flags & DS_CONTAINER_ENTRY);
    At("Acme");
    Object sales = Read("Sales");
    EXPECT_EQ("Sales.Acme", sales.name);
    At("Sales.Acme");
    EXPECT_EQ("Sales.Acme", GetNameContext(ctx_));
    Object alice = Read("Alice");
    EXPECT_EQ("User", alice.baseClass);
    EXPECT_EQ(0u, alice.flags & DS_CONTAINER_ENTRY);
    // A leaf listed by its own name: nothing below it.
    Listing l = ReadAll(ctx_, "Alice");
    EXPECT_EQ(0, l.rc);
    EXPECT_TRUE(l.objects.empty());
    // A container listed by name rather than as the name context: its children are named by
    // their own names all the same, as a caller puts them under the container's node.
    Listing east = ReadAll(ctx_, "East");
    ASSERT_EQ(0, east.rc);
    std::vector<std::string> names = Names(east);
    EXPECT_TRUE(std::count(names.begin(), names.end(), "Key Accounts"));
}

// Trees of other directories: dc= components, containers named by cn=, their account classes.
TEST_F(Directory, NamesAndClassesOfContainersNamedByAnyAttribute) {
    // A typeless path through cn= containers, before anything under them was listed.
    At("Default.Policies.Users.shapes");
    // This has to come before any listing in the test, since it checks that types are found for a
    // path nobody has browsed yet.
    EXPECT_EQ("Default.Policies.Users.shapes", GetNameContext(ctx_));
    SetFlags(ctx_, false);
    EXPECT_EQ("CN=Default.CN=Policies.CN=Users.DC=shapes", GetNameContext(ctx_));
    char canon[NW_MAX_DN_CHARS + 1] = "";
    // Neither the leaf nor the unit rule for unknown names would give this: Users is a container
    // named by CN, while Sales below it is an OU.
    EXPECT_EQ(0, NWDSCanonicalizeName(ctx_, ".Bob.Sales.Users.shapes", canon));
    EXPECT_EQ("CN=Bob.OU=Sales.CN=Users.DC=shapes", std::string(canon));
    SetFlags(ctx_, true);
    At("Sales.Users.shapes");
    EXPECT_EQ("Bob.Sales.Users.shapes", Read("Bob").name);

    struct Case {
        const char* name;
        const char* typed;
        const char* baseClass;
        bool container;
    };
    const Case cases[] = {
        {"Alice Test", "CN=Alice Test", "User", false},
        {"WS01", "CN=WS01", "Computer", false}, // also of class user
        {"Domain Admins", "CN=Domain Admins", "Group", false},
        {"John Smith", "CN=John Smith", "User", false}, // cn=John Smith+uid=jsmith
        {"Sales", "OU=Sales", "Organizational Unit", true},
        {"Policies", "CN=Policies", "Organizational Unit", true},
    };
    At("Users.shapes");
    Listing typeless = ReadAll(ctx_, "");
    SetFlags(ctx_, false);
    Listing typed = ReadAll(ctx_, "");
    SetFlags(ctx_, true);
    ASSERT_EQ(0, typeless.rc);
    // The table must be complete. An entry added under Users.shapes in the test data fails here
    // until it gets a row.
    ASSERT_EQ(std::size(cases), typeless.objects.size());
    ASSERT_EQ(typeless.objects.size(), typed.objects.size());
    for (const Case& c : cases) {
        auto it = std::find_if(typeless.objects.begin(), typeless.objects.end(),
                               [&](const Object& o) { return o.name == c.name; });
        ASSERT_NE(it, typeless.objects.end()) << c.name;
        EXPECT_EQ(c.baseClass, it->baseClass) << c.name;
        EXPECT_EQ(c.container, (it->flags & DS_CONTAINER_ENTRY) != 0) << c.name;
        auto typedIt = std::find_if(typed.objects.begin(), typed.objects.end(),
                                    [&](const Object& o) { return o.name == c.typed; });
        ASSERT_NE(typedIt, typed.objects.end()) << c.typed;
        EXPECT_EQ(c.baseClass, typedIt->baseClass) << c.typed;
        // The name as listed, without a type, must lead back to the entry by itself, since a
        // caller hands it in just like that.
        EXPECT_EQ(std::string(c.name) + ".Users.shapes", Read(c.name).name);
    }
    // This entry is named by two attributes at once, and the CN part alone is enough to reach it.
    EXPECT_EQ("John Smith.Users.shapes", Read("CN=John Smith").name);

    // A class is matched exactly when objects are shown as of that class.
    const std::pair<std::vector<std::string>, std::vector<std::string>> filters[] = {
        {{"User"}, {"Alice Test", "John Smith"}},
        {{"user"}, {"Alice Test", "John Smith"}},
        {{"Computer"}, {"WS01"}},
        {{"Organizational Person"}, {}},
        {{"Group", "Organizational Unit"}, {"Domain Admins", "Policies", "Sales"}},
    };
    // WS01 is also of class user but is shown as a Computer, so the User filter leaves it out. The
    // filter for Organizational Person finds nothing at all.
    for (const auto& [classes, want] : filters) {
        pBuf_T f = ClassFilter(ctx_, classes);
        Listing l = ReadAll(ctx_, "", f);
        EXPECT_EQ(0, l.rc);
        EXPECT_EQ(want, Names(l)) << classes[0];
        NWDSFreeBuf(f);
    }
}

// Children that share a name under different types: a container wins where the name goes on
// below it, then CN before OU before L.
TEST_F(Directory, ChildrenSharingANameAreChosenByContainerThenType) {
    // The choice must not depend on what the client has already seen, so the same reads run once
    // before any listing and once after one.
    for (bool listedFirst : {false, true}) {
        At("shapes");
        if (listedFirst) {
            Listing l = ReadAll(ctx_, "");
            ASSERT_EQ(0, l.rc);
            // Each under a name of its own: the first by rank takes the value.
            for (const char* name : {"Twins", "OU=Twins", "L=Twins"})
                EXPECT_EQ(1, std::count_if(l.objects.begin(), l.objects.end(),
                                           [&](const Object& o) { return o.name == name; }));
        }
        // The typed name first, so that one of the three is known before the others.
        EXPECT_EQ("Locality", Read("L=Twins").baseClass) << listedFirst;
        // Only the OU of the three holds anything, so the longer name goes through it. The answer
        // keeps OU= in the middle, because plain Twins stands for the CN entry, as the next read
        // shows.
        EXPECT_EQ("Inside.OU=Twins.shapes", Read("Inside.Twins").name) << listedFirst;
        EXPECT_EQ("Organizational Role", Read("Twins").baseClass) << listedFirst;
        // As a name context Twins has to hold children, so the unit is chosen here although the
        // plain name reads as the role.
        At("Twins.shapes");
        EXPECT_EQ((std::vector<std::string>{"Inside"}), Names(ReadAll(ctx_, ""))) << listedFirst;
        // Keeps what this pass learned from carrying over to the next one.
        Vesc_DropCachedDirectories();
    }
}

// An entry of a leaf class that holds others keeps its class and opens: the server says it
// has subordinates, the file holds them.
TEST_F(Directory, AnEntryOfALeafClassThatHoldsOthersOpens) {
    At("shapes");
    for (bool listed : {false, true}) {
        // The first pass reads the entry directly and the second takes it from a listing; class
        // and container flag must agree both ways.
        Object holder = listed ? Object{} : Read("Holder");
        if (listed) {
            Listing l = ReadAll(ctx_, "");
            ASSERT_EQ(0, l.rc);
            auto it = std::find_if(l.objects.begin(), l.objects.end(),
                                   [](const Object& o) { return o.name == "Holder"; });
            ASSERT_NE(it, l.objects.end());
            // Copied, as the listing ends with this block.
            holder = *it;
        }
        EXPECT_EQ("User", holder.baseClass) << listed;
        EXPECT_EQ(DS_CONTAINER_ENTRY, holder.flags & DS_CONTAINER_ENTRY) << listed;
        Vesc_DropCachedDirectories();
    }
    // The flag alone proves little, so the entry is also opened as a name context and its child
    // listed.
    At("Holder.shapes");
    Listing l = ReadAll(ctx_, "");
    EXPECT_EQ(0, l.rc);
    EXPECT_EQ((std::vector<std::string>{"Held"}), Names(l));
}

TEST_F(Directory, RefusesBadNamesWithErrorCodes) {
    // One character more than the longest name allowed.
    std::string tooLong(NW_MAX_DN_CHARS + 1, 'a');
    struct Case {
        std::string name;
        NWDSCCODE rc;
    };
    // In the second and third rows the name ends in a single backslash, an escape with nothing
    // after it. XY and QQ are not known types, while an empty type has a code of its own. Dots
    // with nothing between them are allowed only at the end of a name, and a name of dots alone is
    // refused.
    const Case cases[] = {
        {tooLong, ERR_DN_TOO_LONG},
        {"Bob\\", ERR_ILLEGAL_DS_NAME},
        {"Bob.Sales\\", ERR_ILLEGAL_DS_NAME},
        {"XY=Bob", ERR_ILLEGAL_DS_NAME},
        {"CN=Bob.QQ=Sales", ERR_ILLEGAL_DS_NAME},
        {"=Bob", ERR_ATTR_TYPE_EXPECTED},
        {"a..b", ERR_ILLEGAL_DS_NAME},
        {"a=b=c", ERR_ILLEGAL_DS_NAME},
        {".", ERR_ILLEGAL_DS_NAME},
        {"..", ERR_ILLEGAL_DS_NAME},
        {"a+b", ERR_ILLEGAL_DS_NAME},
    };
    char out[NW_MAX_DN_CHARS + 1];
    Object_Info_T info;
    for (const Case& c : cases) {
        const char* n = c.name.c_str();
        // Each entry point that takes a name must refuse it with the same code, so every row goes
        // through all five.
        EXPECT_EQ(c.rc, NWDSCanonicalizeName(ctx_, n, out)) << n;
        EXPECT_EQ(c.rc, NWDSRemoveAllTypes(ctx_, n, out)) << n;
        EXPECT_EQ(c.rc, NWDSReadObjectInfo(ctx_, n, out, &info)) << n;
        int32_t iter = -1;
        pBuf_T buf;
        ASSERT_EQ(0, NWDSAllocBuf(NW_DEFAULT_BUFFER_SIZE, &buf));
        EXPECT_EQ(c.rc, NWDSList(ctx_, n, &iter, buf)) << n;
        // A refused list must not leave the caller with an iteration to carry on.
        EXPECT_EQ(NW_NO_MORE_ITERATIONS, iter);
        NWDSFreeBuf(buf);
        EXPECT_EQ(c.rc, NWDSSetContext(ctx_, DCK_NAME_CONTEXT, n)) << n;
        // The name context is still the one from BackendVars, as this test sets none that is
        // accepted.
        EXPECT_EQ("Sales.Acme", GetNameContext(ctx_)) << "a bad name changed the context";
    }
}

TEST_F(Directory, NamesTheCodePageCannotShowStillBrowse) {
    At("Tokyo.Acme");
    Listing l = ReadAll(ctx_, "");
    ASSERT_EQ(0, l.rc);
    std::vector<std::string> names = Names(l);
    // Each character the code page lacks becomes one question mark, so a name of four characters
    // shows as four.
    EXPECT_EQ((std::vector<std::string>{"????", "??????", "Kenji Sato"}), names);
    for (const auto& n : names) {
        NWDSCCODE rc = 1;
        // The name with question marks is handed back just as it was listed, and it must still
        // find its entry.
        Object o = Read(n.c_str(), &rc);
        EXPECT_EQ(0, rc) << n;
        EXPECT_EQ("User", o.baseClass) << n;
    }
    // Shown in full in a code page that has the characters.
    ASSERT_EQ(0, NWInitUnicodeTables(81, 932));
    // Read again, because the names from before were converted with the old tables.
    names = Names(ReadAll(ctx_, ""));
    // Two bytes make one character, and the second byte can be an ASCII letter, such as 52 (R) or
    // 63 (c). Code that folds case or looks for separators byte by byte would spoil such a name.
    const std::string yamada = "\x8E\x52\x93\x63\x91\xBE\x98\x59"; // 山田太郎 in Shift-JIS
    EXPECT_TRUE(std::count(names.begin(), names.end(), yamada));
    // The inserted dot makes this a name from the top, so the name context is not added to it a
    // second time.
    EXPECT_EQ(
        0,
        Read((yamada + ".Tokyo.Acme").insert(0, ".").c_str()).name.compare(yamada + ".Tokyo.Acme"));
    // Back to 1252, where the bytes FC and DC below are ü and Ü.
    ASSERT_EQ(0, NWInitUnicodeTables(1, 1252));
    At("Acme");
    EXPECT_EQ("Z\xFCrich.Acme", Read("z\xDCrich").name); // case folded beyond ASCII
}

TEST_F(Directory, KeepsTheTreeNameAndFreesWhatItHandsOut) {
    char tree[NW_MAX_DN_CHARS + 1];
    ASSERT_EQ(0, NWDSGetContext(ctx_, DCK_TREE_NAME, tree));
    EXPECT_STREQ("TESTTREE", tree);
    ASSERT_EQ(0, NWDSSetContext(ctx_, DCK_TREE_NAME, "OTHER"));
    ASSERT_EQ(0, NWDSGetContext(ctx_, DCK_TREE_NAME, tree));
    EXPECT_STREQ("OTHER", tree);
    char conn[64];
    // The connection keeps its own tree name although the context now says OTHER. It is padded
    // with underscores to 32 characters, here 8 and 24.
    ASSERT_EQ(0, NWCCGetConnInfo(1, NWCC_INFO_TREE_NAME, sizeof conn, conn));
    EXPECT_EQ(std::string("TESTTREE") + std::string(24, '_'), conn);
    EXPECT_EQ(ERR_BAD_KEY, NWDSGetContext(ctx_, 99, tree));
    // An abandoned iteration, a freed context: handles are refused afterwards.
    At("Big");
    pBuf_T buf;
    ASSERT_EQ(0, NWDSAllocBuf(NW_DEFAULT_BUFFER_SIZE, &buf));
    int32_t iter = -1;
    ASSERT_EQ(0, NWDSList(ctx_, "", &iter, buf));
    // One buffer cannot hold all of Big, so the iteration is still open and its handle can be
    // misused below.
    ASSERT_NE(-1, iter);
    // A copy with another value, so the real handle stays intact for the calls that follow.
    int32_t bogus = iter + 1000;
    EXPECT_EQ(ERR_INVALID_HANDLE, NWDSList(ctx_, "", &bogus, buf));
    NWDSContextHandle second = NWDSCreateContext();
    ASSERT_GT(second, 0);
    EXPECT_EQ(ERR_INVALID_HANDLE, NWDSList(second, "", &iter, buf)); // not its iteration
    EXPECT_EQ(0, NWDSFreeContext(second));
    EXPECT_EQ(ERR_BAD_CONTEXT, NWDSFreeContext(second));
    // The iteration is not this context's either, but the freed context is what gets reported.
    EXPECT_EQ(ERR_BAD_CONTEXT, NWDSList(second, "", &iter, buf));
    EXPECT_EQ(0, NWDSFreeBuf(buf));
    // Freeing a second time is refused with a code, so a buffer handle is checked before it is
    // used.
    EXPECT_EQ(ERR_INVALID_HANDLE, NWDSFreeBuf(buf));
}

} // namespace
