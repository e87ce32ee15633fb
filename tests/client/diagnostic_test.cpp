// The client's last words, read back as a host without a terminal reads them.
#include "client_support.h"
#include "include/vesdir32.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vestest;

namespace {

// LastLine both looks for this text and cuts it off. Its sizeof counts the terminator, hence the
// minus one there.
const char kLead[] = "vesdir client: ";

// The last line standard error got, without the client's lead.
std::string LastLine(const std::string& said) {
    // One closing newline is dropped first. Left in place, it would be the newline that rfind
    // finds, and the last line would come out empty.
    std::string text = said.substr(0, said.size() - (said.ends_with('\n') ? 1 : 0));
    text = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    // A line without the lead gives an empty string, so output that did not come from the client
    // cannot pass for its words.
    return text.starts_with(kLead) ? text.substr(sizeof kLead - 1) : "";
}

// Hands back the text and puts the call's own result in count: above zero when there is something
// to say, 0 when there is nothing, an error code when refused. Context 0 asks for the process's
// record.
std::string Diagnostic(intptr_t context, int32_t* count) {
    // Zeroed, so a call that writes nothing still reads as an empty string.
    char text[1024] = {};
    *count = VesdirGetLastDiagnostic(context, text, sizeof text);
    return text;
}

std::string WrongPasswordFile() {
    std::string path = Setting("VES_BINARY_DIR") + "/tests/client/diagnostic_wrong.pw";
    // The stream is a temporary, so the file is written and closed before chmod runs.
    std::ofstream(path) << "not-the-password\n";
    chmod(path.c_str(), 0600);
    return path;
}

} // namespace

// What a failed call wrote is kept for its context and for the process; a context that asked
// nothing of the same directory has nothing to say.
TEST(Diagnostic, AFailedCallsWordsAreKeptForItsContext) {
    std::string down =
        "ldap://127.0.0.1:" + std::to_string(std::stoi(Setting("VES_SLAPD_PORT")) + 1);
    const struct {
        const char* what;
        std::map<std::string, std::string> vars;
        NWDSCCODE rc;
    } cases[] = {
        {"wrong password",
         {{"VESDIR_BINDDN", "cn=manager," + Setting("VES_SLAPD_BASE")},
          {"VESDIR_PASSWORD_FILE", WrongPasswordFile()}},
         ERR_FAILED_AUTHENTICATION},
        {"server down", {{"VESDIR_URI", down}, {"VESDIR_TIMEOUT", "2"}}, ERR_TRANSPORT_FAILURE},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> vars{{"VESDIR_URI", Setting("VES_SLAPD_URI")},
                                                {"VESDIR_BASE", Setting("VES_SLAPD_BASE")}};
        // The case's own variables replace the defaults, as VESDIR_URI does for the server that is
        // down.
        for (const auto& [k, v] : c.vars)
            vars[k] = v;
        ClientEnv env(vars);
        // Both contexts are made under the same variables but only one makes the failing call,
        // which shows whose record it lands in.
        NWDSContextHandle idle = NWDSCreateContext(), used = NWDSCreateContext();
        ASSERT_GT(idle, 0) << c.what;
        ASSERT_GT(used, 0) << c.what;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.rc, ReadAll(used, "[Root]").rc) << c.what;
        std::string said = testing::internal::GetCapturedStderr();
        std::string line = LastLine(said);
        ASSERT_FALSE(line.empty()) << c.what << ": " << said;

        int32_t count = 0;
        EXPECT_EQ(line, Diagnostic(used, &count)) << c.what;
        EXPECT_GT(count, 0) << c.what;
        EXPECT_EQ(line, Diagnostic(0, &count)) << c.what;
        EXPECT_EQ("", Diagnostic(idle, &count)) << c.what;
        EXPECT_EQ(0, count) << c.what;
        NWDSFreeContext(idle);
        NWDSFreeContext(used);
    }
}

// A context the client could not make leaves its reason with the process; a short buffer gets
// whole characters of it.
TEST(Diagnostic, TheProcesssRecordHoldsWhatNoContextCouldAndIsCutAtWholeCharacters) {
    ClientEnv env(
        std::map<std::string, std::string>{{"VESDIR_LDIF", "/nonexistent/мир/каталог.ldif"}});
    // An earlier test in the same process may have left a record, so only the growth is checked.
    int32_t before = 0;
    Diagnostic(0, &before);
    testing::internal::CaptureStderr();
    EXPECT_LT(NWDSCreateContext(), 0);
    std::string line = LastLine(testing::internal::GetCapturedStderr());
    ASSERT_NE(std::string::npos, line.find("каталог")) << line;
    int32_t count = 0;
    EXPECT_EQ(line, Diagnostic(0, &count));
    EXPECT_GT(count, before);
    // From room for the terminator alone up to room for the whole line and its terminator.
    for (size_t size = 1; size <= line.size() + 1; size++) {
        std::string text(size, '\x7f');
        VesdirGetLastDiagnostic(0, text.data(), (int32_t)size);
        text.resize(strlen(text.c_str()));
        EXPECT_EQ(0u, line.find(text)) << size;
        EXPECT_LE(text.size(), size - 1) << size;
        // A UTF-8 character has at most four bytes, so a whole-character cut gives up at most
        // three. With size 10, nine bytes fit and at least six must be used.
        if (size - 1 < line.size()) {
            EXPECT_GE(text.size() + 3, size - 1) << size;
        }
        // The first byte left out must not be a continuation byte (10xxxxxx), or the cut went
        // through a character.
        EXPECT_TRUE(text.size() == line.size() || ((unsigned char)line[text.size()] & 0xC0) != 0x80)
            << "cut inside a character at " << size;
    }
}

TEST(Diagnostic, RefusesAnUnknownContextAndAMissingBuffer) {
    int32_t count = 0;
    EXPECT_EQ("", Diagnostic(0x7ffffff0, &count));
    EXPECT_EQ(ERR_BAD_CONTEXT, count);
    EXPECT_EQ(ERR_INVALID_REQUEST, VesdirGetLastDiagnostic(0, nullptr, 8));
    // Without a buffer, a size of zero is accepted where a size of 8 is refused.
    EXPECT_GE(VesdirGetLastDiagnostic(0, nullptr, 0), 0);
}
