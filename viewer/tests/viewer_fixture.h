// A test that starts its own blockpeek.exe and closes it afterwards.
#pragma once

#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "testing/viewer/viewer_testing.h"

namespace viewer_test {

class ViewerTest : public testing::Test {
protected:
    void SetUp() override {
        auto started = viewer_driver::Viewer::Start();
        if (!started) FAIL() << started.error();
        viewer_.emplace(std::move(*started));
    }

    viewer_driver::Viewer& viewer() { return *viewer_; }

private:
    std::optional<viewer_driver::Viewer> viewer_;
};

}  // namespace viewer_test
