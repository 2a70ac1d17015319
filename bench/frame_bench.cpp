// One engine frame with 500 dynamic cubes falling onto a plane, against a bare loop that makes
// the same Bullet step on the same bodies. The engine frame runs with the real physics world
// and the frame loop's own order (camera, overlays, view, step, tweens); the view and the
// overlays are the engine tests' stand-ins, since the player has no 3D view service yet, so
// neither side makes GL draw calls. Limit: 1.3 times.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "RatioReport.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyPlane.hpp"
#include "objects3d/PhysicsHarness.hpp"

namespace {

using namespace torvane;

constexpr int kCubes = 500;
constexpr int kRow = 10;            // 10 x 10 cubes a layer, 5 layers
constexpr double kSpacing = 110.0;  // display units: cubes of 100 with a gap
constexpr double kStep = 1.0 / 60.0;

glm::dvec3 cubePlace(int i)
{
    const int layer = i / (kRow * kRow), inLayer = i % (kRow * kRow);
    return {(inLayer % kRow - kRow / 2) * kSpacing, 100 + layer * kSpacing, (inLayer / kRow - kRow / 2) * kSpacing};
}

void EngineFrame500Cubes(benchmark::State& state)
{
    testing::PhysicsHarness h;
    h.engine->physicsAutoSpeed = false;  // one fixed step a frame, as the bare loop makes
    auto ground = std::make_shared<MyPlane>();
    ground->setSize(scene3d::Dimension::Width, 3000);
    ground->setSize(scene3d::Dimension::Height, 3000);
    ground->setStatic(true);
    ground->setCollision(true);
    h.add(ground, "ground");
    for (int i = 0; i < kCubes; ++i) {
        auto cube = std::make_shared<MyCube>();
        const glm::dvec3 at = cubePlace(i);
        cube->setX(at.x);
        cube->setY(at.y);
        cube->setZ(at.z);
        cube->setCollision(true);
        h.add(cube, "cube");
    }
    for (auto _ : state) h.frames(1);
}
BENCHMARK(EngineFrame500Cubes)->Iterations(600);

enum class Sleep { No, Yes };

void bareStep(benchmark::State& state, Sleep sleep)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -10, 0));
    btBoxShape groundShape(btVector3(15, 0.005f, 15));
    btBoxShape cubeShape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    const auto add = [&](btCollisionShape& shape, btScalar mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape.calculateLocalInertia(mass, inertia);
        motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
        bodies.push_back(std::make_unique<btRigidBody>(mass, motions.back().get(), &shape, inertia));
        // The player's bodies never sleep; neither do these, so both steps solve the same work.
        if (sleep == Sleep::No) bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    };
    add(groundShape, 0, btVector3(0, 0, 0));
    for (int i = 0; i < kCubes; ++i) {
        const glm::dvec3 at = cubePlace(i) / 100.0;
        add(cubeShape, 1, btVector3(btScalar(at.x), btScalar(at.y), btScalar(at.z)));
    }
    for (auto _ : state) {
        world.stepSimulation(btScalar(kStep), 3, btScalar(kStep));
        // What the engine reads back each frame: every body's place.
        for (const auto& body : bodies) benchmark::DoNotOptimize(body->getWorldTransform().getOrigin());
    }
    for (const auto& body : bodies) world.removeRigidBody(body.get());
}

void BareBulletStep500Cubes(benchmark::State& state) { bareStep(state, Sleep::No); }
BENCHMARK(BareBulletStep500Cubes)->Iterations(600);
// Bullet's default: resting bodies sleep. Shows what the player's never-sleeping bodies cost.
void BareBulletStep500SleepingCubes(benchmark::State& state) { bareStep(state, Sleep::Yes); }
BENCHMARK(BareBulletStep500SleepingCubes)->Iterations(600);

}  // namespace

int main(int argc, char** argv)
{
    return torvane::bench::runWithRatios(
        argc, argv,
        {{"EngineFrame500Cubes/iterations:600", "BareBulletStep500Cubes/iterations:600", 1.3},
         {"EngineFrame500Cubes/iterations:600", "BareBulletStep500SleepingCubes/iterations:600", 0}});
}
