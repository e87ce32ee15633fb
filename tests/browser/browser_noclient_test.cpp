// Without a complete directory client the browser refuses to browse, and says why.
#include "browser_host.h"

#include <gtest/gtest.h>

using namespace browser_test;

TEST(BrowserNoClient, StartClosesWithTheNoClientReason) {
    LoadLibraryOnce(BinaryDir() + "/tests/browser/fakeclient/incomplete");
    ASSERT_EQ(LibCompletedNDSInit(), 0);
    Host h;
    ASSERT_TRUE(IsWindow(h.browser));
    h.Start(0);
    EXPECT_EQ(Seen().closeReasons, std::vector<LPARAM>{BROWSE_CLOSE_NOCLIENT});
    EXPECT_FALSE(IsWindow(h.browser));
    EXPECT_TRUE(Seen().boxes.empty());
}
