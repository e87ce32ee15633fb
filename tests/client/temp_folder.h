// A test's own folder under /tmp, removed after it, and an alarm that ends a test an open
// waiting on a FIFO would otherwise hang.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vestest {

class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        alarm(60);
        char pattern[] = "/tmp/ves-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override {
        alarm(0);
        ASSERT_EQ(0, system(("chmod -R u+rwx " + dir_ + "; rm -rf " + dir_).c_str()));
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir_;
};

} // namespace vestest
