// What only the LDAP backend has: binding, paging and its absence, TLS, lost connections.
#include "client_support.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vestest;

namespace {

// Runs the client against a live test server and checks binding, TLS, paging, size limits and
// reconnecting. A test builds its settings with Vars, puts them in force with a ClientEnv, and
// only then makes a context through Opened, because settings are read when the context is made.
// The server is contacted by the first call that needs it, so most failures show in Read or
// ReadAll. Results are judged by return code, by captured standard error and by the client's count
// of LDAP requests. SpareServer gives a test a server that it can stop without disturbing the
// others.
std::string Dir() {
    return Setting("VES_SLAPD_DIR");
}
int Port() {
    return std::stoi(Setting("VES_SLAPD_PORT"));
}

// Entries in extra replace the defaults of the same name, so a test can swap the URI or the
// context but cannot remove one.
std::map<std::string, std::string> Vars(std::map<std::string, std::string> extra = {}) {
    std::map<std::string, std::string> v{{"VESDIR_URI", Setting("VES_SLAPD_URI")},
                                         {"VESDIR_BASE", Setting("VES_SLAPD_BASE")},
                                         {"VESDIR_CONTEXT", "Sales.Acme"}};
    for (auto& [k, val] : extra)
        v[k] = val;
    return v;
}

// The main server's ldaps port is two above its plain one; the port between them is left unused,
// and a test below relies on that.
std::string Ldaps() {
    return "ldaps://127.0.0.1:" + std::to_string(Port() + 2) + "/";
}

// The server's local socket, in its folder.
std::string Ldapi() {
    std::string uri = "ldapi://";
    for (char ch : Dir() + "/ldapi")
        uri += ch == '/' ? std::string("%2F") : std::string(1, ch);
    return uri;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Writes the text with a line end, closes the file and then sets its mode; chmod is not subject to
// the umask, so 0644 really is readable by others. The file stays behind, so tests that run in
// parallel need different names.
std::string PrivateFile(const std::string& name, const std::string& text, mode_t mode = 0600) {
    std::string path = Setting("VES_BINARY_DIR") + "/tests/client/" + name;
    {
        std::ofstream out(path);
        out << text << "\n";
    }
    chmod(path.c_str(), mode);
    return path;
}

// Owns a context for one scope, set to typeless names. It does not report a failed creation, so
// tests check ctx where that matters. It must not be copied, as both copies would free the same
// handle.
struct Opened {
    NWDSContextHandle ctx;
    explicit Opened() : ctx(NWDSCreateContext()) {
        if (ctx > 0) SetFlags(ctx, true);
    }
    ~Opened() {
        if (ctx > 0) NWDSFreeContext(ctx);
    }
    NWDSCCODE At(const char* name) { return NWDSSetContext(ctx, DCK_NAME_CONTEXT, name); }
    // Only the return code counts here; the full name and the object's details are dropped.
    NWDSCCODE Read(const char* name) {
        char full[NW_MAX_DN_CHARS + 1];
        Object_Info_T info;
        return NWDSReadObjectInfo(ctx, name, full, &info);
    }
};

TEST(Ldap, BindsWithThePasswordFromAFileAndKeepsItOutOfMessages) {
    {
        ClientEnv env(Vars({{"VESDIR_BINDDN", "cn=manager," + Setting("VES_SLAPD_BASE")},
                            {"VESDIR_PASSWORD_FILE", Dir() + "/manager.pw"}}));
        Opened o;
        ASSERT_GT(o.ctx, 0);
        Listing l = ReadAll(o.ctx, "");
        EXPECT_EQ(0, l.rc);
        EXPECT_FALSE(l.objects.empty());
    }
    // The process number makes the text distinctive, so finding it in the output could only mean
    // that the password was printed.
    std::string wrong = "not-the-password-" + std::to_string(getpid());
    ClientEnv env(Vars({{"VESDIR_BINDDN", "cn=manager," + Setting("VES_SLAPD_BASE")},
                        {"VESDIR_PASSWORD_FILE", PrivateFile("wrong.pw", wrong)}}));
    testing::internal::CaptureStderr();
    Opened o;
    // A wrong password does not stop the context from being made; the bind fails at the first
    // request.
    ASSERT_GT(o.ctx, 0);
    EXPECT_EQ(ERR_FAILED_AUTHENTICATION, ReadAll(o.ctx, "").rc);
    // A second call has to fail in the same way, not as a missing entry or a lost connection.
    EXPECT_EQ(ERR_FAILED_AUTHENTICATION, o.Read("Alice"));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("cn=manager")) << said;
    EXPECT_EQ(std::string::npos, said.find(wrong)) << "the password was shown";
}

// The manager's half shows that the entry exists under this very name, so the anonymous refusal
// cannot come from a misspelt one.
TEST(Ldap, AnEntryTheServerWithholdsIsNoAccessNotMissing) {
    {
        ClientEnv env(Vars());
        Opened o;
        testing::internal::CaptureStderr();
        EXPECT_EQ(ERR_NO_ACCESS, o.Read(".OU=Vault.OU=Accounts"));
        EXPECT_EQ(ERR_NO_ACCESS, ReadAll(o.ctx, ".OU=Vault.OU=Accounts").rc);
        testing::internal::GetCapturedStderr();
    }
    ClientEnv env(Vars({{"VESDIR_BINDDN", "cn=manager," + Setting("VES_SLAPD_BASE")},
                        {"VESDIR_PASSWORD_FILE", Dir() + "/manager.pw"}}));
    Opened o;
    EXPECT_EQ(0, o.Read(".OU=Vault.OU=Accounts"));
    EXPECT_EQ(0, o.Read(".Vault.Accounts"));
}

TEST(Ldap, RefusesAPasswordFileOrClientKeyOthersCanRead) {
    std::string pw = PrivateFile("open.pw", "whatever", 0644);
    std::string key = PrivateFile("open.key", "whatever", 0644);
    // The second setup uses the certificate that binds successfully in the next test, so only the
    // key's mode is left to object to.
    const std::map<std::string, std::string> setups[] = {
        {{"VESDIR_BINDDN", "cn=manager," + Setting("VES_SLAPD_BASE")},
         {"VESDIR_PASSWORD_FILE", pw}},
        {{"VESDIR_URI", Ldaps()},
         {"VESDIR_SASL_MECH", "EXTERNAL"},
         {"VESDIR_TLS_CERT", Dir() + "/client.pem"},
         {"VESDIR_TLS_KEY", key}},
    };
    for (const auto& s : setups) {
        ClientEnv env(Vars(s));
        testing::internal::CaptureStderr();
        // File modes are checked while the context is made, before any server is asked, unlike a
        // wrong password.
        EXPECT_EQ(ERR_CONTEXT_CREATION, NWDSCreateContext());
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Has(said, "chmod 600")) << said;
        // Both files hold this word, so neither the password nor the key text may appear in the
        // message.
        EXPECT_FALSE(Has(said, "whatever"));
    }
}

// ou=Vault is readable by the manager only: seeing it shows that the bind really happened.
TEST(Ldap, SaslExternalBindsOverTheLocalSocketOrWithAClientCertificate) {
    // The field vault is the code expected from reading the unit, and also decides whether it must
    // appear in its parent's listing and whether standard error must stay empty.
    struct Case {
        const char* how;
        std::map<std::string, std::string> vars;
        NWDSCCODE vault;
    };
    const Case cases[] = {
        {"ldapi", {{"VESDIR_URI", Ldapi()}, {"VESDIR_SASL_MECH", "EXTERNAL"}}, 0},
        {"ldapi, anonymous", {{"VESDIR_URI", Ldapi()}}, ERR_NO_ACCESS},
        {"client certificate",
         {{"VESDIR_URI", Ldaps()},
          {"VESDIR_CACERT", Dir() + "/ca.pem"},
          {"VESDIR_SASL_MECH", "external"},
          {"VESDIR_TLS_CERT", Dir() + "/client.pem"},
          {"VESDIR_TLS_KEY", Dir() + "/client.key"}},
         0},
    };
    // One case spells the mechanism in lower case, which has to work like EXTERNAL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ClientEnv env(Vars(c.vars));
        testing::internal::CaptureStderr();
        Opened o;
        ASSERT_GT(o.ctx, 0);
        EXPECT_EQ(c.vault, o.Read(".OU=Vault.OU=Accounts"));
        std::vector<std::string> names = Names(ReadAll(o.ctx, ".Accounts"));
        // Both sides are truth values: Vault is listed exactly once if it can be read, and
        // otherwise not exactly once.
        EXPECT_EQ(c.vault == 0, std::count(names.begin(), names.end(), "Vault") == 1);
        std::string said = testing::internal::GetCapturedStderr();
        if (c.vault == 0) {
            EXPECT_EQ("", said);
        }
    }
}

// A mechanism that wants a password is not given one, and nothing is asked on the terminal.
TEST(Ldap, ASaslMechanismThatWantsAPasswordFailsWithoutOne) {
    ClientEnv env(Vars({{"VESDIR_URI", Ldapi()}, {"VESDIR_SASL_MECH", "PLAIN"}}));
    testing::internal::CaptureStderr();
    Opened o;
    ASSERT_GT(o.ctx, 0);
    EXPECT_EQ(ERR_FAILED_AUTHENTICATION, o.Read("Alice"));
    std::string said = testing::internal::GetCapturedStderr();
    // The expected text stops before the thing asked for, so the check does not depend on how that
    // is worded.
    EXPECT_TRUE(Has(said, "the SASL mechanism PLAIN asks for a")) << said;
}

// A base the server does not have, or does not let this bind read, fails the connection with
// a word on which it is; listed, it would be an empty tree.
TEST(Ldap, ABaseThatIsMissingOrHiddenIsSaidSo) {
    const std::string base = Setting("VES_SLAPD_BASE"), uri = Setting("VES_SLAPD_URI");
    const std::string vault = "ou=Vault,ou=Accounts," + base;
    const std::map<std::string, std::string> manager{
        {"VESDIR_BINDDN", "cn=manager," + base}, {"VESDIR_PASSWORD_FILE", Dir() + "/manager.pw"}};
    struct Case {
        std::string base;
        bool bound;
        NWDSCCODE rc;
        std::string said; // after "vesdir client: ", empty for nothing
    } const cases[] = {
        {"dc=wrong,dc=test", false, ERR_NO_SUCH_ENTRY,
         "the base DN 'dc=wrong,dc=test' does not exist on " + uri},
        {"ou=Nope," + base, true, ERR_NO_SUCH_ENTRY,
         "the base DN 'ou=Nope," + base + "' does not exist on " + uri},
        {vault, false, ERR_NO_ACCESS,
         "the base DN '" + vault + "' on " + uri +
             " cannot be read by this bind; the server lets no anonymous client read it: bind "
             "with --bind DN --password-file FILE (binddn, password_file) or --sasl GSSAPI "
             "(sasl_mech)"},
        {vault, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + (c.bound ? " bound" : " anonymous"));
        // The default context Sales.Acme does not exist below these bases, so the listing starts
        // at the root.
        std::map<std::string, std::string> vars{{"VESDIR_BASE", c.base},
                                                {"VESDIR_CONTEXT", "[Root]"}};
        // insert keeps keys that are already there; the manager's two settings do not overlap with
        // the base and context.
        if (c.bound) vars.insert(manager.begin(), manager.end());
        ClientEnv env(Vars(vars));
        testing::internal::CaptureStderr();
        Opened o;
        ASSERT_GT(o.ctx, 0);
        Listing l = ReadAll(o.ctx, "");
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.rc, l.rc);
        // Compares the whole output, so a message that is repeated or followed by another fails as
        // well.
        EXPECT_EQ(c.said.empty() ? "" : "vesdir client: " + c.said + "\n", said);
    }
}

// cn=manager,dc=strict,dc=test may bind only over TLS.
TEST(Ldap, ASimpleBindRefusedForWantOfTlsSaysHowToGetIt) {
    std::map<std::string, std::string> strict{{"VESDIR_BINDDN", "cn=manager,dc=strict,dc=test"},
                                              {"VESDIR_PASSWORD_FILE", Dir() + "/manager.pw"}};
    {
        ClientEnv env(Vars(strict));
        testing::internal::CaptureStderr();
        Opened o;
        ASSERT_GT(o.ctx, 0);
        // The code is no access rather than failed authentication, as the password itself is
        // right: the same file binds further down.
        EXPECT_EQ(ERR_NO_ACCESS, o.Read("Alice"));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Has(said, "vesdir client: " + Setting("VES_SLAPD_URI") +
                                  ": the server refuses a simple bind without TLS "
                                  "(Confidentiality required: confidentiality required); use "
                                  "ldaps://, --starttls (starttls = yes) or --sasl GSSAPI "
                                  "(sasl_mech = GSSAPI)\n"))
            << said;
    }
    // Adds only STARTTLS and the CA to the same name and password, so success shows that
    // encryption was all that was lacking.
    strict["VESDIR_STARTTLS"] = "yes";
    strict["VESDIR_CACERT"] = Dir() + "/ca.pem";
    ClientEnv env(Vars(strict));
    Opened o;
    EXPECT_EQ(0, o.Read("Alice"));
}

TEST(Ldap, ReadsThirtyThousandEntriesInAtMostSixtyRequests) {
    ClientEnv env(Vars());
    Opened o;
    ASSERT_EQ(0, o.At("Big"));
    // Counted from after the context is set, so that finding Big is not part of the sum.
    long before = Vesc_LdapRequestCount();
    Listing l = ReadAll(o.ctx, "");
    long requests = Vesc_LdapRequestCount() - before;
    EXPECT_EQ(0, l.rc);
    EXPECT_EQ(30000u, l.objects.size());
    // 30,000 entries in 60 requests is 500 a request; smaller pages, or a request for each entry,
    // would go over.
    EXPECT_LE(requests, 60);
}

// The browser shows its context's path by the typeless form of the context's full name,
// without the leading dot, and of that form again: the entries it names are known once the
// context is, so the server is not asked (a look-up of "Big" under ou=Big reads its 30,000
// children), and the form still names the context (the unit, not the group beside it).
TEST(Ldap, TheContextsOwnNameMadeTypelessAsksNoServer) {
    // The third case is typed throughout and in lower case. Helpdesk keeps its type because a
    // group beside it has the same value, while Siblings and shapes lose theirs, and the spelling
    // becomes the directory's.
    const struct {
        const char* context;
        const char* path;
    } cases[] = {
        {"Big", "Big"},
        {"OU=Helpdesk.Siblings.shapes", "OU=Helpdesk.Siblings.shapes"},
        {"ou=helpdesk.ou=siblings.dc=shapes", "OU=Helpdesk.Siblings.shapes"},
    };
    for (const auto& c : cases) {
        ClientEnv env(Vars());
        Opened o;
        ASSERT_EQ(0, o.At(c.context));
        char name[NW_MAX_DN_CHARS + 1], path[NW_MAX_DN_CHARS + 1], again[NW_MAX_DN_CHARS + 1];
        ASSERT_EQ(0, NWDSGetContext(o.ctx, DCK_NAME_CONTEXT, name));
        // Setting the context and reading its name may ask the server; only the two conversions
        // that follow have to do without it.
        long before = Vesc_LdapRequestCount();
        ASSERT_EQ(0, NWDSRemoveAllTypes(o.ctx, name, path)) << c.context;
        ASSERT_EQ(0, NWDSRemoveAllTypes(o.ctx, path, again)) << c.context;
        EXPECT_EQ(0, Vesc_LdapRequestCount() - before) << c.context;
        EXPECT_STREQ(c.path, path) << c.context;
        EXPECT_STREQ(c.path, again) << c.context;
    }
}

// A server that refuses paging for this bind name, or a client told not to page: the plain
// search hits the server's size limit, and the listing ends with an error, not short.
TEST(Ldap, WithoutPagingASizeLimitEndsTheListingWithAnError) {
    const std::map<std::string, std::string> setups[] = {
        {{"VESDIR_BINDDN", "cn=nopage,ou=Accounts," + Setting("VES_SLAPD_BASE")},
         {"VESDIR_PASSWORD_FILE", Dir() + "/nopage.pw"}},
        {{"VESDIR_PAGESIZE", "0"}},
    };
    for (const auto& s : setups) {
        ClientEnv env(Vars(s));
        Opened o;
        ASSERT_GT(o.ctx, 0);
        // Sales.Acme stays under the limit, so the same setup lists it completely; this ties the
        // later error to size and not to the bind or the missing paging itself.
        Listing small = ReadAll(o.ctx, "");
        EXPECT_EQ(0, small.rc); // below the limit all is well
        EXPECT_GT(small.objects.size(), 20u);
        ASSERT_EQ(0, o.At("Big"));
        Listing big = ReadAll(o.ctx, "");
        EXPECT_EQ(ERR_SIZE_LIMIT_EXCEEDED, big.rc);
        // Entries that arrived before the limit are still handed out, at most the 500 the server
        // allows, and the error code tells the caller that the list is not whole.
        EXPECT_GT(big.objects.size(), 0u);
        EXPECT_LE(big.objects.size(), 500u);
    }
}

// A refused certificate says why on standard error (the box shows the transport failure): an
// unknown issuer, a CA other than the one named and a certificate for another host each get
// their own advice, and no other.
TEST(Ldap, ChecksServerCertificatesUnlessToldNotTo) {
    std::string ldaps = Ldaps();
    std::string ca = Dir() + "/ca.pem";
    std::string other = Dir() + "/other-ca.pem";
    std::string byName = "ldaps://localhost:" + std::to_string(Port() + 2) + "/";
    const std::string failed = ": the server's certificate failed verification (";
    const std::string unknownIssuer = "issuer is unknown", otherHost = "does not match";
    const std::string nameTheCa = "; name the CA that issued it with cacert (VESDIR_CACERT)";
    const std::string notThatCa = "; it was not issued by the CA in ";
    const std::string useTheName = "; use the host name the certificate was made for";
    // Each case is checked against all five fragments: those in its parts must appear, and the
    // others must not. A new piece of advice belongs in this list too, or its wrong use goes
    // unnoticed.
    const std::string all[] = {unknownIssuer, otherHost, nameTheCa, notThatCa, useTheName};
    struct Case {
        std::map<std::string, std::string> vars;
        NWDSCCODE rc;
        std::string start;              // what standard error begins with; empty: nothing said
        std::vector<std::string> parts; // of all[], the ones said
    };
    const Case cases[] = {
        {{{"VESDIR_STARTTLS", "yes"}, {"VESDIR_CACERT", ca}}, 0, "", {}},
        {{{"VESDIR_STARTTLS", "yes"}},
         ERR_TRANSPORT_FAILURE,
         Setting("VES_SLAPD_URI") + failed,
         {unknownIssuer, nameTheCa}},
        {{{"VESDIR_URI", ldaps}, {"VESDIR_CACERT", ca}}, 0, "", {}},
        {{{"VESDIR_URI", ldaps}},
         ERR_TRANSPORT_FAILURE,
         ldaps + failed,
         {unknownIssuer, nameTheCa}},
        {{{"VESDIR_URI", ldaps}, {"VESDIR_CACERT", other}},
         ERR_TRANSPORT_FAILURE,
         ldaps + failed,
         {unknownIssuer, notThatCa}},
        {{{"VESDIR_STARTTLS", "yes"}, {"VESDIR_CACERT", other}},
         ERR_TRANSPORT_FAILURE,
         Setting("VES_SLAPD_URI") + failed,
         {unknownIssuer, notThatCa}},
        {{{"VESDIR_URI", byName}, {"VESDIR_CACERT", ca}},
         ERR_TRANSPORT_FAILURE,
         byName + failed,
         {otherHost, useTheName}},
        {{{"VESDIR_STARTTLS", "yes"}, {"VESDIR_TLS_VERIFY", "no"}}, 0, "", {}},
    };
    for (const Case& c : cases) {
        std::string setup;
        for (const auto& [k, v] : c.vars)
            setup += k + "=" + v + " ";
        SCOPED_TRACE(setup);
        ClientEnv env(Vars(c.vars));
        testing::internal::CaptureStderr();
        Opened o;
        ASSERT_GT(o.ctx, 0);
        EXPECT_EQ(c.rc, o.Read("Alice"));
        std::string said = testing::internal::GetCapturedStderr();
        // Successful setups must be silent, including the one that turns verification off and
        // names no CA.
        if (c.start.empty()) {
            EXPECT_EQ("", said);
            continue;
        }
        EXPECT_EQ(0u, said.find("vesdir client: " + c.start)) << said;
        for (const std::string& part : all) {
            bool want = std::find(c.parts.begin(), c.parts.end(), part) != c.parts.end();
            EXPECT_EQ(want, Has(said, part)) << part << " in: " << said;
        }
        // That fragment ends just before the file name, so this checks that the CA file named is
        // the one configured.
        if (Has(said, notThatCa)) {
            EXPECT_TRUE(Has(said, notThatCa + other)) << said;
        }
        EXPECT_FALSE(Has(said, "cannot connect")) << said;
    }
}

// Nothing listens: that is said as such, not as a certificate problem.
TEST(Ldap, AServerThatIsNotThereIsATransportFailure) {
    for (const char* scheme : {"ldap", "ldaps"}) {
        // This port lies between the main server's plain and ldaps ports, where nothing listens.
        std::string uri = std::string(scheme) + "://127.0.0.1:" + std::to_string(Port() + 1) + "/";
        ClientEnv env(Vars({{"VESDIR_URI", uri}, {"VESDIR_TIMEOUT", "2"}}));
        testing::internal::CaptureStderr();
        Opened o;
        ASSERT_GT(o.ctx, 0); // the context is the client's; the server is asked when needed
        EXPECT_EQ(ERR_TRANSPORT_FAILURE, o.Read("Alice"));
        EXPECT_EQ(ERR_TRANSPORT_FAILURE, ReadAll(o.ctx, "").rc);
        char out[NW_MAX_DN_CHARS + 1];
        EXPECT_EQ(ERR_TRANSPORT_FAILURE, NWDSCanonicalizeName(o.ctx, "x", out));
        std::string said = testing::internal::GetCapturedStderr();
        // Both schemes must give the same wording; with ldaps a failed connection could easily
        // pass for a TLS problem.
        EXPECT_TRUE(
            Has(said, "vesdir client: cannot connect to " + uri + " (Can't contact LDAP server)\n"))
            << said;
        EXPECT_FALSE(Has(said, "certificate")) << said;
        EXPECT_FALSE(Has(said, "TLS")) << said;
    }
}

// A server of its own (one per test, as tests run in parallel), stopped and started while a
// context uses it.
class SpareServer : public ::testing::Test {
  protected:
    void Start(int slot) {
        // Slot 0 takes 4 and 6 above the main port, slot 1 takes 5 and 7. A slot 2 would land on
        // 6, the ldaps port of slot 0, so a third server needs another spacing.
        port_ = Port() + 4 + slot; // its ldaps port is two further
        dir_ = Setting("VES_BINARY_DIR") + "/slapd-spare" + std::to_string(slot);
        ASSERT_EQ(0, Script("start " + dir_ + " " + std::to_string(port_)));
        // Made here and not as a plain member because the port is known only now. Tests must call
        // Start before they make a context.
        env_ = std::make_unique<ClientEnv>(
            Vars({{"VESDIR_URI", "ldap://127.0.0.1:" + std::to_string(port_) + "/"},
                  {"VESDIR_PAGESIZE", "10"}, // a batch spans pages: the next one needs the server
                  {"VESDIR_TIMEOUT", "3"}}));
    }
    // The test's own context is already freed, as it lives in the test body. The settings go next,
    // then the server, if Start got as far as naming its folder.
    void TearDown() override {
        env_.reset();
        if (!dir_.empty()) Script("stop " + dir_);
    }
    // Runs the server script with 2,000 users, the count the listings below expect, and returns
    // the status from system, 0 for success. Only standard output is dropped, so the script's
    // errors still show.
    int Script(const std::string& args) {
        std::string cmd = "VES_SLAPD_USERS=2000 " + Setting("VES_SOURCE_DIR") +
                          "/scripts/slapd.sh " + args + " >/dev/null";
        return system(cmd.c_str());
    }
    int Pause() { return Script("pause " + dir_); }
    int Resume() { return Script("resume " + dir_); }
    int port_ = 0;
    std::string dir_;
    std::unique_ptr<ClientEnv> env_;
};

TEST_F(SpareServer, StoppingItFailsTheNextBatchAndStartingItMakesTheNextListingWork) {
    Start(0);
    Opened o;
    ASSERT_EQ(0, o.At("Big"));
    pBuf_T buf;
    ASSERT_EQ(0, NWDSAllocBuf(NW_DEFAULT_BUFFER_SIZE, &buf));
    int32_t iter = -1;
    ASSERT_EQ(0, NWDSList(o.ctx, "", &iter, buf));
    // A value other than -1 shows that the listing is unfinished, so the next batch cannot come
    // from what is already held.
    ASSERT_NE(-1, iter);
    ASSERT_EQ(0, Pause());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_TRANSPORT_FAILURE, NWDSList(o.ctx, "", &iter, buf));
    // A failed batch ends the listing: the handle is back at -1 and there is nothing to resume.
    EXPECT_EQ(-1, iter);
    EXPECT_EQ(ERR_TRANSPORT_FAILURE, o.Read("user00001"));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(0, Resume());
    // The same context recovers by itself; it is not made anew after the failure.
    EXPECT_EQ(0, o.Read("user00001"));
    Listing l = ReadAll(o.ctx, "");
    EXPECT_EQ(0, l.rc);
    // The full count shows that the new listing starts from the beginning and keeps nothing of the
    // broken one.
    EXPECT_EQ(2000u, l.objects.size());
    NWDSFreeBuf(buf);
}

TEST_F(SpareServer, ALostConnectionIsRetriedOnceOnTheNextCall) {
    Start(1);
    Opened o;
    ASSERT_EQ(0, o.At("Big"));
    // Opens the connection that is about to be lost; without this read the later one would simply
    // be the first.
    ASSERT_EQ(0, o.Read("user00002"));
    // The server goes away and comes back between two calls: the next call reconnects.
    ASSERT_EQ(0, Pause());
    // Nothing is called while the server is away, so the client first meets the dead connection in
    // the next read.
    ASSERT_EQ(0, Resume());
    // A different user from the one read before, so the answer cannot come from that earlier read.
    // The caller sees plain success, not a transport failure.
    EXPECT_EQ(0, o.Read("user00003"));
    Listing l = ReadAll(o.ctx, "");
    EXPECT_EQ(0, l.rc);
    EXPECT_EQ(2000u, l.objects.size());
}

} // namespace
