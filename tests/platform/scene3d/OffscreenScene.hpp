#pragma once

#include <gtest/gtest.h>

#include "platform/scene3d/OffscreenSurface.hpp"

namespace torvane::scene3d::testing {

// A test on an offscreen surface opened for each test and closed before the fixture's own
// members go.
class OffscreenScene : public ::testing::Test, protected OffscreenSurface {
protected:
    OffscreenScene() : OffscreenSurface(false) {}
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

}  // namespace torvane::scene3d::testing
