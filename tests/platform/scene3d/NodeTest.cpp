/*
 * Tests a node's transform, its place in the tree and its copying, using bare nodes except where
 * bounds need a mesh. Position, rotation, scale and pivot go in through setters, and the tests
 * mostly check where the resulting matrix sends chosen points, so a wrong order of operations
 * shows up as a wrong point. Two parameterised suites run tables of rotations and look-at targets.
 * The tree tests cover moving between parents, refused cycles, disposal and lifetime under shared
 * pointers.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/Node.hpp"

using namespace torvane::scene3d;

namespace {

// The tolerance is absolute and applies per axis. A failure is reported at the lines in here, not
// at the caller's.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The w of 1 makes the matrix's translation count, so this maps points and not directions.
glm::vec3 apply(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

}  // namespace

struct RotationCase {
    glm::vec3 degrees;
    glm::vec3 point;
    glm::vec3 expected;
};

class NodeRotationTest : public ::testing::TestWithParam<RotationCase> {};

// Left-handed, Y up: +90 about Y turns forward (+Z) to the right (+X); X is applied first, then
// Y, then Z, about the fixed parent axes.
TEST_P(NodeRotationTest, RotatesPointsUnderTheWorldConvention)
{
    Node n;
    n.setRotation(GetParam().degrees);
    expectNear(apply(n.transform(), GetParam().point), GetParam().expected);
}

// The first three rows turn about one axis each; the last two combine axes so that the order
// matters. In the last row, turning about Z first would leave (0,0,1) alone and end at (1,0,0)
// instead of (0,1,0).
INSTANTIATE_TEST_SUITE_P(Table, NodeRotationTest,
                         ::testing::Values(RotationCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                                           RotationCase{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                                           RotationCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                                           // X first: (0,0,1) -> (0,-1,0); then Y leaves it; then
                                           // Z 90 takes (0,-1,0) to (1,0,0).
                                           RotationCase{{90, 45, 90}, {0, 0, 1}, {1, 0, 0}},
                                           // Y first then Z: (0,0,1) -> (1,0,0) -> (0,1,0).
                                           RotationCase{{0, 90, 90}, {0, 0, 1}, {0, 1, 0}}));

TEST(NodeTest, TransformAppliesScaleThenRotationThenPosition)
{
    Node n;
    n.setPosition({10, 20, 30});
    n.setRotation({0, 90, 0});
    n.setScale({2, 3, 4});
    // Scale makes (1,0,0) into (2,0,0), the turn about Y takes it to (0,0,-2), and the position
    // gives (10,20,28). Rotating before scaling would use the Z factor of 4 and end at z = 26.
    expectNear(apply(n.transform(), {1, 0, 0}), {10, 20, 28});
    expectNear(apply(n.transform(), {0, 1, 0}), {10, 23, 30});
}

TEST(NodeTest, PivotPointSitsAtPositionAndTurnsInPlace)
{
    Node n;
    n.setPivot({50, 0, 0});
    n.setPosition({0, 0, 0});
    n.setRotation({0, 0, 90});
    // The pivot is taken off before the rotation, so the pivot point itself lands on the node's
    // position whatever the angle.
    expectNear(apply(n.transform(), {50, 0, 0}), {0, 0, 0});
    // (60,0,0) less the pivot is (10,0,0), which 90 degrees about Z turns to (0,10,0).
    expectNear(apply(n.transform(), {60, 0, 0}), {0, 10, 0});
    // The scene position is where the pivot lands. The local origin goes elsewhere, to (0,-50,0).
    expectNear(n.scenePosition(), {0, 0, 0});
}

TEST(NodeTest, SceneTransformComposesThroughTheHierarchy)
{
    auto root = std::make_shared<Node>();
    auto parent = std::make_shared<Node>();
    auto child = std::make_shared<Node>();
    root->addChild(parent);
    parent->addChild(child);
    parent->setPosition({100, 0, 0});
    parent->setRotation({0, 90, 0});
    parent->setScale({2, 2, 2});
    child->setPosition({0, 0, 10});
    // The child's forward offset of 10 is scaled to 20 and turned to +X.
    expectNear(child->scenePosition(), {120, 0, 0});
    // In the parent's space the point is (0,1,10). Scaling gives (0,2,20), the turn (20,2,0), and
    // the parent's position (120,2,0).
    expectNear(apply(child->sceneTransform(), {0, 1, 0}), {120, 2, 0});
}

TEST(NodeTest, AxisVectorsFollowTheRotation)
{
    Node n;
    n.setRotation({0, 90, 0});
    expectNear(n.forwardVector(), {1, 0, 0});
    // Turning +Z to +X carries the old right, +X, round to -Z.
    expectNear(n.rightVector(), {0, 0, -1});
    expectNear(n.upVector(), {0, 1, 0});
}

TEST(NodeTest, MovesGoAlongTheNodesOwnAxes)
{
    Node n;
    n.setRotation({0, 90, 0});
    n.moveForward(10);
    expectNear(n.position(), {10, 0, 0});
    n.moveRight(5);
    // The node's right is scene -Z after the turn, so 5 to the right lowers z by 5.
    expectNear(n.position(), {10, 0, -5});
    n.moveUp(2);
    n.moveDown(1);
    n.moveLeft(5);
    n.moveBackward(10);
    // Left and backward undo the earlier right and forward moves; up 2 and down 1 leave y at 1.
    expectNear(n.position(), {0, 1, 0});
    // The axis gives only a direction: its length of 2 is normalised away, so the node moves 3 and
    // not 6.
    n.translate({0, 0, 2}, 3);  // parent axes: the rotation does not count
    expectNear(n.position(), {0, 1, 3});
}

TEST(NodeTest, RotateTurnsAboutTheLocalAxis)
{
    Node n;
    n.setRotation({0, 90, 0});
    // A turn about the parent's X axis would leave the forward vector at +X, so this result needs
    // the local axis.
    n.pitch(90);  // local X is scene -Z; forward (+X) pitches down
    expectNear(n.forwardVector(), {0, -1, 0});
}

struct LookAtCase {
    glm::vec3 from;
    glm::vec3 target;
};

class NodeLookAtTest : public ::testing::TestWithParam<LookAtCase> {};

TEST_P(NodeLookAtTest, ForwardPointsAtTheTargetAndUpStaysUpright)
{
    Node n;
    n.setPosition(GetParam().from);
    n.lookAt(GetParam().target);
    // Forward has unit length, so the offset to the target is normalised first. That needs from
    // and target to differ in each row of the table.
    expectNear(n.forwardVector(), glm::normalize(GetParam().target - GetParam().from));
    EXPECT_NEAR(glm::dot(n.rightVector(), {0, 1, 0}), 0.0f, 1e-4f);  // no roll
}

// In the last row the target is straight overhead, where forward is parallel to the up axis and
// their cross product vanishes. The node must still find a level right vector there.
INSTANTIATE_TEST_SUITE_P(Table, NodeLookAtTest,
                         ::testing::Values(LookAtCase{{0, 0, 0}, {0, 0, 10}}, LookAtCase{{0, 0, 0}, {10, 0, 0}},
                                           LookAtCase{{0, 100, -400}, {0, 0, 0}}, LookAtCase{{5, 5, 5}, {-3, 2, 9}},
                                           LookAtCase{{0, 0, 0}, {0, 10, 0}}));

TEST(NodeTest, NonFiniteValuesNeverReachTheTransform)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Node n;
    n.setPosition({1, 2, 3});
    n.setRotation({10, 20, 30});
    n.setScale({2, 2, 2});
    // Feeds NaN and both infinities to the setters, moves, turns and matrix input in turn. The
    // node is read only after the loop, so one value let through would spoil the final checks.
    for (float bad : {nan, inf, -inf}) {
        n.setX(bad);
        n.setY(bad);
        n.setZ(bad);
        n.setRotationX(bad);
        n.setRotationY(bad);
        n.setRotationZ(bad);
        n.setScaleX(bad);
        n.setScaleY(bad);
        n.setScaleZ(bad);
        // One bad component refuses the whole vector. Taking just the finite zeros would lose the
        // 2 and 3 already set.
        n.setPosition({bad, 0, 0});
        n.setPivot({0, bad, 0});
        n.moveForward(bad);
        n.rotate({0, 1, 0}, bad);
        n.lookAt({bad, 0, 0});
        glm::mat4 m(1.0f);
        // The matrix is the identity apart from its x translation. Accepting the remaining parts
        // would reset the rotation to 0 and the scale to 1.
        m[3][0] = bad;
        n.setTransform(m);
    }
    expectNear(n.position(), {1, 2, 3});
    expectNear(n.rotation(), {10, 20, 30});
    expectNear(n.scale(), {2, 2, 2});
}

TEST(NodeTest, SetTransformRecoversPositionRotationAndScale)
{
    Node a;
    a.setPosition({5, -6, 7});
    // Different angles can describe the same orientation, yet the test expects this very triple
    // back. Y = -35 stays clear of plus or minus 90, where the X and Z angles can no longer be
    // told apart.
    a.setRotation({20, -35, 60});
    a.setScale({1, 2, 3});
    Node b;
    b.setTransform(a.transform());
    expectNear(b.position(), a.position());
    expectNear(b.rotation(), a.rotation());
    expectNear(b.scale(), a.scale());
}

TEST(NodeTest, AddingANodeElsewhereMovesItAndCyclesAreRefused)
{
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    auto c = std::make_shared<Node>();
    a->addChild(c);
    // A node has one parent at a time, so adding c to b also takes it out of a.
    b->addChild(c);
    EXPECT_EQ(a->numChildren(), 0u);
    EXPECT_EQ(c->parent(), b.get());
    // b is already c's parent, so this would close a loop. The refusals below cover a loop in the
    // other branch and a node added to itself.
    EXPECT_FALSE(c->addChild(b));
    b->addChild(a);
    EXPECT_FALSE(a->addChild(b));
    EXPECT_FALSE(a->addChild(a));
    EXPECT_EQ(b->childAt(0), c);
    EXPECT_EQ(b->childAt(1), a);
    // An index past the end gives null rather than failing.
    EXPECT_EQ(b->childAt(2), nullptr);
    EXPECT_EQ(b->removeChildAt(0), c);
    EXPECT_EQ(c->parent(), nullptr);
    // Removal closes the gap, so a moves from index 1 to 0.
    EXPECT_EQ(b->childAt(0), a);
}

TEST(NodeTest, ChildOutlivesItsParentWhenHeldElsewhere)
{
    auto child = std::make_shared<Node>();
    {
        auto parent = std::make_shared<Node>();
        // The parent dies at the end of this block while the test still holds the child. The
        // child's link to it must be cleared then, or it would dangle.
        parent->addChild(child);
    }
    EXPECT_EQ(child->parent(), nullptr);
}

TEST(NodeTest, DisposeLeavesTheTreeAndLetsGoOfChildren)
{
    auto root = std::make_shared<Node>();
    auto node = std::make_shared<Node>();
    auto child = std::make_shared<Node>();
    root->addChild(node);
    node->addChild(child);
    // Cuts the links both ways, up to root and down to child. The objects themselves live on
    // because the test holds them.
    node->dispose();
    EXPECT_EQ(root->numChildren(), 0u);
    EXPECT_EQ(node->numChildren(), 0u);
    EXPECT_EQ(child->parent(), nullptr);
}

TEST(NodeTest, SubtreeBoundsTakeChildrenThroughTheirTransforms)
{
    auto group = std::make_shared<Node>();
    auto a = std::make_shared<Mesh>(std::make_shared<BoxGeometry>(10, 10, 10));
    auto b = std::make_shared<Mesh>(std::make_shared<BoxGeometry>(10, 10, 10));
    a->setPosition({100, 0, 0});
    b->setScale({1, 4, 1});
    group->addChild(a);
    group->addChild(b);
    const Bounds bounds = group->subtreeBounds();
    // Box a covers x 95 to 105, and b is stretched to y -20 to 20. The union runs from b's low
    // corner to a's far side in x.
    expectNear(bounds.min(), {-5, -20, -5});
    expectNear(bounds.max(), {105, 20, 5});
    // Without a mesh in the subtree the bounds stay empty, rather than shrinking to a point at the
    // origin.
    EXPECT_TRUE(Node().subtreeBounds().empty());
}

TEST(NodeTest, CloneCopiesStateAndSubtreeWithoutParent)
{
    auto root = std::make_shared<Node>();
    auto n = std::make_shared<Node>();
    root->addChild(n);
    n->setName("crate");
    n->setPosition({1, 2, 3});
    n->setVisible(false);
    auto child = std::make_shared<Node>();
    child->setName("lid");
    n->addChild(child);
    auto copy = n->clone();
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->name(), "crate");
    EXPECT_FALSE(copy->visible());
    expectNear(copy->position(), {1, 2, 3});
    ASSERT_EQ(copy->numChildren(), 1u);
    // The child is copied as well, not shared: a node has one parent, so sharing it would pull it
    // out of the original.
    EXPECT_NE(copy->childAt(0), child);
    EXPECT_EQ(copy->childAt(0)->name(), "lid");
}
