// Helpers for the directory client's tests: the environment a context is created from, and
// whole listings read back batch by batch through the entry points.
#pragma once

#include "client/nwapi.h"
#include "client/service.h"
#include "tests/client/entry_points.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace vestest {

// CPU time the calling thread has used, where the client does its waiting.
inline double ThreadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A test setting: the variable when set, else what the build put in (VES_TEST_<name>).
inline std::string Setting(const char* name) {
    const char* v = getenv(name);
    if (v && *v) return v;
    static const std::map<std::string, std::string> built{
        {"VES_SOURCE_DIR", VES_TEST_SOURCE_DIR}, {"VES_BINARY_DIR", VES_TEST_BINARY_DIR},
        {"VES_SLAPD_URI", VES_TEST_SLAPD_URI},   {"VES_SLAPD_BASE", VES_TEST_SLAPD_BASE},
        {"VES_SLAPD_DIR", VES_TEST_SLAPD_DIR},   {"VES_SLAPD_DATA", VES_TEST_SLAPD_DATA},
        {"VES_SLAPD_PORT", VES_TEST_SLAPD_PORT}};
    auto it = built.find(name);
    return it == built.end() ? "" : it->second;
}

// Sets VESDIR_ variables for one scope and clears every other one.
class ClientEnv {
  public:
    explicit ClientEnv(const std::map<std::string, std::string>& vars) {
        for (const char* k : kKeys) {
            const char* old = getenv(k);
            if (old) saved_[k] = old;
            unsetenv(k);
        }
        for (const auto& [k, v] : vars)
            setenv(k.c_str(), v.c_str(), 1);
        Vesc_DropCachedDirectories();
    }
    ~ClientEnv() {
        for (const char* k : kKeys)
            unsetenv(k);
        for (const auto& [k, v] : saved_)
            setenv(k.c_str(), v.c_str(), 1);
        Vesc_DropCachedDirectories();
    }

  private:
    static constexpr const char* kKeys[] = {
        "VESDIR_CONFIG",    "VESDIR_LDIF",          "VESDIR_URI",      "VESDIR_BASE",
        "VESDIR_BINDDN",    "VESDIR_PASSWORD_FILE", "VESDIR_STARTTLS", "VESDIR_TLS_VERIFY",
        "VESDIR_CACERT",    "VESDIR_TREE",          "VESDIR_CONTEXT",  "VESDIR_TIMEOUT",
        "VESDIR_PAGESIZE",  "VESDIR_CODEPAGE",      "VESDIR_CLASSMAP", "VESDIR_PASSWORD",
        "VESDIR_SASL_MECH", "VESDIR_TLS_CERT",      "VESDIR_TLS_KEY",  "VESDIR_REFERRALS"};
    std::map<std::string, std::string> saved_;
};

struct Object {
    std::string name;
    uint32_t flags;
    std::string baseClass;
};

struct Listing {
    NWDSCCODE rc = 0; // first error, 0 when the listing ended normally
    std::vector<Object> objects;
    int batches = 0;
    std::vector<int32_t> handles;
};

// Reads one listing to its end (or first error). filter: null for NWDSList.
inline Listing ReadAll(NWDSContextHandle ctx, const char* base, pBuf_T filter = nullptr,
                       int32_t scope = DS_SEARCH_SUBORDINATES, bool search = false,
                       size_t bufferSize = NW_DEFAULT_BUFFER_SIZE) {
    Listing out;
    pBuf_T buf = nullptr;
    EXPECT_EQ(0, NWDSAllocBuf(bufferSize, &buf));
    int32_t iter = NW_NO_MORE_ITERATIONS;
    do {
        NWDSCCODE rc = search || filter ? NWDSSearch(ctx, base, scope, 1, filter, 1, 0, nullptr,
                                                     &iter, 0, nullptr, buf)
                                        : NWDSList(ctx, base, &iter, buf);
        if (rc) {
            out.rc = rc;
            break;
        }
        ++out.batches;
        out.handles.push_back(iter);
        uint32_t count = 0;
        EXPECT_EQ(0, NWDSGetObjectCount(ctx, buf, &count));
        for (uint32_t i = 0; i < count; ++i) {
            char name[NW_MAX_DN_CHARS + 1];
            uint32_t attrs = 99;
            Object_Info_T info;
            EXPECT_EQ(0, NWDSGetObjectName(ctx, buf, name, &attrs, &info));
            out.objects.push_back({name, info.objectFlags, info.baseClass});
        }
        char name[NW_MAX_DN_CHARS + 1];
        EXPECT_EQ(ERR_BUFFER_EMPTY, NWDSGetObjectName(ctx, buf, name, nullptr, nullptr));
    } while (iter != NW_NO_MORE_ITERATIONS);
    NWDSFreeBuf(buf);
    return out;
}

inline std::vector<std::string> Names(const Listing& l) {
    std::vector<std::string> out;
    for (const auto& o : l.objects)
        out.push_back(o.name);
    std::sort(out.begin(), out.end());
    return out;
}

// The class filter the browser builds: (Object Class = a) or (Object Class = b) ...
inline pBuf_T ClassFilter(NWDSContextHandle ctx, const std::vector<std::string>& classes) {
    pBuf_T buf = nullptr;
    EXPECT_EQ(0, NWDSAllocBuf(NW_DEFAULT_BUFFER_SIZE, &buf));
    EXPECT_EQ(0, NWDSInitBuf(ctx, DSV_SEARCH_FILTER, buf));
    pFilter_Cursor_T cur = nullptr;
    EXPECT_EQ(0, NWDSAllocFilter(&cur));
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(0, NWDSAddFilterToken(cur, FTOK_LPAREN, nullptr, 0));
        EXPECT_EQ(0, NWDSAddFilterToken(cur, FTOK_ANAME, "Object Class", SYN_CLASS_NAME));
        EXPECT_EQ(0, NWDSAddFilterToken(cur, FTOK_EQ, nullptr, 0));
        EXPECT_EQ(0, NWDSAddFilterToken(cur, FTOK_AVAL, classes[i].c_str(), SYN_CI_STRING));
        EXPECT_EQ(0, NWDSAddFilterToken(cur, FTOK_RPAREN, nullptr, 0));
        if (i + 1 < classes.size()) {
            EXPECT_EQ(0, NWDSAddFilterToken(cur, FTOK_OR, nullptr, 0));
        }
    }
    EXPECT_EQ(0, NWDSAddFilterToken(cur, FTOK_END, nullptr, 0));
    EXPECT_EQ(0, NWDSPutFilter(ctx, buf, cur, nullptr));
    return buf;
}

inline std::string GetNameContext(NWDSContextHandle ctx) {
    char out[NW_MAX_DN_CHARS + 1] = "";
    EXPECT_EQ(0, NWDSGetContext(ctx, DCK_NAME_CONTEXT, out));
    return out;
}

inline void SetFlags(NWDSContextHandle ctx, bool typeless) {
    uint32_t flags = 0;
    ASSERT_EQ(0, NWDSGetContext(ctx, DCK_FLAGS, &flags));
    if (typeless)
        flags |= DCV_TYPELESS_NAMES;
    else
        flags = (flags & ~DCV_TYPELESS_NAMES) | DCV_CANONICALIZE_NAMES;
    ASSERT_EQ(0, NWDSSetContext(ctx, DCK_FLAGS, &flags));
}

// A fixture whose tests each get a typeless context of their own, made after the fixture's
// members (its ClientEnv among them) and freed before them; the code page is put back to 1252.
template <class Base = ::testing::Test> class ContextTest : public Base {
  protected:
    void SetUp() override {
        ctx_ = NWDSCreateContext();
        ASSERT_GT(ctx_, 0) << "context creation failed";
        SetFlags(ctx_, true);
    }
    void TearDown() override {
        if (ctx_ > 0) {
            EXPECT_EQ(0, NWDSFreeContext(ctx_));
        }
        NWInitUnicodeTables(1, 1252);
    }
    NWDSContextHandle ctx_ = -1;
};

// A context the current variables must refuse (-328): what the client said on standard error.
inline std::string RefusedContext() {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_CONTEXT_CREATION, NWDSCreateContext());
    return testing::internal::GetCapturedStderr();
}

} // namespace vestest
