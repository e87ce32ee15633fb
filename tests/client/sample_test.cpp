// The client as shipped: the modules found by their Windows names, the sample directory used
// when nothing is configured, and every bad setting or bad LDIF file refused with a message.
#include "client_support.h"

#include "platform/win32.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace vestest;

namespace {

// The stream is a temporary that closes at the end of its statement, so the text is written out
// before the path is returned. A file of the same name is overwritten, so names must differ
// between files that are needed together.
std::string Temp(const std::string& name, const std::string& text) {
    std::string path = Setting("VES_BINARY_DIR") + "/tests/client/" + name;
    std::ofstream(path) << text;
    return path;
}

// The cast goes by way of void* because compilers can warn about a direct cast between unrelated
// function pointer types. A null from GetProcAddress stays null, which HostSettings::Ready relies
// on.
template <typename F> F Proc(HMODULE h, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
}

TEST(Modules, AreFoundByTheirWindowsNamesWithTheirEntryPoints) {
    // The first name in each list doubles as the probe that the other modules must not export, so
    // it has to belong to its own module alone.
    const std::map<std::string, std::vector<const char*>> exports = {
        {"NETWIN32.DLL",
         {"NWDSCreateContext", "NWDSFreeContext", "NWDSGetContext", "NWDSSetContext",
          "NWDSCanonicalizeName", "NWDSRemoveAllTypes", "NWDSAllocBuf", "NWDSFreeBuf",
          "NWDSInitBuf", "NWDSAllocFilter", "NWDSAddFilterToken", "NWDSPutFilter", "NWDSList",
          "NWDSSearch", "NWDSGetObjectCount", "NWDSGetObjectName", "NWDSReadObjectInfo"}},
        {"LOCWIN32.DLL", {"NWLlocaleconv", "NWInitUnicodeTables", "NWFreeUnicodeTables"}},
        {"CLXWIN32.DLL", {"NWCCGetConnInfo"}},
    };
    for (const auto& [module, names] : exports) {
        OFSTRUCT of{};
        EXPECT_NE(HFILE_ERROR, OpenFile(module.c_str(), &of, OF_EXIST)) << module;
        HMODULE h = LoadLibraryA(module.c_str());
        ASSERT_NE(nullptr, h) << module;
        for (const char* n : names)
            EXPECT_NE(nullptr, GetProcAddress(h, n)) << module << " " << n;
        // Each module has its own entry points only; the shared library's insides stay hidden.
        for (const auto& [other, otherNames] : exports) {
            if (other != module) {
                EXPECT_EQ(nullptr, GetProcAddress(h, otherNames[0])) << module;
            }
        }
        EXPECT_EQ(nullptr, GetProcAddress(
                               h, "_ZN4vesc9FoldAnsiESt17basic_string_viewIcSt11char_traitsIcEE"));
        FreeLibrary(h);
    }
    // One state behind all three: the code page given to LOCWIN32 is what NETWIN32 converts to.
    HMODULE loc = LoadLibraryA("LOCWIN32.DLL");
    HMODULE net = LoadLibraryA("NETWIN32.DLL");
    auto init = Proc<PFN_NWInitUnicodeTables>(loc, "NWInitUnicodeTables");
    auto create = Proc<PFN_NWDSCreateContext>(net, "NWDSCreateContext");
    auto read = Proc<PFN_NWDSReadObjectInfo>(net, "NWDSReadObjectInfo");
    ClientEnv env({});
    ASSERT_EQ(0, init(1, 850));
    NWDSContextHandle ctx = create();
    ASSERT_GT(ctx, 0);
    char full[NW_MAX_DN_CHARS + 1];
    Object_Info_T info;
    // The leading dot makes the name count from the root, whatever name context the new context
    // starts with. In the literal the hex escape ends at 81 because r is not a hex digit.
    EXPECT_EQ(0, read(ctx, ".Z\x81rich.Acme", full, &info)); // u-umlaut is 0x81 in 850
    EXPECT_STREQ("OU=Z\x81rich.O=Acme", full); // typed: the flags a context starts with
    // The code page is shared by the whole process, including tests that run after this one, so
    // 1252 is put back before the modules are released.
    ASSERT_EQ(0, init(1, 1252));
    NWDSFreeContext(ctx);
    FreeLibrary(net);
    FreeLibrary(loc);
}

TEST(Sample, IsTheDirectoryWhenNothingIsConfigured) {
    ClientEnv env({});
    NWDSContextHandle ctx = NWDSCreateContext();
    ASSERT_GT(ctx, 0);
    SetFlags(ctx, true);
    EXPECT_EQ("Sales.Acme", GetNameContext(ctx));
    std::vector<std::string> names = Names(ReadAll(ctx, ""));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "Alice"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "bob"));
    char out[NW_MAX_DN_CHARS + 1];
    // Typed output from here on. The types are supplied by position: "x" in the context Sales.Acme
    // gets CN for itself, OU for Sales and O for Acme at the top.
    SetFlags(ctx, false);
    ASSERT_EQ(0, NWDSCanonicalizeName(ctx, "x", out));
    EXPECT_STREQ("CN=x.OU=Sales.O=Acme", out);
    // A few hundred objects, every kind the library has a picture for.
    ASSERT_EQ(0, NWDSSetContext(ctx, DCK_NAME_CONTEXT, "[Root]"));
    // The empty name stands for the name context, so [Root] must be set first; from Sales.Acme the
    // same search would cover one branch.
    Listing all = ReadAll(ctx, "", nullptr, DS_SEARCH_SUBTREE, true);
    EXPECT_EQ(0, all.rc);
    EXPECT_GT(all.objects.size(), 200u);
    std::set<std::string> classes;
    for (const auto& o : all.objects)
        classes.insert(o.baseClass);
    for (const char* c : {"Organization", "Organizational Unit", "Group", "User", "Computer",
                          "Organizational Person", "Organizational Role", "Person", "NCP Server",
                          "Volume", "Country", "Locality"})
        EXPECT_TRUE(classes.count(c)) << c;
    NWDSFreeContext(ctx);
}

TEST(Sample, TreeNameComesPaddedForAKnownConnection) {
    ClientEnv env({});
    char buf[64];
    ASSERT_EQ(0, NWCCGetConnInfo(1, NWCC_INFO_TREE_NAME, sizeof buf, buf));
    // The name is filled up with underscores to a fixed width: 4 is the length of ACME, and the
    // other NWCC_TREE_NAME_CHARS - 4 places hold '_'. The comparison reads buf as a C string, so a
    // terminator must follow the last place.
    EXPECT_EQ("ACME" + std::string(NWCC_TREE_NAME_CHARS - 4, '_'), buf);
    EXPECT_EQ(NWCC_ERR_INVALID_CONNECTION,
              NWCCGetConnInfo(0, NWCC_INFO_TREE_NAME, sizeof buf, buf));
    // buf still held the padded name from the first call, so an empty string here shows that the
    // failing call cleared it.
    EXPECT_STREQ("", buf);
    EXPECT_EQ(NWCC_ERR_BAD_INFO_TYPE, NWCCGetConnInfo(1, 5, sizeof buf, buf));
    // Twenty bytes are too few for the padded name; the call fails and leaves an empty string, not
    // a cut-off name.
    EXPECT_EQ(NWCC_ERR_BUFFER_OVERFLOW, NWCCGetConnInfo(1, NWCC_INFO_TREE_NAME, 20, buf));
    EXPECT_STREQ("", buf);
}

TEST(Locale, ReportsTheConfiguredCodePage) {
    struct Case {
        std::map<std::string, std::string> vars;
        int32_t codePage;
    };
    const Case cases[] = {{{}, 1252}, {{{"VESDIR_CODEPAGE", "932"}}, 932}};
    for (const Case& c : cases) {
        ClientEnv env(c.vars);
        LCONV l;
        // A field that the call does not write keeps 0x55 in its bytes and so cannot pass for
        // 1252, 932 or 1 by accident.
        memset(&l, 0x55, sizeof l);
        ASSERT_EQ(&l, NWLlocaleconv(&l));
        EXPECT_EQ(c.codePage, l.codePage);
        EXPECT_EQ(1, l.country);
    }
    EXPECT_EQ(nullptr, NWLlocaleconv(nullptr));
    EXPECT_EQ(NWU_ERR_UNSUPPORTED_CODE_PAGE, NWInitUnicodeTables(1, 424242));
    EXPECT_EQ(0, NWInitUnicodeTables(1, 1252));
    EXPECT_EQ(0, NWFreeUnicodeTables());
}

TEST(Configuration, EveryBadSettingIsRefusedWithAMessage) {
    std::string sample = Setting("VES_SOURCE_DIR") + "/examples/acme.ldif";
    std::string unknownKey = Temp("unknown.conf", "ldif = " + sample + "\n\ncolour = blue\n");
    std::string noEquals = Temp("noequals.conf", "ldif " + sample + "\n");
    struct Case {
        std::map<std::string, std::string> vars;
        const char* message;
    };
    // The sample file serves as password file, certificate and key because those rows expect a
    // refusal for the combination of settings, not for what the file contains. A mechanism is
    // reported in capitals however it was typed, gssapi as GSSAPI.
    const Case cases[] = {
        {{{"VESDIR_STARTTLS", "maybe"}}, "VESDIR_STARTTLS: expected yes or no"},
        {{{"VESDIR_URI", "http://127.0.0.1/"}}, "VESDIR_URI: expected an ldap://"},
        {{{"VESDIR_LDIF", "/no/such/file.ldif"}}, "/no/such/file.ldif does not exist"},
        {{{"VESDIR_LDIF", sample}, {"VESDIR_URI", "ldap://127.0.0.1:1/"}}, "both set"},
        {{{"VESDIR_URI", "ldap://127.0.0.1:1/"}, {"VESDIR_BINDDN", "cn=x"}},
         "needs a password file"},
        {{{"VESDIR_PASSWORD", "hunter2"}}, "VESDIR_PASSWORD is not read"},
        {{{"VESDIR_PAGESIZE", "-1"}}, "VESDIR_PAGESIZE: expected 0"},
        {{{"VESDIR_TIMEOUT", "soon"}}, "VESDIR_TIMEOUT: expected seconds"},
        {{{"VESDIR_CLASSMAP", "device"}}, "VESDIR_CLASSMAP: class mapping 'device'"},
        {{{"VESDIR_CONTEXT", "Sales\\"}}, "name context 'Sales\\' is not a valid name"},
        {{{"VESDIR_TREE", std::string(40, 'T')}}, "VESDIR_TREE: a tree name of 1 to 32"},
        {{{"VESDIR_CONFIG", unknownKey}}, "unknown.conf:3: unknown setting 'colour'"},
        {{{"VESDIR_CONFIG", noEquals}}, "noequals.conf:1: expected key = value"},
        {{{"VESDIR_CONFIG", "/no/such.conf"}}, "configuration file /no/such.conf does not exist"},
        {{{"VESDIR_URI", "ldap://127.0.0.1:1/"},
          {"VESDIR_STARTTLS", "yes"},
          {"VESDIR_CACERT", "/no/ca.pem"}},
         "CA certificate file /no/ca.pem does not exist"},
        // A SASL bind reads no password: a simple bind's settings with it are a mistake.
        {{{"VESDIR_URI", "ldap://127.0.0.1:1/"},
          {"VESDIR_SASL_MECH", "gssapi"},
          {"VESDIR_BINDDN", "cn=x"},
          {"VESDIR_PASSWORD_FILE", sample}},
         "sasl_mech GSSAPI binds without a password: binddn and password_file are for a simple "
         "bind"},
        {{{"VESDIR_SASL_MECH", "GSS API"}}, "VESDIR_SASL_MECH: expected a SASL mechanism"},
        {{{"VESDIR_URI", "ldap://127.0.0.1:1/"}, {"VESDIR_SASL_MECH", "EXTERNAL"}},
         "sasl_mech EXTERNAL needs an ldapi:// address, or a client certificate"},
        {{{"VESDIR_URI", "ldaps://127.0.0.1:1/"}, {"VESDIR_TLS_CERT", sample}},
         "a client certificate needs both tls_cert and tls_key"},
        {{{"VESDIR_URI", "ldap://127.0.0.1:1/"},
          {"VESDIR_TLS_CERT", sample},
          {"VESDIR_TLS_KEY", sample}},
         "a client certificate is sent over TLS only"},
    };
    for (const Case& c : cases) {
        ClientEnv env(c.vars);
        std::string said = RefusedContext();
        EXPECT_NE(std::string::npos, said.find(c.message)) << said;
        // Checked for all rows, though one alone carries this value: a message may name
        // VESDIR_PASSWORD but must not repeat what it holds.
        EXPECT_EQ(std::string::npos, said.find("hunter2")) << "a secret was shown";
    }
}

TEST(Configuration, AMistypedVariableIsNamedButDoesNotStopTheClient) {
    ClientEnv env(std::map<std::string, std::string>{{"VESDIR_PASSWORDFILE", "/tmp/x"}});
    testing::internal::CaptureStderr();
    NWDSContextHandle ctx = NWDSCreateContext();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GT(ctx, 0);
    EXPECT_NE(std::string::npos, said.find("VESDIR_PASSWORDFILE is not a setting")) << said;
    NWDSFreeContext(ctx);
    // Removed by name so that it cannot bring its warning into the output of later tests.
    unsetenv("VESDIR_PASSWORDFILE");
}

TEST(Configuration, AFileNamesTheDirectoryRelativeToItselfAndMapsClasses) {
    std::string dir = Setting("VES_BINARY_DIR") + "/tests/client";
    // The file goes into the same folder as tiny.conf, which names it without a path; the client
    // has to look beside the configuration file, not in the working directory.
    std::string ldif = Temp("small.ldif", "dn: o=Tiny\nobjectClass: organization\n\n"
                                          "dn: cn=PC1,o=Tiny\nobjectClass: device\n\n"
                                          "dn: cn=Kim,o=Tiny\nobjectClass: inetOrgPerson\n");
    std::string conf = Temp("tiny.conf", "# a small directory\nldif = small.ldif\n"
                                         "context = Tiny\ntree = TINY\n"
                                         "class = device: Workstation\n");
    ClientEnv env({{"VESDIR_CONFIG", conf}});
    NWDSContextHandle ctx = NWDSCreateContext();
    ASSERT_GT(ctx, 0);
    SetFlags(ctx, true);
    EXPECT_EQ("Tiny", GetNameContext(ctx));
    Listing l = ReadAll(ctx, "");
    ASSERT_EQ(2u, l.objects.size());
    // PC1 gets its class from the rule in the file; inetOrgPerson has no rule there and falls back
    // to the built-in User.
    for (const auto& o : l.objects)
        EXPECT_EQ(o.name == "PC1" ? "Workstation" : "User", o.baseClass);
    // The filter is given the name that the rule produces, not the directory's device, and has to
    // find the same object. The test owns the buffer and frees it.
    pBuf_T f = ClassFilter(ctx, {"Workstation"});
    EXPECT_EQ(std::vector<std::string>{"PC1"}, Names(ReadAll(ctx, "", f)));
    NWDSFreeBuf(f);
    NWDSFreeContext(ctx);
    // Variables win over the file.
    ClientEnv env2({{"VESDIR_CONFIG", conf}, {"VESDIR_CONTEXT", "[Root]"}});
    ctx = NWDSCreateContext();
    ASSERT_GT(ctx, 0);
    EXPECT_EQ("[Root]", GetNameContext(ctx));
    NWDSFreeContext(ctx);
}

// The host's settings, taken from the client module as a host loads it, and dropped again when
// the test ends: they last for the process.
class HostSettings {
  public:
    // A function that cannot be found leaves a null pointer here and raises nothing, so a test has
    // to check Ready before it calls Set, create or localeconv.
    HostSettings()
        : net_(LoadLibraryA(VESDIR_CLIENT_MODULE)), loc_(LoadLibraryA("LOCWIN32.DLL")),
          set_(Proc<PFN_VesdirSetConfig>(net_, "VesdirSetConfig")),
          create(Proc<PFN_NWDSCreateContext>(net_, "NWDSCreateContext")),
          localeconv(Proc<PFN_NWLlocaleconv>(loc_, "NWLlocaleconv")) {}
    // Settings are dropped before the libraries are released, because set_ points into the code of
    // net_. A null value is what drops a key; the result is ignored, so a key dropped earlier or
    // refused may be in the list too. If set_ is null, no key was recorded and the loop does
    // nothing.
    ~HostSettings() {
        for (const std::string& k : keys_)
            set_(k.c_str(), nullptr, nullptr, 0);
        FreeLibrary(loc_);
        FreeLibrary(net_);
    }
    bool Ready() const { return set_ && create && localeconv; }
    // The key is recorded before the call, whether or not the value is accepted, so the destructor
    // clears it either way. A null key is passed on to be refused but not recorded, because a
    // std::string cannot be made from it.
    int32_t Set(const char* key, const char* value, std::string* reason = nullptr) {
        if (key) keys_.push_back(key);
        char text[256];
        int32_t rc = set_(key, value, text, sizeof text);
        if (reason) *reason = text;
        return rc;
    }

  private:
    // Members are initialised in the order they are declared, whatever the order in the
    // constructor's list. The handles must therefore stay ahead of set_, create and localeconv,
    // which are looked up in them; the second public section below keeps the last two after the
    // handles.
    HMODULE net_, loc_;
    PFN_VesdirSetConfig set_;
    std::vector<std::string> keys_;

  public:
    PFN_NWDSCreateContext create;
    PFN_NWLlocaleconv localeconv;
};

TEST(HostSettings, CountOverTheEnvironmentWithoutChangingIt) {
    std::string sample = Setting("VES_SOURCE_DIR") + "/examples/acme.ldif";
    std::string tiny = Temp("host.ldif", "dn: o=Tiny\nobjectClass: organization\n\n"
                                         "dn: cn=Kim,o=Tiny\nobjectClass: inetOrgPerson\n");
    // Both named in the environment, which alone would be refused: the host's file decides.
    ClientEnv env({{"VESDIR_LDIF", sample},
                   {"VESDIR_URI", "ldap://127.0.0.1:1/"},
                   {"VESDIR_CONTEXT", "Sales.Acme"}});
    HostSettings host;
    ASSERT_TRUE(host.Ready());
    // An address set first and the file after it: the later one is the directory.
    ASSERT_EQ(0, host.Set("uri", "ldap://127.0.0.1:1/"));
    ASSERT_EQ(0, host.Set("ldif", tiny.c_str()));
    ASSERT_EQ(0, host.Set("context", "Tiny"));
    ASSERT_EQ(0, host.Set("codepage", "932"));
    NWDSContextHandle ctx = host.create();
    ASSERT_GT(ctx, 0);
    SetFlags(ctx, true);
    EXPECT_EQ("Tiny", GetNameContext(ctx));
    EXPECT_EQ(std::vector<std::string>{"Kim"}, Names(ReadAll(ctx, "")));
    NWDSFreeContext(ctx);
    LCONV l;
    ASSERT_EQ(&l, host.localeconv(&l));
    EXPECT_EQ(932, l.codePage);
    // The variables still read as the test set them and VESDIR_CODEPAGE does not exist, so the 932
    // above came from the host's setting and not by way of the environment.
    EXPECT_STREQ(sample.c_str(), getenv("VESDIR_LDIF"));
    EXPECT_STREQ("Sales.Acme", getenv("VESDIR_CONTEXT"));
    EXPECT_EQ(nullptr, getenv("VESDIR_CODEPAGE"));
    // Dropped, the environment's context counts again; the host's file still does.
    ASSERT_EQ(0, host.Set("context", nullptr));
    ASSERT_EQ(0, host.Set("codepage", nullptr));
    ctx = host.create();
    ASSERT_GT(ctx, 0);
    SetFlags(ctx, true);
    // Sales.Acme is not in the small file, yet it is accepted: a name context need not be present
    // in the directory when the context is created.
    EXPECT_EQ("Sales.Acme", GetNameContext(ctx));
    NWDSFreeContext(ctx);
    ASSERT_EQ(&l, host.localeconv(&l));
    EXPECT_EQ(1252, l.codePage);
}

TEST(HostSettings, ABadOneIsRefusedWithItsReasonAndNotKept) {
    std::string tiny = Temp("host2.ldif", "dn: o=Tiny\nobjectClass: organization\n");
    ClientEnv env({});
    HostSettings host;
    ASSERT_TRUE(host.Ready());
    ASSERT_EQ(0, host.Set("ldif", tiny.c_str()));
    ASSERT_EQ(0, host.Set("timeout", "30"));
    // Keys are spelled as in a configuration file, so a reason begins with "timeout" where the
    // variable would give VESDIR_TIMEOUT. An empty tree is a bad value and is refused; it does not
    // drop the setting as a null value does.
    const struct {
        const char* key;
        const char* value;
        const char* reason;
    } cases[] = {
        {"timeout", "soon", "timeout: expected seconds"},
        {"uri", "http://127.0.0.1/", "uri: expected an ldap://"},
        {"password", "hunter2", "passwords are read from a file only"},
        {"colour", "blue", "unknown setting 'colour'"},
        {"tree", "", "a tree name of 1 to 32"},
        {nullptr, "x", "no setting named"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(ERR_BAD_CONFIGURATION, host.Set(c.key, c.value, &reason)) << c.reason;
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << reason;
        EXPECT_EQ(std::string::npos, reason.find("hunter2")) << "a secret was shown";
    }
    // The refused address did not replace the file, nor the refused timeout the good one.
    NWDSContextHandle ctx = host.create();
    ASSERT_GT(ctx, 0);
    SetFlags(ctx, true);
    // No name context is set here, and with a file given the client starts at the root, so Tiny
    // itself is listed and not its contents.
    EXPECT_EQ(std::vector<std::string>{"Tiny"}, Names(ReadAll(ctx, "")));
    NWDSFreeContext(ctx);
    // A short buffer still holds a terminated reason.
    char small[8];
    // The filling makes sure that a terminator found by strlen was written by the call and was not
    // there by chance.
    memset(small, 'x', sizeof small);
    HMODULE net = LoadLibraryA(VESDIR_CLIENT_MODULE);
    auto set = Proc<PFN_VesdirSetConfig>(net, "VesdirSetConfig");
    EXPECT_EQ(ERR_BAD_CONFIGURATION, set("timeout", "soon", small, sizeof small));
    // One of the eight bytes goes to the terminator, so the reason is cut to its first seven
    // characters, "timeout".
    EXPECT_EQ(7u, strlen(small));
    FreeLibrary(net);
}

// A rule names a directory class in whatever case the user writes it, and matches the class
// in whatever case the directory spells it; the class it gives is shown and filtered alike.
TEST(Configuration, ClassRulesMatchDirectoryClassesInAnyCase) {
    // The file spells device and groupOfNames in two ways each, so a rule has to reach both
    // entries; Lee's groupOfUniqueNames is a different class, which a groupOfNames rule must leave
    // alone.
    std::string ldif = Temp("cased.ldif", "dn: o=Tiny\nobjectClass: organization\n\n"
                                          "dn: cn=PC1,o=Tiny\nobjectClass: device\n\n"
                                          "dn: cn=PC2,o=Tiny\nobjectClass: DEVICE\n\n"
                                          "dn: cn=Team,o=Tiny\nobjectClass: groupOfNames\n\n"
                                          "dn: cn=Crew,o=Tiny\nobjectClass: GROUPOFNAMES\n\n"
                                          "dn: cn=Kim,o=Tiny\nobjectClass: InetOrgPerson\n\n"
                                          "dn: cn=Lee,o=Tiny\nobjectClass: groupOfUniqueNames\n");
    struct Case {
        const char* rules;
        std::map<std::string, std::string> shown; // object -> class
        std::vector<std::string> filter;          // class names asked for
        std::vector<std::string> passed;          // the objects they let through
    };
    // A rule replaces the built-in class and does not add to it: with "groupofnames: Team" a
    // filter for Group finds Lee alone, and with inetOrgPerson shown as Staff a filter for User
    // finds nobody.
    const Case cases[] = {
        {"Device: Workstation",
         {{"PC1", "Workstation"}, {"PC2", "Workstation"}, {"Team", "Group"}, {"Kim", "User"}},
         {"workstation"},
         {"PC1", "PC2"}},
        {"DEVICE: Workstation; GroupOfNames: Team",
         {{"PC1", "Workstation"}, {"Team", "Team"}, {"Crew", "Team"}, {"Lee", "Group"}},
         {"TEAM"},
         {"Crew", "Team"}},
        {"groupofnames: Team", {{"Team", "Team"}, {"Lee", "Group"}}, {"Group"}, {"Lee"}},
        {"INETORGPERSON=Staff", {{"Kim", "Staff"}}, {"User"}, {}},
        {"inetOrgPerson: Staff", {{"Kim", "Staff"}}, {"Staff", "Workstation"}, {"Kim"}},
        // The later rule for the same class wins, whatever the case of either.
        {"DEVICE: Workstation; device: Terminal", {{"PC1", "Terminal"}}, {"Workstation"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        ClientEnv env(
            {{"VESDIR_LDIF", ldif}, {"VESDIR_CONTEXT", "Tiny"}, {"VESDIR_CLASSMAP", c.rules}});
        NWDSContextHandle ctx = NWDSCreateContext();
        ASSERT_GT(ctx, 0);
        SetFlags(ctx, true);
        Listing l = ReadAll(ctx, "");
        EXPECT_EQ(0, l.rc);
        for (const auto& [name, cls] : c.shown) {
            // The capture makes a new variable for name because C++17 does not let a lambda
            // capture a structured binding directly.
            auto it = std::find_if(l.objects.begin(), l.objects.end(),
                                   [&name = name](const Object& o) { return o.name == name; });
            ASSERT_NE(it, l.objects.end()) << name;
            EXPECT_EQ(cls, it->baseClass) << name;
        }
        pBuf_T f = ClassFilter(ctx, c.filter);
        EXPECT_EQ(c.passed, Names(ReadAll(ctx, "", f)));
        NWDSFreeBuf(f);
        NWDSFreeContext(ctx);
    }
}

TEST(Configuration, BadLdifIsRefusedWithFileAndLineAndNothingLoaded) {
    const std::string good = "dn: o=Acme\nobjectClass: organization\n\n"
                             "dn: ou=Sales,o=Acme\nobjectClass: organizationalUnit\n\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // The second row's message ends in a line break right after "is missing", which rules out the
    // hint about a base setting; the hint belongs to the next row, where no entry is at the root.
    // The duplicate row shows that names are compared without regard to case.
    const Case cases[] = {
        {good + "dn: cn=x,ou=Sales,o=Acme\nobjectClass: person\ncn:: %%%\n",
         ": line 9: broken base64"},
        {good + "dn: cn=x,ou=Gone,o=Acme\nobjectClass: person\n",
         ": line 7: the parent of 'cn=x,ou=Gone,o=Acme' is missing\n"},
        {"dn: ou=Sales,dc=example,dc=com\nobjectClass: organizationalUnit\n",
         ": line 1: the parent of 'ou=Sales,dc=example,dc=com' is missing; a file whose top "
         "entries "
         "are not at the root is served with a base setting (base = dc=example,dc=com, or "
         "VESDIR_BASE)"},
        {good + "dn: OU=sales,o=acme\nobjectClass: organizationalUnit\n",
         ": line 7: duplicate entry 'OU=sales,o=acme' (first at line 4)"},
        {good + "dn: cn=x,ou=Sales,o=Acme\nobjectClass person\n",
         ": line 8: expected 'name: value'"},
        {good + "dn: cn=x,ou=Sales,o=Acme\ncn: x\n",
         ": line 7: entry 'cn=x,ou=Sales,o=Acme' has no objectClass"},
        {good + "dn: cn=x,,o=Acme\nobjectClass: person\n", ": line 7: bad distinguished name"},
    };
    // The counter gives each text its own file, bad0.ldif, bad1.ldif and so on, so the path in the
    // message shows which one was refused.
    int n = 0;
    for (const Case& c : cases) {
        std::string path = Temp("bad" + std::to_string(n++) + ".ldif", c.text);
        ClientEnv env({{"VESDIR_LDIF", path}});
        std::string said = RefusedContext();
        EXPECT_NE(std::string::npos, said.find(path)) << said;
        EXPECT_NE(std::string::npos, said.find(c.message)) << said;
    }
    // An escaped comma does not make a name end in the base.
    std::string outside = Temp("outside.ldif", "dn: o=Acme\nobjectClass: organization\n\n"
                                               "dn: cn=x\\,o=Acme\nobjectClass: person\n");
    ClientEnv env({{"VESDIR_LDIF", outside}, {"VESDIR_BASE", "o=Acme"}});
    std::string said = RefusedContext();
    EXPECT_NE(std::string::npos, said.find("line 4: entry 'cn=x\\,o=Acme' is not under the base"))
        << said;
}

} // namespace
