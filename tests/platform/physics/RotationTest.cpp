/*
 * Checks the conversion between Euler angles in degrees and Bullet rotations in both directions.
 * One parameterised suite turns a vector and compares it with a hand-worked result, which pins the
 * axis order and the sense of each turn. The other converts angles to a rotation and back, which
 * pins the inverse.
 */
#include "platform/physics/Rotation.hpp"

#include <gtest/gtest.h>

#include "platform/physics/Units.hpp"

namespace torvane::physics {
namespace {

struct Turn {
    glm::vec3 degrees;
    glm::vec3 vector;
    glm::vec3 turned;
};

class RotationTurns : public testing::TestWithParam<Turn> {};

// X is applied first, then Y, then Z, about fixed axes.
TEST_P(RotationTurns, AppliesXThenYThenZAboutFixedAxes)
{
    const Turn& turn = GetParam();
    const glm::vec3 got = Units::toGlm(Rotation::fromDegrees(turn.degrees) * Units::toBullet(turn.vector));
    EXPECT_NEAR(got.x, turn.turned.x, 1e-5);
    EXPECT_NEAR(got.y, turn.turned.y, 1e-5);
    EXPECT_NEAR(got.z, turn.turned.z, 1e-5);
}

// The two-angle cases tell the axis order apart. For {0, 90, 90}, Y carries +Z to +X and Z then
// carries +X to +Y; with Z first, +Z would stay put and end at +X.
INSTANTIATE_TEST_SUITE_P(Cases, RotationTurns,
                         testing::Values(Turn{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                                         Turn{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                                         Turn{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                                         // Rx first carries up to forward, then Ry to right.
                                         Turn{{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
                                         Turn{{0, 90, 90}, {0, 0, 1}, {0, 1, 0}}));

class RotationRoundTrip : public testing::TestWithParam<glm::vec3> {};

TEST_P(RotationRoundTrip, DegreesComeBackAsGiven)
{
    const glm::vec3 degrees = GetParam();
    const glm::vec3 back = Rotation::toDegrees(Rotation::fromDegrees(degrees));
    EXPECT_NEAR(back.x, degrees.x, 1e-3);
    EXPECT_NEAR(back.y, degrees.y, 1e-3);
    EXPECT_NEAR(back.z, degrees.z, 1e-3);
}

// With Y at 90, X and Z turn about the same line, so (45, 90, 0) and (55, 90, 10) are one
// rotation. The last two cases pass only if toDegrees puts the whole turn into X and leaves Z at
// 0.
INSTANTIATE_TEST_SUITE_P(Cases, RotationRoundTrip,
                         testing::Values(glm::vec3(0), glm::vec3(30, 0, 0), glm::vec3(0, -45, 0), glm::vec3(10, 20, 30),
                                         glm::vec3(-170, 80, 120), glm::vec3(45, 90, 0), glm::vec3(-60, -90, 0)));

}  // namespace
}  // namespace torvane::physics
