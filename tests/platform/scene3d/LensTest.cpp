/*
 * Checks that the lens keeps its values usable whatever the setters are given, and that its matrix
 * and the camera's follow the scene's convention of looking along +Z. Most lens tests push a
 * setter past a limit and read the value back; two of them also make sure that the projection
 * built from the corrected values is finite.
 */
#include <limits>

#include <gtest/gtest.h>
#include <glm/mat4x4.hpp>

#include "platform/scene3d/Camera.hpp"
#include "platform/scene3d/PerspectiveLens.hpp"

using namespace torvane::scene3d;

namespace {

bool finite(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace

TEST(LensTest, FarNeverFallsToOrBelowNear)
{
    PerspectiveLens lens(60, 20, 10000);
    lens.setFar(1);
    EXPECT_GT(lens.far(), lens.near());
    lens.setFar(20);
    EXPECT_GT(lens.far(), lens.near());
    lens.setFar(10000);
    lens.setNear(50000);  // near moving past far pushes far out
    EXPECT_EQ(lens.near(), 50000);
    EXPECT_GT(lens.far(), lens.near());
    EXPECT_TRUE(finite(lens.projection()));
}

TEST(LensTest, NearStaysPositiveAndFieldOfViewInRange)
{
    PerspectiveLens lens;
    lens.setNear(0);
    EXPECT_EQ(lens.near(), PerspectiveLens::kMinNear);
    lens.setNear(-5);
    EXPECT_EQ(lens.near(), PerspectiveLens::kMinNear);
    lens.setFieldOfView(0);
    // The angle is held between 1 and 179 degrees. The projection depends on the tangent of half
    // the angle, which is 0 at 0 degrees and has no finite value at 180.
    EXPECT_EQ(lens.fieldOfView(), 1);
    lens.setFieldOfView(200);
    EXPECT_EQ(lens.fieldOfView(), 179);
    EXPECT_TRUE(finite(lens.projection()));
}

TEST(LensTest, NonFiniteValuesAreIgnored)
{
    PerspectiveLens lens(60, 20, 10000);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        lens.setFar(bad);
        lens.setNear(bad);
        lens.setFieldOfView(bad);
        lens.setAspectRatio(bad);
    }
    // Zero is finite but no usable ratio, so it is ignored too and the ratio stays at 1.
    lens.setAspectRatio(0);
    EXPECT_EQ(lens.far(), 10000);
    EXPECT_EQ(lens.near(), 20);
    EXPECT_EQ(lens.fieldOfView(), 60);
    EXPECT_EQ(lens.aspectRatio(), 1);
}

TEST(LensTest, ProjectionMapsNearAndFarToTheDepthRangeLookingAlongZ)
{
    PerspectiveLens lens(90, 10, 1000);
    const auto ndcZ = [&](float z) {
        const glm::vec4 clip = lens.projection() * glm::vec4(0, 0, z, 1);
        // The divide by w turns clip space into the -1 to 1 depth range.
        return clip.z / clip.w;
    };
    EXPECT_NEAR(ndcZ(10), -1.0f, 1e-4f);
    EXPECT_NEAR(ndcZ(1000), 1.0f, 1e-4f);
    // The top edge of a 90 degree view is at y = z.
    const glm::vec4 top = lens.projection() * glm::vec4(0, 50, 50, 1);
    EXPECT_NEAR(top.y / top.w, 1.0f, 1e-4f);
}

TEST(CameraTest, ViewMatrixUndoesTheCameraPose)
{
    Camera camera;
    camera.setPosition({0, 100, -400});
    camera.lookAt({0, 0, 0});
    const glm::vec4 origin = camera.viewMatrix() * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(origin.x, 0, 1e-3f);
    EXPECT_NEAR(origin.y, 0, 1e-3f);
    // The camera looks straight at the origin, which must then lie on its +Z axis at their
    // distance, the root of 100² + 400², about 412.3.
    EXPECT_NEAR(origin.z, glm::length(glm::vec3(0, 100, -400)), 1e-2f);
    // A camera is never left without a lens, even when handed null.
    camera.setLens(nullptr);
    EXPECT_NE(camera.lens(), nullptr);
}
