// The files a configuration names, as the client meets them when a context is made: what is no
// file (a FIFO, a device, a folder, something huge) is refused at once with what it is, and a
// configuration file reads as its README section says (a byte-order mark, comments).
#include "client_support.h"
#include "temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace vestest;

namespace {

class FileSettings : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        fifo_ = dir_ + "/fifo";
        ASSERT_EQ(0, mkfifo(fifo_.c_str(), 0600));
        ldif_ = Write("tiny.ldif", "dn: o=Tiny\nobjectClass: organization\n\n"
                                   "dn: cn=Kim,o=Tiny\nobjectClass: inetOrgPerson\n");
    }
    std::string fifo_, ldif_;
};

TEST_F(FileSettings, WhatIsNoFileEndsTheContextAtOnceWithWhatItIs) {
    std::string sparse = Write("huge.conf", "");
    ASSERT_EQ(0, truncate(sparse.c_str(), 1L << 30));
    std::string secret = Write("huge.secret", "");
    ASSERT_EQ(0, chmod(secret.c_str(), 0600));
    ASSERT_EQ(0, truncate(secret.c_str(), 1L << 30));
    std::string crOnly = Write("cr.ldif", "dn: o=Tiny\robjectClass: organization\r");
    std::string uri = "ldap://127.0.0.1:1/";
    struct Case {
        std::map<std::string, std::string> vars;
        std::string message;
    };
    const Case cases[] = {
        {{{"VESDIR_LDIF", dir_}}, "LDIF file " + dir_ + " is a folder, not a file"},
        {{{"VESDIR_LDIF", "/dev/zero"}}, "LDIF file /dev/zero is not a regular file"},
        {{{"VESDIR_LDIF", fifo_}}, "LDIF file " + fifo_ + " is not a regular file"},
        {{{"VESDIR_LDIF", crOnly}},
         crOnly + ": line 1: a carriage return inside the line: LDIF lines end in LF or CR LF"},
        {{{"VESDIR_CONFIG", "/dev/zero"}}, "configuration file /dev/zero is not a regular file"},
        {{{"VESDIR_CONFIG", fifo_}}, "configuration file " + fifo_ + " is not a regular file"},
        {{{"VESDIR_CONFIG", sparse}}, "configuration file " + sparse + " is larger than 16 kB"},
        {{{"VESDIR_CONFIG", dir_ + "/none.conf"}},
         "configuration file " + dir_ + "/none.conf does not exist"},
        {{{"VESDIR_URI", uri}, {"VESDIR_CACERT", fifo_}},
         "CA certificate file " + fifo_ + " is not a regular file"},
        {{{"VESDIR_URI", "ldaps://127.0.0.1:1/"},
          {"VESDIR_TLS_CERT", "/dev/zero"},
          {"VESDIR_TLS_KEY", ldif_}},
         "client certificate file /dev/zero is not a regular file"},
        {{{"VESDIR_URI", uri}, {"VESDIR_BINDDN", "cn=x"}, {"VESDIR_PASSWORD_FILE", fifo_}},
         "password file " + fifo_ + " is not a regular file"},
        {{{"VESDIR_URI", uri}, {"VESDIR_BINDDN", "cn=x"}, {"VESDIR_PASSWORD_FILE", "/dev/zero"}},
         "password file /dev/zero is not a regular file"},
        {{{"VESDIR_URI", uri}, {"VESDIR_BINDDN", "cn=x"}, {"VESDIR_PASSWORD_FILE", secret}},
         "password file " + secret + " is larger than 4 kB"},
        {{{"VESDIR_LDIF", ldif_}, {"VESDIR_CODEPAGE", "abc"}},
         "VESDIR_CODEPAGE: expected a code page number, got 'abc'"},
    };
    for (const Case& c : cases) {
        ClientEnv env(c.vars);
        std::string said = RefusedContext();
        EXPECT_NE(std::string::npos, said.find(c.message)) << said;
    }
}

TEST_F(FileSettings, AConfigurationFileReadsAsDocumented) {
    struct Case {
        std::string text;
        std::string context, tree; // what it gives
    };
    const Case cases[] = {
        // A byte-order mark, as some editors write UTF-8 files.
        {"\xEF\xBB\xBFldif = tiny.ldif\ncontext = Tiny\n", "Tiny", "VESDIR_TREE"},
        // A '#' at the start of a line, or after a blank, begins a comment; elsewhere it is kept.
        {"# the tiny directory\nldif = tiny.ldif # beside this file\ncontext = Tiny\t# start\n"
         "  # indented\r\ntree = T#1 # the first\r\n",
         "Tiny", "T#1"},
    };
    for (const Case& c : cases) {
        ClientEnv env({{"VESDIR_CONFIG", Write("tiny.conf", c.text)}});
        testing::internal::CaptureStderr();
        NWDSContextHandle ctx = NWDSCreateContext();
        std::string said = testing::internal::GetCapturedStderr();
        ASSERT_GT(ctx, 0) << said;
        SetFlags(ctx, true);
        EXPECT_EQ(c.context, GetNameContext(ctx));
        char tree[NW_MAX_DN_CHARS + 1] = {};
        ASSERT_EQ(0, NWDSGetContext(ctx, DCK_TREE_NAME, tree));
        EXPECT_EQ(c.tree, tree);
        NWDSFreeContext(ctx);
    }
}

} // namespace
