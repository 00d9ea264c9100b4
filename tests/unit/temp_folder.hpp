#pragma once
// A test fixture that gives each test a fresh folder of its own (made by mkdtemp, so
// private and never shared with another run), removed with all it holds afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace shell::testing {

class temp_folder_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (std::filesystem::path(::testing::TempDir()) / "quillabront-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr) << name;
        root = name;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
};

} // namespace shell::testing
