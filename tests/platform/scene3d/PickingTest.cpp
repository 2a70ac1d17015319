/*
 * Tests picking from the bare ray up to pointer events. First come ray hits on triangles and
 * bounds, then picks through a node tree, then a view that turns surface points into rays and
 * sends pointer input to the mesh under them. Most scenes use cubes of side 100 on the +Z axis, so
 * a cube centred at z = 500 shows its near face at 450. The view remembers the pressed and hovered
 * mesh between calls, so the order of the pointer calls in a test is part of what it checks.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/PlaneGeometry.hpp"
#include "platform/scene3d/RayPicker.hpp"
#include "platform/scene3d/View.hpp"

using namespace torvane::scene3d;

namespace {

// Mouse input is switched on because a pick with the default scope passes over meshes without it.
// Size is the full side, so the faces lie size / 2 from the centre.
std::shared_ptr<Mesh> cube(const glm::vec3& position, float size = 100)
{
    auto m = std::make_shared<Mesh>(std::make_shared<BoxGeometry>(size, size, size));
    m->setPosition(position);
    m->setMouseEnabled(true);
    return m;
}

// A 200 x 100 view with the camera at the origin looking along +Z.
struct Stage {
    // The size must be set before rays are asked for: it gives the aspect ratio of 2 and the
    // middle of the surface at (100, 50).
    Stage() { view.setSurfaceSize(200, 100); }
    View view;
    glm::vec2 centre{100, 50};
};

// The screen column of a scene point at (x, 0, z) in the Stage's view (60 degree vertical field
// of view over 100 pixels).
float column(float x, float z) { return 100 + x / z * 50 / std::tan(glm::radians(30.0f)); }

// The tolerance is per axis. Checks of ray directions pass a tighter one, since 0.01 on a unit
// vector would let through a turn of about half a degree.
void expectNear(const glm::vec3& a, const glm::vec3& b, float tol = 1e-2f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(RayTest, TriangleHitsInsideAndMissesOutsideAndBehind)
{
    const glm::vec3 a(-1, -1, 5), b(-1, 1, 5), c(1, -1, 5);
    EXPECT_NEAR(Ray({-0.5f, -0.5f, 0}, {0, 0, 1}).intersectTriangle(a, b, c)->distance, 5.0f, 1e-5f);
    // The slanted edge runs along x + y = 0 and the triangle lies where the sum is negative. This
    // point is inside the square around the triangle but beyond that edge.
    EXPECT_FALSE(Ray({0.9f, 0.9f, 0}, {0, 0, 1}).intersectTriangle(a, b, c));
    // The triangle's plane is met at a negative distance, which must count as a miss.
    EXPECT_FALSE(Ray({-0.5f, -0.5f, 0}, {0, 0, -1}).intersectTriangle(a, b, c));
    EXPECT_FALSE(Ray({-0.5f, -0.5f, 0}, {1, 0, 0}).intersectTriangle(a, b, c));  // parallel
    EXPECT_FALSE(Ray({0, 0, 0}, {0, 0, 1}).intersectTriangle(a, a, c));          // degenerate
}

TEST(RayTest, BoundsEntryDistance)
{
    const Bounds box({-1, -1, 4}, {1, 1, 6});
    EXPECT_NEAR(*Ray({0, 0, 0}, {0, 0, 1}).intersectBounds(box), 4.0f, 1e-6f);
    // The ray starts inside the box, so the entry distance is 0 and not the -1 of the face behind
    // it.
    EXPECT_EQ(*Ray({0, 0, 5}, {0, 0, 1}).intersectBounds(box), 0.0f);
    // The ray runs parallel to the x faces and starts outside them (3 against 1), so no distance
    // along it can bring it in.
    EXPECT_FALSE(Ray({3, 0, 0}, {0, 0, 1}).intersectBounds(box));
    // Empty bounds hold no points, so they cannot be hit even by a ray through the origin.
    EXPECT_FALSE(Ray({0, 0, 0}, {0, 0, 1}).intersectBounds(Bounds()));
}

TEST(PickingTest, RayThroughTheCentreOfACubeHitsItsNearFace)
{
    auto root = std::make_shared<Node>();
    auto box = cube({0, 0, 500});
    root->addChild(box);
    const auto hit = RayPicker::pick(*root, Ray({0, 0, 0}, {0, 0, 1}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->mesh, box);
    EXPECT_NEAR(hit->distance, 450.0f, 1e-2f);
    expectNear(hit->scenePosition, {0, 0, 450});
    // The same hit in the cube's own space: 450 - 500 = -50, the near face.
    expectNear(hit->localPosition, {0, 0, -50});
    expectNear(hit->sceneNormal, {0, 0, -1});
}

TEST(PickingTest, RayBesideACubeMisses)
{
    auto root = std::make_shared<Node>();
    root->addChild(cube({0, 0, 500}));
    // The cube ends at x = 50, so a ray at x = 60 passes 10 units clear of it.
    EXPECT_FALSE(RayPicker::pick(*root, Ray({60, 0, 0}, {0, 0, 1})));
}

TEST(PickingTest, OfTwoCubesInLineTheNearerIsHitWhateverTheirOrder)
{
    // Both orders of adding are tried, so neither the first nor the last hit found can pass for
    // the nearest one.
    for (bool nearFirst : {true, false}) {
        auto root = std::make_shared<Node>();
        auto nearCube = cube({0, 0, 300});
        auto farCube = cube({0, 0, 700});
        root->addChild(nearFirst ? nearCube : farCube);
        root->addChild(nearFirst ? farCube : nearCube);
        const auto hit = RayPicker::pick(*root, Ray({0, 0, 0}, {0, 0, 1}));
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->mesh, nearCube);
    }
}

TEST(PickingTest, TransformsOfMeshAndParentsCount)
{
    auto root = std::make_shared<Node>();
    auto group = std::make_shared<Node>();
    group->setPosition({0, 0, 500});
    group->setRotation({0, 45, 0});
    auto box = cube({0, 0, 0});
    box->setScale({1, 1, 3});
    group->addChild(box);
    root->addChild(group);
    // Rotated 45 degrees about Y, the box's long Z axis now runs diagonally; a ray along +X at
    // z = 500 + 100 still meets it (the long axis spans 150 either side).
    const auto hit = RayPicker::pick(*root, Ray({-1000, 0, 600}, {1, 0, 0}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->mesh, box);
    // The uneven scale stretches directions, so the normal has to be brought back to unit length
    // after it is taken to scene space.
    EXPECT_NEAR(glm::length(hit->sceneNormal), 1.0f, 1e-4f);
}

TEST(PickingTest, HiddenAndMouseDisabledMeshesAreNotPicked)
{
    auto root = std::make_shared<Node>();
    auto hidden = cube({0, 0, 300});
    hidden->setVisible(false);
    auto deaf = cube({0, 0, 500});
    deaf->setMouseEnabled(false);
    auto target = cube({0, 0, 700});
    for (auto& m : {hidden, deaf, target}) root->addChild(m);
    // The default scope skips both nearer cubes, one for being hidden and the other for its mouse
    // setting, and reaches the one at 700.
    EXPECT_EQ(RayPicker::pick(*root, Ray({0, 0, 0}, {0, 0, 1}))->mesh, target);
    // AllMeshes lifts only the mouse setting. The hidden cube at 300 is still passed over, so the
    // answer is the one at 500.
    EXPECT_EQ(RayPicker::pick(*root, Ray({0, 0, 0}, {0, 0, 1}), PickScope::AllMeshes)->mesh, deaf);
}

TEST(PickingTest, MeshFlattenedByZeroScaleIsStillHitWithFiniteResults)
{
    auto root = std::make_shared<Node>();
    auto box = cube({0, 0, 500});
    // A zero scale leaves the scene transform without an inverse, so the pick cannot rely on
    // taking the ray into local space that way.
    box->setScaleZ(0);  // a square at z = 500
    root->addChild(box);
    const auto hit = RayPicker::pick(*root, Ray({10, 10, 0}, {0, 0, 1}));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 500.0f, 1e-2f);
    EXPECT_TRUE(std::isfinite(hit->sceneNormal.x) && std::isfinite(hit->sceneNormal.z));
    // Front and back faces now coincide at z = 500, so the normal may point either way and only
    // its size along z is checked.
    EXPECT_NEAR(std::fabs(hit->sceneNormal.z), 1.0f, 1e-4f);
    // The local x is still known because only the z axis was flattened.
    EXPECT_NEAR(hit->localPosition.x, 10.0f, 1e-2f);
}

TEST(PickingTest, BoundsSetByHandDoNotNarrowPicking)
{
    auto root = std::make_shared<Node>();
    auto box = cube({0, 0, 500});
    // Much smaller than the cube, whose faces reach 50. The ray at (40, 40) lies outside these
    // bounds but inside the face, so it would miss if picking trusted them.
    box->setBounds(Bounds({-1, -1, -1}, {1, 1, 1}));
    root->addChild(box);
    EXPECT_EQ(box->bounds().max(), glm::vec3(1, 1, 1));
    EXPECT_TRUE(RayPicker::pick(*root, Ray({40, 40, 0}, {0, 0, 1})));
    // Drops the bounds set by hand and goes back to those of the geometry.
    box->resetBounds();
    EXPECT_EQ(box->bounds().max(), glm::vec3(50, 50, 50));
}

TEST(PickingTest, FlatPlaneIsHitFromAbove)
{
    auto root = std::make_shared<Node>();
    auto plane = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(100, 100));
    plane->setMouseEnabled(true);
    root->addChild(plane);
    const auto hit = RayPicker::pick(*root, Ray({25, 100, 25}, {0, -1, 0}));
    ASSERT_TRUE(hit);
    expectNear(hit->sceneNormal, {0, 1, 0});
    // The plane spans -50 to 50, so x = 25 gives u = (25 + 50) / 100 = 0.75. For v the count runs
    // down from the far edge: (50 - 25) / 100 = 0.25.
    EXPECT_NEAR(hit->uv.x, 0.75f, 1e-4f);
    EXPECT_NEAR(hit->uv.y, 0.25f, 1e-4f);  // the far edge is the picture's top
}

TEST(ViewTest, RayThroughTheCentreRunsAlongTheCameraForward)
{
    Stage s;
    s.view.camera()->setPosition({0, 100, -400});
    s.view.camera()->lookAt({0, 0, 0});
    const Ray ray = s.view.rayAt(s.centre);
    // The middle of the surface must give the camera's forward, which is the offset from
    // (0,100,-400) to the origin, normalised.
    expectNear(ray.direction(), glm::normalize(glm::vec3(0, -100, 400)), 1e-4f);
}

TEST(ViewTest, UnprojectReachesTheFrustumEdgesAtTheVerticalFieldOfView)
{
    Stage s;
    // Half of 90 degrees has a tangent of 1, so half the view's height equals the depth.
    s.view.camera()->lens()->setFieldOfView(90);
    // At depth 100 a 90 degree vertical view spans 100 up and, at aspect 2, 200 to the right.
    expectNear(s.view.unproject({200, 0}, 100), {200, 100, 100});
    // Surface y runs down while scene y runs up, so the bottom left corner comes out at negative x
    // and y. Depth is measured along the camera's forward: z is 100, though the corner itself is
    // about 245 units away.
    expectNear(s.view.unproject({0, 100}, 100), {-200, -100, 100});
    expectNear(s.view.unproject(s.centre, 10), {0, 0, 10});
}

TEST(ViewTest, ScaledCameraStillLooksAndPicksStraight)
{
    Stage s;
    s.view.scene()->addChild(cube({0, 0, 500}));
    // With a scale of zero, a ray taken through the camera's full transform would have no
    // direction left. The camera's scale must therefore play no part in rays or picks.
    s.view.camera()->setScale({0, 0, 0});
    const Ray ray = s.view.rayAt(s.centre);
    expectNear(ray.direction(), {0, 0, 1}, 1e-5f);
    EXPECT_TRUE(s.view.pickAt(s.centre));
}

TEST(ViewTest, PickingHonoursTheRectangleAndTheFarPlane)
{
    Stage s;
    s.view.scene()->addChild(cube({0, 0, 500}));
    // The view now covers x 50 to 150 of the surface, so (100, 50) is still its middle while (20,
    // 50) falls to its left.
    s.view.setRect({50, 0, 100, 100});
    EXPECT_TRUE(s.view.pickAt({100, 50}));
    EXPECT_FALSE(s.view.pickAt({20, 50}));  // outside the view's rectangle
    // The near face is at 450, beyond a far plane of 400, so what the view would not draw is not
    // picked either.
    s.view.camera()->lens()->setFar(400);
    EXPECT_FALSE(s.view.pickAt({100, 50}));
}

TEST(ViewTest, TouchAtACubesCentreClicksItAndBesideItDoesNot)
{
    Stage s;
    auto box = cube({0, 0, 500});
    s.view.scene()->addChild(box);
    std::vector<PointerEvent> events;
    // Events are stored as copies, so they can be checked after the dispatch is over.
    box->addPointerListener(PointerEventType::Click, [&](const PointerEvent& e) { events.push_back(e); });
    s.view.pointerDown(s.centre);
    s.view.pointerUp(s.centre);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mesh, box.get());
    expectNear(events[0].scenePosition, {0, 0, 450});
    expectNear(events[0].sceneNormal, {0, 0, -1});
    // At its near face the cube covers under 10 pixels either side of the centre, so (5, 5) meets
    // nothing and the count stays at 1.
    s.view.pointerDown({5, 5});
    s.view.pointerUp({5, 5});
    EXPECT_EQ(events.size(), 1u);
}

TEST(ViewTest, ClickNeedsPressAndReleaseOverTheSameMesh)
{
    Stage s;
    auto left = cube({-100, 0, 500});
    auto right = cube({100, 0, 500});
    s.view.scene()->addChild(left);
    s.view.scene()->addChild(right);
    int clicks = 0;
    for (auto& m : {left, right})
        m->addPointerListener(PointerEventType::Click, [&](const PointerEvent&) { ++clicks; });
    // Aims at the middle of the left cube's near face: 100 - 100 / 450 * 86.6 is about column 81.
    // The right one is near 119.
    const glm::vec2 overLeft = {column(-100, 450), 50};
    const glm::vec2 overRight = {column(100, 450), 50};
    // Makes sure the two points really meet different cubes; otherwise a count of no clicks would
    // prove nothing.
    ASSERT_EQ(s.view.pickAt(overLeft)->mesh, left);
    ASSERT_EQ(s.view.pickAt(overRight)->mesh, right);
    s.view.pointerDown(overLeft);
    // A press on one mesh and a release on another is a click for neither.
    s.view.pointerUp(overRight);
    EXPECT_EQ(clicks, 0);
}

TEST(ViewTest, OverAndOutFollowThePointerAcrossMeshes)
{
    Stage s;
    auto left = cube({-100, 0, 500});
    auto right = cube({100, 0, 500});
    s.view.scene()->addChild(left);
    s.view.scene()->addChild(right);
    std::vector<std::string> log;
    // The listeners run after this loop has ended, so they keep their own copies of the type and
    // the name. The log is shared by reference to record the order across both meshes.
    for (auto& [mesh, name] : {std::pair{left, "left"}, std::pair{right, "right"}})
        for (auto type : {PointerEventType::MouseOver, PointerEventType::MouseOut, PointerEventType::MouseMove})
            mesh->addPointerListener(type, [&log, type, n = std::string(name)](const PointerEvent&) {
                log.push_back(n + ":" + std::string(pointerEventName(type)));
            });
    s.view.pointerMove({column(-100, 450), 50});
    // Still on the left cube, so this adds a move but no second over.
    s.view.pointerMove({column(-90, 450), 50});
    // No mesh lies here: the left cube gets its out, and nothing receives the move.
    s.view.pointerMove({100, 50});  // the gap between them
    s.view.pointerMove({column(100, 450), 50});
    // Goes straight from one cube to the other. The old mesh must get its out before the new one
    // gets its over, and the move comes last.
    s.view.pointerMove({column(-100, 450), 50});
    // Leaving the surface ends the hover, so the left cube gets an out without a further move.
    s.view.pointerLeave();
    EXPECT_EQ(
        log, (std::vector<std::string>{"left:mouseOver3d", "left:mouseMove3d", "left:mouseMove3d", "left:mouseOut3d",
                                       "right:mouseOver3d", "right:mouseMove3d", "right:mouseOut3d", "left:mouseOver3d",
                                       "left:mouseMove3d", "left:mouseOut3d"}));
}

TEST(ViewTest, DownUpDoubleClickAndWheelReachTheMeshUnderThePointer)
{
    Stage s;
    auto box = cube({0, 0, 500});
    s.view.scene()->addChild(box);
    std::vector<std::string> log;
    float delta = 0;
    for (auto type : {PointerEventType::MouseDown, PointerEventType::MouseUp, PointerEventType::Click,
                      PointerEventType::DoubleClick, PointerEventType::MouseWheel})
        box->addPointerListener(type, [&, type](const PointerEvent& e) {
            log.emplace_back(pointerEventName(type));
            // Summed over the five events, so the total of 3 needs the wheel's amount to arrive
            // once and the others to add nothing.
            delta += e.delta;
        });
    s.view.pointerDown(s.centre);
    s.view.pointerUp(s.centre);
    // Adds a double click alone; the log below has no extra down, up or click for it.
    s.view.pointerDoubleClick(s.centre);
    s.view.pointerWheel(s.centre, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"mouseDown3d", "mouseUp3d", "click3d", "doubleClick3d", "mouseWheel3d"}));
    EXPECT_EQ(delta, 3);
}

TEST(ViewTest, ListenerThatRemovesAndReleasesItsMeshIsSafe)
{
    Stage s;
    auto box = cube({0, 0, 500});
    std::weak_ptr<Mesh> watch = box;
    s.view.scene()->addChild(box);
    int later = 0;
    box->addPointerListener(PointerEventType::MouseDown, [&](const PointerEvent& e) {
        // Uses the event's mesh because box has been reset by the time this runs. Dispatch must
        // keep the mesh alive until it is finished, although the scene lets go of it here.
        e.mesh->dispose();  // leaves the scene and drops its listeners
    });
    box->addPointerListener(PointerEventType::MouseDown, [&](const PointerEvent&) { ++later; });
    // Drops the test's own hold, leaving the mesh to the scene. From here on watch can tell
    // whether something else still keeps it.
    box.reset();
    s.view.pointerDown(s.centre);
    EXPECT_EQ(later, 0);
    // The view may remember the pressed mesh, but it must not own it, or the mesh would outlive
    // its removal.
    EXPECT_TRUE(watch.expired());
    // The mesh pressed before is gone, so the release and the move must cope with a remembered
    // mesh that no longer exists.
    s.view.pointerUp(s.centre);
    s.view.pointerMove(s.centre);
}

TEST(PointerEventTest, NamesRoundTrip)
{
    for (auto type : {PointerEventType::Click, PointerEventType::MouseDown, PointerEventType::MouseUp,
                      PointerEventType::MouseMove, PointerEventType::MouseOver, PointerEventType::MouseOut,
                      PointerEventType::DoubleClick, PointerEventType::MouseWheel})
        EXPECT_EQ(pointerEventTypeNamed(pointerEventName(type)), type);
    EXPECT_EQ(pointerEventName(PointerEventType::DoubleClick), "doubleClick3d");
    // Lookup goes by the event's own name, such as "click3d", not by the enumerator's spelling,
    // and an unknown name gives an empty result.
    EXPECT_FALSE(pointerEventTypeNamed("Click"));
}
