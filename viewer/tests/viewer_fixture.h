// A test that starts its own blockpeek.exe and closes it afterwards.
#pragma once

#include <optional>

#include <gtest/gtest.h>

#include "viewer_testing.h"

namespace viewer_test {

class ViewerTest : public testing::Test {
protected:
    void SetUp() override {
        try {
            viewer_.emplace(viewer_driver::Viewer::Start());
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }

    viewer_driver::Viewer& viewer() { return *viewer_; }

private:
    std::optional<viewer_driver::Viewer> viewer_;
};

}  // namespace viewer_test
