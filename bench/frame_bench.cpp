// One frame with 500 dynamic cubes falling onto a plane, against a bare loop doing the same work.
//
// The drawn pair (limit 1.3): the player as torvane-player assembles it (package program, scene
// view, overlay layers, surface) on the offscreen stage, one frame at a time on the manual
// clock, against a bare loop making the same Bullet step and one draw of a cube's buffers per
// cube (and one of the plane) with a simple textured shader, into a target of the same size.
// Both finish each frame on the GPU (glFinish), and both take the CPU time of the whole
// process, so llvmpipe's raster threads count on both sides.
//
// The physics pair (limit 1.3): the engine's frame with the engine tests' stand-in view and
// overlays, against the bare step alone, to show the binding's own cost (contact reports,
// skins) without the drawing.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "RatioReport.hpp"
#include "e2e/PlayerRig.hpp"
#include "engine/PlayStatus.hpp"
#include "platform/app/Stage.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/gfx/Program.hpp"
#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/Camera.hpp"
#include "platform/scene3d/PlaneGeometry.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyPlane.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "ProjectPacker.hpp"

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


// ---------------------------------------------------------------- drawn frames

// Where both drawn loops look from: above and behind the pile, looking down at it.
constexpr float kCameraY = 1200, kCameraZ = -2000, kCameraTilt = 31, kFieldOfView = 45;
// Frames each drawn loop runs before timing, so both time the same stretch of the fall.
constexpr int kWarmFrames = 120;
constexpr int kDrawnFrames = 300;

// The share of pixels drawn over the clear colour (the top left corner is sky in both loops):
// both must cover about the same area for the comparison to hold.
double coveredShare(const raster::Picture& picture)
{
    const auto corner = picture.pixel(0, 0);
    const std::uint32_t clearRgb = (std::uint32_t(corner.r) << 16) | (std::uint32_t(corner.g) << 8) | corner.b;
    std::size_t covered = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const auto p = picture.pixel(x, y);
            if (((std::uint32_t(p.r) << 16) | (std::uint32_t(p.g) << 8) | p.b) != clearRgb) ++covered;
        }
    return double(covered) / double(std::max<std::size_t>(1, std::size_t(picture.width()) * picture.height()));
}

const std::filesystem::path& cubesGame()
{
    static const std::filesystem::path folder = [] {
        const auto root = std::filesystem::temp_directory_path() / "torvane-bench-frame";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "source");
        std::ofstream xml(root / "source" / "project.xml");
        xml << "<Plintor>\n<SetCamera fov=\"" << kFieldOfView << "\" x=\"0\" y=\"" << kCameraY << "\" z=\"" << kCameraZ
            << "\" rotationX=\"" << kCameraTilt << "\" rotationY=\"0\" rotationZ=\"0\"/>\n"
            << "<Plane name=\"ground\" width=\"3000\" height=\"3000\" x=\"0\" y=\"0\" z=\"0\" collision=\"1\" "
               "static=\"1\" friction=\"0.5\" restitution=\"0\"/>\n";
        for (int i = 0; i < kCubes; ++i) {
            const glm::dvec3 at = cubePlace(i);
            xml << "<Cube name=\"cube" << i << "\" width=\"100\" height=\"100\" depth=\"100\" x=\"" << at.x << "\" y=\""
                << at.y << "\" z=\"" << at.z
                << "\" collision=\"1\" static=\"0\" mass=\"1\" friction=\"0.5\" restitution=\"0\"/>\n";
        }
        xml << "</Plintor>\n";
        xml.close();
        const auto result = ProjectPacker::pack(root / "source" / "project.xml", root / "packed");
        if (!result.problems.empty()) throw std::runtime_error("packing the cubes game: " + result.problems.front());
        return root / "packed";
    }();
    return folder;
}

void PlayerFrame500CubesDrawn(benchmark::State& state)
{
    e2e::PlayerRig rig(cubesGame());
    rig.start();
    if (!rig.framesUntil(
            [&] { return rig.shell().engine() && rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible(); },
            2000) ||
        rig.shell().errorShown()) {
        state.SkipWithError("the cubes game did not reach Play");
        return;
    }
    rig.engine().physicsAutoSpeed = false;  // one fixed step a frame, as the bare loop makes
    for (int i = 0; i < kWarmFrames; ++i) rig.frame();
    const double covered = coveredShare(rig.captureFrame());
    glFinish();
    for (auto _ : state) {
        rig.frame();
        glFinish();
    }
    state.counters["covered"] = covered;
}
BENCHMARK(PlayerFrame500CubesDrawn)->Iterations(kDrawnFrames)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

const char* kBareVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_modelViewProjection;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = u_modelViewProjection * vec4(a_position, 1.0);
}
)";

const char* kBareFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 fragColor;
void main() { fragColor = texture(u_texture, v_uv); }
)";

// A cube's or the plane's buffers on the GPU, as any renderer keeps them.
struct BareMesh {
    explicit BareMesh(scene3d::Geometry& geometry)
    {
        const scene3d::SubGeometry& g = *geometry.subGeometries().front();
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(3, buffers);
        const auto attribute = [&](GLuint buffer, GLuint location, int size, const std::vector<float>& data) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, 0, nullptr);
        };
        attribute(buffers[0], 0, 3, g.positions());
        attribute(buffers[1], 2, 2, g.uvs());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices().size() * sizeof(std::uint32_t)), g.indices().data(),
                     GL_STATIC_DRAW);
        count = GLsizei(g.indices().size());
        glBindVertexArray(0);
    }
    ~BareMesh()
    {
        glDeleteVertexArrays(1, &array);
        glDeleteBuffers(3, buffers);
    }
    GLuint array = 0;
    GLuint buffers[3] = {};
    GLsizei count = 0;
};

enum class CubeBuffers { Shared, OnePerCube };

void bareStepAndDraw(benchmark::State& state, CubeBuffers buffers)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto stage = app::Stage::create({});
    gfx::Device device(*stage);
    const gfx::Program program(kBareVertex, kBareFragment);
    const GLint mvpAt = program.uniformLocation("u_modelViewProjection");
    scene3d::BoxGeometry cubeGeometry(100, 100, 100);
    scene3d::PlaneGeometry planeGeometry(3000, 3000);
    const BareMesh planeMesh(planeGeometry);
    std::vector<std::unique_ptr<BareMesh>> cubeMeshes;
    for (int i = 0; i < (buffers == CubeBuffers::Shared ? 1 : kCubes); ++i)
        cubeMeshes.push_back(std::make_unique<BareMesh>(cubeGeometry));
    // The player's default picture: 8 x 8 squares, nearest filtering, repeating.
    std::vector<std::uint8_t> squares(8 * 8 * 4);
    for (int i = 0; i < 64; ++i) {
        const std::uint8_t v = ((i % 8 + i / 8) & 1) ? 0xFF : 0xBB;
        squares[i * 4] = squares[i * 4 + 1] = squares[i * 4 + 2] = v;
        squares[i * 4 + 3] = 0xFF;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, squares.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    scene3d::Camera camera;
    camera.lens()->setFieldOfView(kFieldOfView);
    camera.lens()->setAspectRatio(float(device.surfaceWidth()) / float(device.surfaceHeight()));
    camera.setPosition({0, kCameraY, kCameraZ});
    camera.setRotation({kCameraTilt, 0, 0});
    const glm::mat4 viewProjection = camera.viewProjection();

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
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    };
    add(groundShape, 0, btVector3(0, 0, 0));
    for (int i = 0; i < kCubes; ++i) {
        const glm::dvec3 at = cubePlace(i) / 100.0;
        add(cubeShape, 1, btVector3(btScalar(at.x), btScalar(at.y), btScalar(at.z)));
    }

    const auto frame = [&](bool capture) -> double {
        world.stepSimulation(btScalar(kStep), 3, btScalar(kStep));
        glViewport(0, 0, device.surfaceWidth(), device.surfaceHeight());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        program.use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            const BareMesh& mesh = b == 0 ? planeMesh : *cubeMeshes[(b - 1) % cubeMeshes.size()];
            glBindVertexArray(mesh.array);
            glm::mat4 model;
            bodies[b]->getWorldTransform().getOpenGLMatrix(glm::value_ptr(model));
            model[3] = glm::vec4(glm::vec3(model[3]) * 100.0f, 1.0f);  // physics to display units
            const glm::mat4 mvp = viewProjection * model;
            glUniformMatrix4fv(mvpAt, 1, GL_FALSE, glm::value_ptr(mvp));
            glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
        }
        const double covered = capture ? coveredShare(device.readBackBuffer()) : 0;
        stage->swap();
        glFinish();
        return covered;
    };
    // The player's ground stands still from the start; so does this one.
    for (int i = 0; i < kWarmFrames; ++i) frame(false);
    const double covered = frame(true);
    for (auto _ : state) frame(false);
    state.counters["covered"] = covered;
    for (const auto& body : bodies) world.removeRigidBody(body.get());
    glDeleteTextures(1, &texture);
}
void BareStepAndDraw500Cubes(benchmark::State& state) { bareStepAndDraw(state, CubeBuffers::Shared); }
BENCHMARK(BareStepAndDraw500Cubes)->Iterations(kDrawnFrames)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
// The player gives every cube buffers of its own; this shows what that costs the bare loop.
void BareStepAndDraw500CubesOwnBuffers(benchmark::State& state) { bareStepAndDraw(state, CubeBuffers::OnePerCube); }
BENCHMARK(BareStepAndDraw500CubesOwnBuffers)
    ->Iterations(kDrawnFrames)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return torvane::bench::runWithRatios(
        argc, argv,
        {{"PlayerFrame500CubesDrawn/iterations:300/process_time", "BareStepAndDraw500Cubes/iterations:300/process_time", 1.3},
         {"PlayerFrame500CubesDrawn/iterations:300/process_time",
          "BareStepAndDraw500CubesOwnBuffers/iterations:300/process_time", 0},
         {"EngineFrame500Cubes/iterations:600", "BareBulletStep500Cubes/iterations:600", 1.3},
         {"EngineFrame500Cubes/iterations:600", "BareBulletStep500SleepingCubes/iterations:600", 0}});
}
