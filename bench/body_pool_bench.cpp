// Spawned copies and level changes make and drop bodies of the same few sizes over and over:
// taking them from the pool against making each one afresh.

#include <benchmark/benchmark.h>

#include "objects3d/PhysicsPool.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace {

void BM_PooledBodyTakeAndGiveBack(benchmark::State& state)
{
    torvane::physics::PhysicsWorld world;
    torvane::PhysicsPool pool(world);
    for (auto _ : state) {
        auto taken = pool.GetRigidBody(torvane::physics::Shape::box(100, 100, 100), 1);
        taken.body->addToWorld();
        pool.RemoveRigidBody(std::move(taken.body), taken.key);
    }
}
BENCHMARK(BM_PooledBodyTakeAndGiveBack);

void BM_FreshBodyMakeAndRelease(benchmark::State& state)
{
    torvane::physics::PhysicsWorld world;
    torvane::PhysicsPool pool(world);
    for (auto _ : state) {
        auto body = pool.NewRigidBody(torvane::physics::Shape::box(100, 100, 100), 1);
        body->addToWorld();
        body->removeFromWorld();
    }
}
BENCHMARK(BM_FreshBodyMakeAndRelease);

}  // namespace

BENCHMARK_MAIN();
