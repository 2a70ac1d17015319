#pragma once

#include <string>
#include <vector>

#include <memory>

#include "engine/GameObject.hpp"
#include "engine/MaterialRecord.hpp"
#include "engine/TorvaneEngine.hpp"
#include "scene/MeshAnimator.hpp"
#include "objects3d/MeshBody.hpp"

namespace torvane::testing {

// A body that records what the mesh pushed into it.
struct FakeBody : MeshBody {
    bool isCharacter() const override { return character; }
    bool moves() const override { return moving; }
    void setPosition(const glm::vec3& p) override { position = p; }
    void setRotation(const glm::vec3& r) override { rotation = r; }
    void setScale(const glm::vec3& s) override { scale = s; }
    // The matrix is kept apart: position, rotation and scale are not worked out from it, so a test
    // must check the way the mesh really used.
    void setTransform(const glm::mat4& m) override
    {
        transform = m;
        ++transforms;
    }
    void follow() override { ++follows; }
    void rebuild() override { ++rebuilds; }
    void restore() override { ++restores; }
    void release() override { ++releases; }

    // Set by the test to choose what isCharacter() and moves() answer.
    bool character = false;
    bool moving = false;
    glm::vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
    glm::mat4 transform{1.0f};
    int transforms = 0, follows = 0, rebuilds = 0, restores = 0, releases = 0;
};

// An animator over a fixed list of states; every start from the first frame is logged.
struct FakeAnimator : MeshAnimator {
    // Inside the initialiser's brackets "states" is the parameter, which hides the field of the
    // same name.
    explicit FakeAnimator(std::vector<std::string> states) : states(std::move(states)) {}
    std::vector<std::string> stateNames() const override { return states; }
    void play(const std::string& state) override { plays.push_back(state); }
    void stop() override { ++stops; }
    void setPlaybackSpeed(double s) override { speed = s; }
    void setRootMotion(bool on) override { rootMotion = on; }

    std::vector<std::string> states;
    // Repeats are kept, so playing one state twice leaves two entries.
    std::vector<std::string> plays;
    int stops = 0;
    double speed = 0;
    bool rootMotion = false;
};

// A named material record over a surface material, registered as the records register
// themselves.
struct FakeMaterialRecord : GameObject, MaterialRecord {
    FakeMaterialRecord(std::string name, std::shared_ptr<scene3d::Material> surface)
        : name_(std::move(name)), surface_(std::move(surface))
    {}
    std::string_view className() const override { return "MyMaterial"; }
    std::string name() const override { return name_; }
    std::shared_ptr<scene3d::Material> surfaceMaterial() const override { return surface_; }

    std::string name_;
    std::shared_ptr<scene3d::Material> surface_;
};

// Adding a name again replaces the earlier record.
inline void addMaterial(TorvaneEngine& engine, const std::string& name, std::shared_ptr<scene3d::Material> surface)
{
    engine.materialListByName()[name] = std::make_shared<FakeMaterialRecord>(name, std::move(surface));
}

}  // namespace torvane::testing
