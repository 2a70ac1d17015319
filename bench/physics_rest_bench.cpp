// The engine's physics step against the bare Bullet step of the same scene, both in this one
// process and interleaved (one engine step, then one bare step, each timed on the thread's
// CPU clock), so a change of the machine's load falls on both alike.
//
// Rest (limit 1.3): 500 and 5000 cubes resting on a floor, asleep, against Bullet's own step
// with its normal sleeping. Falling (limit 1.3): 5000 cubes falling apart from each other,
// awake on both sides. The engine's step is what the frame loop calls: Bullet's step, then the
// skins of the bodies that moved and the contact reports.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <time.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RatioReport.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/physics/RigidBody.hpp"

namespace {

using namespace torvane;

constexpr double kStep = 1.0 / 60.0;
constexpr double kSpacing = 150.0;  // display units: cubes of 100 with a gap of 50
constexpr int kSettleSteps = 240;   // four seconds: at rest and asleep (Bullet sleeps after two)

enum class Scene { Resting, Falling };

// Where cube i stands, in display units: resting, one layer on the floor (top at y 0); falling,
// a block of layers high above, none touching another.
glm::dvec3 place(Scene scene, int i, int count)
{
    const int row = int(std::ceil(std::sqrt(scene == Scene::Resting ? count : count / 16.0)));
    const int layer = i / (row * row), inLayer = i % (row * row);
    const double half = (row - 1) * kSpacing / 2;
    const double y = scene == Scene::Resting ? 50.0 : 5000.0 + layer * kSpacing;
    return {inLayer % row * kSpacing - half, y, inLayer / row * kSpacing - half};
}

double floorWidth(int count) { return (std::ceil(std::sqrt(count)) + 2) * kSpacing; }

// The engine's side: the real objects on the engine with its physics world.
struct EngineScene {
    EngineScene(Scene scene, int count)
    {
        if (scene == Scene::Resting) {
            auto floor = std::make_shared<MyCube>();
            floor->setSize(scene3d::Dimension::Width, floorWidth(count));
            floor->setSize(scene3d::Dimension::Height, 100);
            floor->setSize(scene3d::Dimension::Depth, floorWidth(count));
            floor->setY(-50);
            floor->setStatic(true);
            floor->setCollision(true);
            h.add(floor, "floor");
        }
        for (int i = 0; i < count; ++i) {
            auto cube = std::make_shared<MyCube>();
            const glm::dvec3 at = place(scene, i, count);
            cube->setX(at.x);
            cube->setY(at.y);
            cube->setZ(at.z);
            cube->setCollision(true);
            h.add(cube, "cube" + std::to_string(i));
            cubes.push_back(cube);
        }
    }
    int asleep() const
    {
        int count = 0;
        for (const auto& cube : cubes) count += cube->rigidBody() && cube->rigidBody()->sleeping();
        return count;
    }
    void step() { h.physics->step(kStep, 3, kStep); }

    testing::PhysicsHarness h;
    std::vector<std::shared_ptr<MyCube>> cubes;
};

// The bare side: Bullet alone, the same boxes at the same places in physics units.
struct BareScene {
    BareScene(Scene scene, int count)
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration),
          floorShape(btVector3(btScalar(floorWidth(count) / 200), 0.5f, btScalar(floorWidth(count) / 200))),
          cubeShape(btVector3(0.5f, 0.5f, 0.5f))
    {
        world.setGravity(btVector3(0, -10, 0));
        if (scene == Scene::Resting) {
            add(floorShape, 0, btVector3(0, -0.5f, 0));
        }
        for (int i = 0; i < count; ++i) {
            const glm::dvec3 at = place(scene, i, count) / 100.0;
            add(cubeShape, 1, btVector3(btScalar(at.x), btScalar(at.y), btScalar(at.z)));
        }
    }
    ~BareScene()
    {
        for (const auto& body : bodies) world.removeRigidBody(body.get());
    }
    void add(btCollisionShape& shape, btScalar mass, const btVector3& at)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
        info.m_friction = 0.9f;  // the meshes' own friction
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    void step()
    {
        world.stepSimulation(btScalar(kStep), 3, btScalar(kStep));
        // What a game reads back of the bodies that moved: their places.
        for (const auto& body : bodies)
            if (body->isActive()) benchmark::DoNotOptimize(body->getWorldTransform().getOrigin());
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape floorShape;
    btBoxShape cubeShape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void interleaved(benchmark::State& state, Scene scene, int count)
{
    EngineScene engine(scene, count);
    BareScene bare(scene, count);
    if (scene == Scene::Resting) {
        for (int i = 0; i < kSettleSteps; ++i) {
            engine.step();
            bare.step();
        }
    }
    double engineTime = 0, bareTime = 0;
    for (auto _ : state) {
        double t0 = bench::threadCpuSeconds();
        engine.step();
        double t1 = bench::threadCpuSeconds();
        bare.step();
        double t2 = bench::threadCpuSeconds();
        engineTime += t1 - t0;
        bareTime += t2 - t1;
    }
    int sleeping = 0;
    for (const auto& body : bare.bodies) sleeping += body->getActivationState() == ISLAND_SLEEPING;
    state.counters["ratio"] = engineTime / bareTime;
    state.counters["engine_ms"] = engineTime * 1e3 / double(state.iterations());
    state.counters["bare_ms"] = bareTime * 1e3 / double(state.iterations());
    state.counters["bare_asleep"] = sleeping;  // the floor counts too
    state.counters["engine_asleep"] = engine.asleep();
}

void EngineAgainstBareResting500(benchmark::State& state) { interleaved(state, Scene::Resting, 500); }
BENCHMARK(EngineAgainstBareResting500)->Iterations(600)->Unit(benchmark::kMillisecond);
void EngineAgainstBareResting5000(benchmark::State& state) { interleaved(state, Scene::Resting, 5000); }
BENCHMARK(EngineAgainstBareResting5000)->Iterations(300)->Unit(benchmark::kMillisecond);
void EngineAgainstBareFalling5000(benchmark::State& state) { interleaved(state, Scene::Falling, 5000); }
BENCHMARK(EngineAgainstBareFalling5000)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return torvane::bench::runWithRatios(argc, argv,
                                         {{"EngineAgainstBareResting500/iterations:600", "", 1.3},
                                          {"EngineAgainstBareResting5000/iterations:300", "", 1.3},
                                          {"EngineAgainstBareFalling5000/iterations:300", "", 1.3}});
}
