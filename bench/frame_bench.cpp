// One frame with dynamic cubes falling onto a plane (100, 500, 2000 and 5000 of them), against a
// bare loop doing the same work.
//
// The drawn pair (limit 1.3): the player as torvane-player assembles it (package program, scene
// view, overlay layers, surface) on the offscreen stage, one frame at a time on the manual
// clock, against a bare loop making the same Bullet step and one draw of a cube's buffers per
// cube (and one of the plane) with a simple textured shader, into a target of the same size.
// Both finish each frame on the GPU (glFinish); llvmpipe runs on the calling thread, so the
// CPU time holds all the drawing work on both sides. The interleaved pair runs one frame of
// each in turn, so a change in the machine's load falls on both alike: its ratio is the
// steadiest figure on a shared machine.
//
// The physics pair (limit 1.3): the engine's frame with the engine tests' stand-in view and
// overlays, against the bare step alone, to show the binding's own cost (contact reports,
// skins) without the drawing.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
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

constexpr int kCubes = 500;         // the physics pair's
constexpr double kSpacing = 110.0;  // display units: cubes of 100 with a gap
constexpr double kStep = 1.0 / 60.0;

// Cubes in 5 layers of row x row.
int rowFor(int cubes) { return std::max(1, static_cast<int>(std::ceil(std::sqrt(cubes / 5.0)))); }

glm::dvec3 cubePlace(int i, int cubes = kCubes)
{
    const int row = rowFor(cubes);
    const int layer = i / (row * row), inLayer = i % (row * row);
    return {(inLayer % row - row / 2) * kSpacing, 100 + layer * kSpacing, (inLayer / row - row / 2) * kSpacing};
}

// The ground under every size: at least the 3000 of the 500 cubes' game.
double groundSize(int cubes) { return std::max(3000.0, rowFor(cubes) * kSpacing + 500.0); }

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
// Fewer timed frames for the larger piles, so a run stays within minutes.
int drawnFrames(int cubes) { return cubes <= 500 ? kDrawnFrames : cubes <= 2000 ? 120 : 60; }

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

const std::filesystem::path& cubesGame(int cubes)
{
    static std::map<int, std::filesystem::path> folders;
    if (auto found = folders.find(cubes); found != folders.end()) return found->second;
    const std::filesystem::path folder = [cubes] {
        const auto root = std::filesystem::temp_directory_path() / ("torvane-bench-frame-" + std::to_string(cubes));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "source");
        std::ofstream xml(root / "source" / "project.xml");
        xml << "<Plintor>\n<SetCamera fov=\"" << kFieldOfView << "\" x=\"0\" y=\"" << kCameraY << "\" z=\"" << kCameraZ
            << "\" rotationX=\"" << kCameraTilt << "\" rotationY=\"0\" rotationZ=\"0\"/>\n"
            << "<Plane name=\"ground\" width=\"" << groundSize(cubes) << "\" height=\"" << groundSize(cubes)
            << "\" x=\"0\" y=\"0\" z=\"0\" collision=\"1\" static=\"1\" friction=\"0.5\" restitution=\"0\"/>\n";
        for (int i = 0; i < cubes; ++i) {
            const glm::dvec3 at = cubePlace(i, cubes);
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
    return folders[cubes] = folder;
}

const char* kBareVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_modelViewProjection;
#ifdef SURFACE
uniform vec4 u_uvTransform;
#endif
out vec2 v_uv;
void main() {
#ifdef SURFACE
    v_uv = a_uv * u_uvTransform.xy + u_uvTransform.zw;
#else
    v_uv = a_uv;
#endif
    gl_Position = u_modelViewProjection * vec4(a_position, 1.0);
}
)";

const char* kBareFragment = R"(
precision highp float;
in vec2 v_uv;
uniform sampler2D u_texture;
#ifdef SURFACE
uniform vec4 u_color;
#endif
out vec4 fragColor;
void main() {
#ifdef SURFACE
    fragColor = u_color * texture(u_texture, v_uv);
#else
    fragColor = texture(u_texture, v_uv);
#endif
}
)";

// Simple: the picture alone. Surface: also what every surface of the player carries, a colour
// and a picture offset and scale, set once a frame.
enum class Shading { Simple, Surface };

std::string bareSource(const char* body, Shading shading)
{
    return std::string("#version 300 es\n") + (shading == Shading::Surface ? "#define SURFACE\n" : "") + body;
}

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
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices().size() * sizeof(std::uint32_t)),
                     g.indices().data(), GL_STATIC_DRAW);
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

// The player's loop: torvane-player's assembly on the offscreen stage, playing the cubes game.
class PlayerLoop {
public:
    explicit PlayerLoop(int cubes) : rig_(cubesGame(cubes))
    {
        rig_.start();
        started_ = rig_.framesUntil(
            [&] {
                return rig_.shell().engine() && rig_.engine().playStatus() == PlayStatus::Play &&
                       !rig_.loadingVisible();
            },
            2000);
        if (!started_ || rig_.shell().errorShown()) return;
        rig_.engine().physicsAutoSpeed = false;  // one fixed step a frame, as the bare loop makes
        window_ = SDL_GL_GetCurrentWindow();
        context_ = SDL_GL_GetCurrentContext();
        for (int i = 0; i < kWarmFrames; ++i) rig_.frame();
        covered_ = coveredShare(rig_.captureFrame());
        glFinish();
    }
    bool started() const { return started_; }
    double covered() const { return covered_; }

    void frame()
    {
        SDL_GL_MakeCurrent(window_, context_);
        rig_.frame();
        glFinish();
    }

private:
    e2e::PlayerRig rig_;
    bool started_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    double covered_ = 0;
};

enum class CubeBuffers { Shared, OnePerCube };

// The bare loop: the same Bullet step, then one draw per body of a cube's (or the plane's)
// buffers with a simple textured shader, into a stage of the player's size.
class BareLoop {
public:
    explicit BareLoop(CubeBuffers buffers, Shading shading = Shading::Simple, int cubes = kCubes)
        : stage_(makeStage()), device_(*stage_),
          program_(bareSource(kBareVertex, shading), bareSource(kBareFragment, shading)),
          mvpAt_(program_.uniformLocation("u_modelViewProjection")), cubeGeometry_(100, 100, 100),
          planeGeometry_(float(groundSize(cubes)), float(groundSize(cubes))), planeMesh_(planeGeometry_),
          dispatcher_(&configuration_), world_(&dispatcher_, &broadphase_, &solver_, &configuration_),
          groundShape_(btVector3(btScalar(groundSize(cubes) / 200), 0.005f, btScalar(groundSize(cubes) / 200))),
          cubeShape_(btVector3(0.5f, 0.5f, 0.5f))
    {
        window_ = SDL_GL_GetCurrentWindow();
        context_ = SDL_GL_GetCurrentContext();
        for (int i = 0; i < (buffers == CubeBuffers::Shared ? 1 : cubes); ++i)
            cubeMeshes_.push_back(std::make_unique<BareMesh>(cubeGeometry_));
        // The player's default picture: 8 x 8 squares, nearest filtering, repeating.
        std::vector<std::uint8_t> squares(8 * 8 * 4);
        for (int i = 0; i < 64; ++i) {
            const std::uint8_t v = ((i % 8 + i / 8) & 1) ? 0xFF : 0xBB;
            squares[i * 4] = squares[i * 4 + 1] = squares[i * 4 + 2] = v;
            squares[i * 4 + 3] = 0xFF;
        }
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, squares.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

        scene3d::Camera camera;
        camera.lens()->setFieldOfView(kFieldOfView);
        camera.lens()->setAspectRatio(float(device_.surfaceWidth()) / float(device_.surfaceHeight()));
        camera.setPosition({0, kCameraY, kCameraZ});
        camera.setRotation({kCameraTilt, 0, 0});
        viewProjection_ = camera.viewProjection();

        world_.setGravity(btVector3(0, -10, 0));
        add(groundShape_, 0, btVector3(0, 0, 0));
        for (int i = 0; i < cubes; ++i) {
            const glm::dvec3 at = cubePlace(i, cubes) / 100.0;
            add(cubeShape_, 1, btVector3(btScalar(at.x), btScalar(at.y), btScalar(at.z)));
        }
        for (int i = 0; i < kWarmFrames; ++i) frame();
        covered_ = frame(Capture::Yes);
    }
    ~BareLoop()
    {
        SDL_GL_MakeCurrent(window_, context_);
        for (const auto& body : bodies_) world_.removeRigidBody(body.get());
        glDeleteTextures(1, &texture_);
    }
    double covered() const { return covered_; }

    enum class Capture { No, Yes };
    double frame(Capture capture = Capture::No)
    {
        SDL_GL_MakeCurrent(window_, context_);
        world_.stepSimulation(btScalar(kStep), 3, btScalar(kStep));
        glViewport(0, 0, device_.surfaceWidth(), device_.surfaceHeight());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        program_.use();
        glUniform4f(program_.uniformLocation("u_uvTransform"), 1, 1, 0, 0);
        glUniform4f(program_.uniformLocation("u_color"), 1, 1, 1, 1);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        for (std::size_t b = 0; b < bodies_.size(); ++b) {
            const BareMesh& mesh = b == 0 ? planeMesh_ : *cubeMeshes_[(b - 1) % cubeMeshes_.size()];
            glBindVertexArray(mesh.array);
            glm::mat4 model;
            bodies_[b]->getWorldTransform().getOpenGLMatrix(glm::value_ptr(model));
            model[3] = glm::vec4(glm::vec3(model[3]) * 100.0f, 1.0f);  // physics to display units
            const glm::mat4 mvp = viewProjection_ * model;
            glUniformMatrix4fv(mvpAt_, 1, GL_FALSE, glm::value_ptr(mvp));
            glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
        }
        const double covered = capture == Capture::Yes ? coveredShare(device_.readBackBuffer()) : 0;
        stage_->swap();
        glFinish();
        return covered;
    }

private:
    static std::unique_ptr<app::Stage> makeStage()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        return app::Stage::create({});
    }
    void add(btCollisionShape& shape, btScalar mass, const btVector3& at)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape.calculateLocalInertia(mass, inertia);
        motions_.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
        bodies_.push_back(std::make_unique<btRigidBody>(mass, motions_.back().get(), &shape, inertia));
        bodies_.back()->setActivationState(DISABLE_DEACTIVATION);  // as the player's bodies
        world_.addRigidBody(bodies_.back().get());
    }

    std::unique_ptr<app::Stage> stage_;
    gfx::Device device_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    gfx::Program program_;
    GLint mvpAt_;
    scene3d::BoxGeometry cubeGeometry_;
    scene3d::PlaneGeometry planeGeometry_;
    BareMesh planeMesh_;
    std::vector<std::unique_ptr<BareMesh>> cubeMeshes_;
    GLuint texture_ = 0;
    glm::mat4 viewProjection_{1.0f};
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    btBoxShape groundShape_;
    btBoxShape cubeShape_;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    double covered_ = 0;
};

void PlayerFrame500CubesDrawn(benchmark::State& state)
{
    PlayerLoop player(kCubes);
    if (!player.started()) {
        state.SkipWithError("the cubes game did not reach Play");
        return;
    }
    for (auto _ : state) player.frame();
    state.counters["covered"] = player.covered();
}
BENCHMARK(PlayerFrame500CubesDrawn)->Iterations(kDrawnFrames)->Unit(benchmark::kMicrosecond);

void bareStepAndDraw(benchmark::State& state, CubeBuffers buffers)
{
    BareLoop bare(buffers);
    for (auto _ : state) bare.frame();
    state.counters["covered"] = bare.covered();
}

void BareStepAndDraw500Cubes(benchmark::State& state) { bareStepAndDraw(state, CubeBuffers::Shared); }
BENCHMARK(BareStepAndDraw500Cubes)->Iterations(kDrawnFrames)->Unit(benchmark::kMicrosecond);
// The player gives every cube buffers of its own; this shows what that costs the bare loop.
void BareStepAndDraw500CubesOwnBuffers(benchmark::State& state) { bareStepAndDraw(state, CubeBuffers::OnePerCube); }
BENCHMARK(BareStepAndDraw500CubesOwnBuffers)->Iterations(kDrawnFrames)->Unit(benchmark::kMicrosecond);

// Both loops side by side, one frame of each in turn, so a change in the machine's load falls
// on both alike. Each side's CPU time is summed over its own frames; the benchmark's own time
// is that of the player's frames.
void interleaved(benchmark::State& state, Shading shading)
{
    const int cubes = static_cast<int>(state.range(0));
    PlayerLoop player(cubes);
    if (!player.started()) {
        state.SkipWithError("the cubes game did not reach Play");
        return;
    }
    BareLoop bare(CubeBuffers::Shared, shading, cubes);
    const auto seconds = bench::interleave(
        state, [&] { player.frame(); }, [&] { bare.frame(); });
    const double frames = double(state.iterations());
    state.counters["player_us"] = seconds.player / frames * 1e6;
    state.counters["bare_us"] = seconds.bare / frames * 1e6;
    state.counters["ratio"] = seconds.bare > 0 ? seconds.player / seconds.bare : 0;
}
void PlayerAgainstBareInterleaved(benchmark::State& state) { interleaved(state, Shading::Simple); }
BENCHMARK(PlayerAgainstBareInterleaved)->Arg(100)->Iterations(drawnFrames(100))->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayerAgainstBareInterleaved)->Arg(500)->Iterations(drawnFrames(500))->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayerAgainstBareInterleaved)->Arg(2000)->Iterations(drawnFrames(2000))->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayerAgainstBareInterleaved)->Arg(5000)->Iterations(drawnFrames(5000))->Unit(benchmark::kMicrosecond);
// The same, the bare shader doing the per-surface colour and picture transform as the player's.
void PlayerAgainstBareSurfaceShadingInterleaved(benchmark::State& state) { interleaved(state, Shading::Surface); }
BENCHMARK(PlayerAgainstBareSurfaceShadingInterleaved)
    ->Arg(500)
    ->Iterations(kDrawnFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // llvmpipe rasterises on the calling thread, so the thread's CPU time holds all the work of
    // a frame on both sides.
    setenv("LP_NUM_THREADS", "0", 0);
    return torvane::bench::runWithRatios(
        argc, argv,
        {{"PlayerAgainstBareInterleaved/100/iterations:300", "", 1.3},
         {"PlayerAgainstBareInterleaved/500/iterations:300", "", 1.3},
         {"PlayerAgainstBareInterleaved/2000/iterations:120", "", 1.3},
         {"PlayerAgainstBareInterleaved/5000/iterations:60", "", 1.3},
         {"PlayerAgainstBareSurfaceShadingInterleaved/500/iterations:300", "", 0},
         {"PlayerFrame500CubesDrawn/iterations:300", "BareStepAndDraw500Cubes/iterations:300", 0},
         {"PlayerFrame500CubesDrawn/iterations:300", "BareStepAndDraw500CubesOwnBuffers/iterations:300", 0},
         {"EngineFrame500Cubes/iterations:600", "BareBulletStep500Cubes/iterations:600", 1.3},
         {"EngineFrame500Cubes/iterations:600", "BareBulletStep500SleepingCubes/iterations:600", 0}});
}
