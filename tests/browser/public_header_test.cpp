// The host header from C and C++: the same record layout and values the browser reads.
#include "browser/browser.h"

#include <gtest/gtest.h>

extern "C" int PublicHeaderFromC(BrowseStart* out, const char* const* classes);

TEST(BrowserPublicHeader, CRecordMatchesTheBrowsersRecord) {
    const char* const classes[] = {"User", nullptr};
    BrowseStart start = {};
    EXPECT_EQ(PublicHeaderFromC(&start, classes), 5);
    EXPECT_EQ(start.classNames, classes);
    ASSERT_NE(start.objectHook, nullptr);
    EXPECT_EQ(reinterpret_cast<ObjectHook2>(start.objectHook)("Bob", 5), HOOK_SKIP);
    EXPECT_STREQ(VESDIR32_BROWSER_CLASS, BROWSER_CLASS_NAME);
}
