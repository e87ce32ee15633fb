// The browser on a real Active Directory (the Samba fixture of scripts/samba-ad.sh), as a host
// uses it: containers named by CN=, typeless and typed paths, the classes' pictures and buttons,
// the class filter, over ldaps:// checked against the fixture's CA.
#include "browser/browser_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <set>

using namespace browser_test;

namespace {

// DIR/env of the fixture: NAME=value lines.
std::map<std::string, std::string> Fixture() {
    // An unset or empty VES_AD_DIR falls back to the built-in AD_TEST_DIR. If the env file cannot
    // be opened, the loop reads nothing and the map comes back empty, which SetUp turns into a
    // failure.
    const char* dir = std::getenv("VES_AD_DIR");
    std::ifstream in(std::string(dir && *dir ? dir : AD_TEST_DIR) + "/env");
    std::map<std::string, std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first '=', so a value may contain more of them: VES_AD_BASE=DC=x,DC=y
        // gives the value DC=x,DC=y. Lines without '=' are dropped, and a repeated name keeps its
        // last value.
        size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// Must run before Host::Start, because the client takes its configuration from the environment
// when a context is created. The context argument names the container the browser starts in.
void UseDomain(const char* context) {
    std::map<std::string, std::string> f = Fixture();
    // Settings inherited from the shell or an earlier test could send the client to another
    // directory or another way of binding, so they are cleared first.
    for (const char* v : {"VESDIR_CONFIG", "VESDIR_LDIF", "VESDIR_STARTTLS", "VESDIR_SASL_MECH"})
        unsetenv(v);
    // setenv copies the text, so the local map may go away on return. The final 1 replaces a value
    // that is already set.
    setenv("VESDIR_URI", f["VES_AD_LDAPS"].c_str(), 1);
    setenv("VESDIR_BASE", f["VES_AD_BASE"].c_str(), 1);
    setenv("VESDIR_BINDDN", f["VES_AD_BINDDN"].c_str(), 1);
    setenv("VESDIR_PASSWORD_FILE", f["VES_AD_PASSWORD_FILE"].c_str(), 1);
    setenv("VESDIR_CACERT", f["VES_AD_CACERT"].c_str(), 1);
    setenv("VESDIR_CONTEXT", context, 1);
}

class ActiveDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on a
        // filled fixture and a loaded client.
        ASSERT_FALSE(Fixture().empty()) << "no domain controller fixture";
        LoadLibraryOnce("");
        ASSERT_EQ(LibCompletedNDSInit(), 1);
    }
};

// The result points into the caller's vector and is valid while that vector lives unchanged; null
// means no line has exactly this name.
const Line* Find(const std::vector<Line>& lines, const std::string& name) {
    auto it =
        std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.name == name; });
    return it == lines.end() ? nullptr : &*it;
}

// Values expected in Line::result, with LRESULT as the underlying type to match that field.
enum : LRESULT { kOrganization = 2, kUnit = 3, kGroup = 4, kUser = 5, kComputer = 6 };

TEST_F(ActiveDirectory, ClassesGetTheirPicturesAndContainersTheirButtons) {
    UseDomain("[Root]");
    Host h;
    h.Start(0);
    h.Activate(0);
    // The environment is shared by the whole process, so the context is switched just before the
    // next browser starts. The host already started keeps the tree it has listed.
    UseDomain("Sales");
    Host sales;
    sales.Start(0);
    UseDomain("System");
    Host system;
    system.Start(0);
    struct Row {
        Host* host;
        const char* name;
        LRESULT classId;
        bool button;
    };
    const Row rows[] = {
        {&h, "Users", kUnit, true},     // container
        {&h, "Computers", kUnit, true}, // container
        {&h, "Builtin", kUnit, true},   // builtinDomain
        {&h, "Domain Controllers", kUnit, true},
        {&h, "Sales", kUnit, true},
        {&sales, "Alice Test.Sales", kUser, false},
        {&sales, "SALES-PC01.Sales", kComputer, false}, // also of class user
        {&sales, "Sales Team.Sales", kGroup, false},
        // the domain's own containers, of classes that do not name container
        {&h, "LostAndFound", kUnit, true},
        {&h, "NTDS Quotas", kUnit, true},
        {&h, "Infrastructure", kUnit, true},
        {&system, "FileLinks.System", kUnit, true},
        {&system, "Default Domain Policy.System", kUnit, true},
        {&system, "DFSR-GlobalSettings.System", kUnit, true},
        {&system, "Dfs-Configuration.System", kUnit, true},
        {&system, "Password Settings Container.System", kUnit, true},
    };
    // The listings are taken once, after all three browsers have started, and kept in the map so
    // that the pointers from Find stay valid through the checks.
    std::map<Host*, std::vector<Line>> lines;
    for (Host* host : {&h, &sales, &system})
        lines[host] = host->Lines();
    for (const Row& r : rows) {
        const Line* l = Find(lines[r.host], r.name);
        ASSERT_NE(l, nullptr) << r.name;
        EXPECT_EQ(l->result, r.classId) << r.name;
        EXPECT_EQ(l->button != 0, r.button) << r.name;
    }
    // and they open
    system.Activate(system.LineOf("FileLinks.System"));
    // LineOf gives -1 for a name that is not shown, so this holds only if activating FileLinks
    // listed its child.
    EXPECT_NE(system.LineOf("ObjectMoveTable.FileLinks.System"), -1);
    EXPECT_TRUE(Seen().boxes.empty());
}

TEST_F(ActiveDirectory, ChildrenOfCnContainersAreNamedByTheirOwnNames) {
    UseDomain("Users");
    Host h;
    h.Start(0);
    std::vector<Line> lines = h.Lines();
    // Guards the indexing below and makes sure the loop has children to check.
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[1].name, "Users");
    EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 1);
    for (size_t i = 2; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, 2) << lines[i].name;
        // Leaf.Users, never Leaf.Users.Users
        EXPECT_EQ(lines[i].name.find(".Users"), lines[i].name.size() - 6) << lines[i].name;
    }
    ASSERT_NE(Find(lines, "Administrator.Users"), nullptr);
    EXPECT_EQ(Find(lines, "Administrator.Users")->result, kUser);
    ASSERT_NE(Find(lines, "Domain Admins.Users"), nullptr);
    EXPECT_EQ(Find(lines, "Domain Admins.Users")->result, kGroup);
    EXPECT_NE(Find(lines, "Erin Office.Users"), nullptr);
    EXPECT_TRUE(Seen().boxes.empty());
}

TEST_F(ActiveDirectory, TypelessAndTypedPathsThroughCnContainers) {
    {
        UseDomain("Policies.System");
        Host h;
        h.Start(0);
        std::vector<Line> lines = h.Lines();
        // Requires at least one line below Policies, or the loop over the policy objects would
        // pass without checking anything.
        ASSERT_GT(lines.size(), 3u);
        EXPECT_EQ(lines[1].name, "System");
        EXPECT_EQ(lines[2].name, "Policies.System");
        EXPECT_EQ(h.Send(AMT_GETFIRSTSELECTED), 2);
        // The group policy objects are containers too.
        for (size_t i = 3; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].result, kUnit) << lines[i].name;
            EXPECT_NE(lines[i].button, 0) << lines[i].name;
        }
        EXPECT_TRUE(Seen().boxes.empty());
    }
    {
        UseDomain("OU=Sales");
        Host h;
        // With this flag the line names carry their attribute types, so the expected names mix CN=
        // for objects with OU= for the unit.
        h.Start(BROWSE_TYPED_NAMES);
        std::vector<Line> lines = h.Lines();
        EXPECT_EQ(h.LineOf("OU=Sales"), 1);
        ASSERT_NE(Find(lines, "CN=Alice Test.OU=Sales"), nullptr);
        EXPECT_EQ(Find(lines, "CN=Alice Test.OU=Sales")->result, kUser);
        EXPECT_NE(Find(lines, "CN=SALES-PC01.OU=Sales"), nullptr);
        EXPECT_TRUE(Seen().boxes.empty());
    }
    {
        UseDomain("CN=Users");
        Host h;
        h.Start(BROWSE_TYPED_NAMES);
        EXPECT_EQ(h.LineOf("CN=Users"), 1);
        // The position among the siblings is left open; a missing line gives -1 and fails as well.
        EXPECT_GE(h.LineOf("CN=Administrator.CN=Users"), 2);
        EXPECT_TRUE(Seen().boxes.empty());
    }
}

// OU=Support holds the unit and the group Helpdesk: each line's name leads, through the
// client's identity in a directory that has read nothing yet, to its own entry.
TEST_F(ActiveDirectory, AUnitAndAGroupOfOneNameEachLeadToTheirOwnEntry) {
    UseDomain("Support");
    HMODULE net = LoadLibraryA("NETWIN32.DLL");
    ASSERT_TRUE(net);
    auto create = reinterpret_cast<NWDSContextHandle (*)()>(
        reinterpret_cast<void*>(GetProcAddress(net, "NWDSCreateContext")));
    auto release = reinterpret_cast<NWDSCCODE (*)(NWDSContextHandle)>(
        reinterpret_cast<void*>(GetProcAddress(net, "NWDSFreeContext")));
    auto identity = reinterpret_cast<PFN_VesdirGetObjectIdentity>(
        reinterpret_cast<void*>(GetProcAddress(net, "VesdirGetObjectIdentity")));
    // the client library's own hook, which the module does not export
    void* client = dlopen("libvesclient.so", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so the hook found
    // through it acts on the copy in use and not on a fresh one.
    ASSERT_TRUE(client);
    auto forget = reinterpret_cast<void (*)()>(dlsym(client, "Vesc_DropCachedDirectories"));
    ASSERT_TRUE(create && release && identity && forget);
    Host h;
    h.Start(0);
    const std::string base = Fixture()["VES_AD_BASE"];
    // Maps a line name to the DN and class it must lead to. The two share the leaf Helpdesk, and
    // the unit's line is told apart by its OU= prefix even though the browser starts without typed
    // names.
    const std::map<std::string, std::pair<std::string, LRESULT>> want{
        {"OU=Helpdesk.Support", {"ou=Helpdesk,ou=Support," + base, kUnit}},
        {"Helpdesk.Support", {"cn=Helpdesk,ou=Support," + base, kGroup}},
    };
    std::vector<Line> lines = h.Lines();
    // Four lines: the root, Support and the two entries named Helpdesk.
    ASSERT_EQ(lines.size(), 2 + want.size());
    std::set<std::string> ids;
    for (size_t i = 2; i < lines.size(); ++i) {
        auto it = want.find(lines[i].name);
        ASSERT_NE(it, want.end()) << lines[i].name;
        EXPECT_EQ(lines[i].result, it->second.second) << lines[i].name;
        // Dropped again for each line, before the context is created, so that neither the
        // browser's listing nor the previous lookup can help to resolve the name.
        forget();
        NWDSContextHandle ctx = create();
        ASSERT_GT(ctx, 0);
        VesdirObjectIdentity id{};
        // By NDS convention a leading period makes the name absolute. Without it, Helpdesk.Support
        // would be taken relative to the current context, which is Support itself.
        EXPECT_EQ(identity(ctx, ("." + lines[i].name).c_str(), &id), 0) << lines[i].name;
        EXPECT_EQ(id.dn, it->second.first);
        ids.insert(id.id);
        release(ctx);
    }
    // The set drops duplicates, so two members prove that the unit and the group have different
    // identities; the next check rules out an empty one.
    EXPECT_EQ(ids.size(), want.size());
    EXPECT_EQ(ids.count(""), 0u);
    EXPECT_TRUE(Seen().boxes.empty());
    // A successful dlopen with RTLD_NOLOAD still takes a reference, which is given back here. Both
    // handles are released after the last call through the function pointers.
    dlclose(client);
    FreeLibrary(net);
}

TEST_F(ActiveDirectory, UsersWithoutComputersAndComputersWithUsersLeftOut) {
    // The expected names must be in sorted order, because the listed ones are sorted before the
    // comparison.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"User", {"Alice Test.Sales", "Bob Builder.Sales"}},
        {"Computer", {"SALES-PC01.Sales"}},
        {"Group", {"Sales Team.Sales"}},
    };
    for (const auto& [cls, want] : cases) {
        UseDomain("Sales");
        // The class list ends with a null pointer, which marks its end for the browser.
        const char* const classes[] = {cls, nullptr};
        Host h;
        h.Start(0, classes);
        std::vector<std::string> names = h.Names();
        ASSERT_GE(names.size(), 2u) << cls;
        // Skips the root and Sales, which stay visible whatever the filter; the size check above
        // keeps begin() + 2 within the vector.
        std::vector<std::string> objects(names.begin() + 2, names.end());
        std::sort(objects.begin(), objects.end());
        // Comparing whole lists also catches extra lines: SALES-PC01 is of class user too, yet
        // must not appear under the User filter.
        EXPECT_EQ(objects, want) << cls;
        EXPECT_TRUE(Seen().boxes.empty()) << cls;
    }
}

} // namespace
