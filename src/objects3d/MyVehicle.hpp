#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/Stage.hpp"
#include "objects3d/MyModelContainer.hpp"
#include "platform/physics/Vehicle.hpp"

namespace torvane {

class MyMesh;

namespace scene3d {
class Material;
}

// A four-wheeled car on the physics engine's ray-cast vehicle: one chassis body carried by four
// suspension rays. It shows a model file through its sub-model children, five of which are
// named by child index as the chassis and the wheels. While the chassis body exists the
// container itself stays at the origin unturned and unscaled, and the world places the parts.
// With `autoKeys` it drives itself from the arrow keys, Space and the tilt, every stage frame.
class MyVehicle : public MyModelContainer {
public:
    static constexpr double maxSteering = 0.5235987755982988;  // pi / 6
    static constexpr float chassisMass = 1200.0f;
    static constexpr int codeSpace = 32, codeLeft = 37, codeUp = 38, codeRight = 39, codeDown = 40;

    MyVehicle();
    ~MyVehicle() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // The child at that index; the shared empty mesh for an index that is not a child.
    std::shared_ptr<MyMesh> getChildAt(double index) const;

    // ---- GameObject: the ray-cast vehicle enters and leaves the world with the chassis
    bool has(Operation op) const override;
    void call(Operation op) override;

    void Init() override;
    void clean(bool dispose = true) override;
    void AddToScene() override;
    void RemoveFromScene() override;
    void AddRigidBody() override;
    void RemoveRigidBody();

    // ---- transform: the chassis body's when there is one
    double position(int axis) const;
    void setPosition(int axis, double v);
    double rotationOf(int axis) const;
    void setRotation(int axis, double degrees);

    // ---- motion (gravity and velocities are the chassis body's, see SceneObject3D)
    void ApplyCenteralImpulse(double x, double y, double z, double localX, double localY, double localZ, double power,
                              bool useLocal);
    void ApplyCenteralForce(double x, double y, double z, double power, bool useRight);
    // The force in the form meshes take it, as the project's force command sends it.
    void ApplyMeshFormForce(double x, double y, double z, double localX, double localY, double localZ, double power,
                            bool useLocal);

    // ---- driving
    bool autoKeys() const { return autoKeys_; }
    void setAutoKeys(bool on);
    void ClearForce();
    // One stage frame of driving: keys and tilt (with `autoKeys`), steering, and the wheels.
    void onFrame();

    // The loaded model's extents times the chassis part's scale; empty without either.
    scene3d::Bounds vehicleBounds() const;
    std::optional<ScaledExtents> scaledExtents() const override;

    const std::shared_ptr<MyMesh>& carMesh() const { return carMesh_; }
    const std::array<std::shared_ptr<MyMesh>, 4>& wheels() const { return wheels_; }
    physics::Vehicle* car() const { return car_.get(); }
    const std::shared_ptr<scene3d::Material>& carMaterial() const { return carMaterial_; }
    bool frameHandlerRegistered() const { return frameListener_ != 0; }

    // Part indexes: chassis, then front left, front right, rear left, rear right.
    std::optional<double> carBody;
    std::array<std::optional<double>, 4> wheelIndex;
    std::array<double, 4> wheelRadius{50, 50, 50, 50};
    double engineForce = 0;
    double breakingForce = 0;
    double vehicleSteering = 0;
    double engineForceAmount = 3500;
    double breakForceAmount = 3500;
    double handBreakAmount = 150;
    double steeringAmount = 0.05;
    double turningFrictionSlip = 2;
    double turningSuspensionStiffness = 100;
    double turningSuspensionDamping = 0.85;
    double turningSuspensionCompression = 0.83;
    double turningMaxSuspensionTravelCm = 10;
    double turningMaxSuspensionForce = 10000;
    double wheelsDampingRelaxation = 4.5;
    double wheelsDampingCompression = 4.5;
    double wheelsSuspensionRestLength1 = 0;
    double wheelsRollInfluence = 0.01;
    bool keyLeftLatch = false;
    bool keyRightLatch = false;

protected:
    void onModelLoaded(std::shared_ptr<ModelLoader> model) override;

private:
    // Moves a part as the world places it.
    struct PartSkin : physics::Skin {
        scene3d::Node* node = nullptr;
        void applyPose(const physics::Pose& pose) override;
    };

    bool held(int code) const;
    // (x, y, z), or with `useLocal` the forward vector of the vehicle turned towards the local point.
    glm::vec3 aimedDirection(double x, double y, double z, double localX, double localY, double localZ,
                             bool useLocal) const;
    // Non-finite or zero directions push nothing.
    void push(bool impulse, const glm::vec3& direction, double power);
    void unregisterFrame();

    bool autoKeys_ = false;
    std::shared_ptr<MyMesh> carMesh_;
    std::array<std::shared_ptr<MyMesh>, 4> wheels_;
    std::shared_ptr<physics::Shape> shape_;
    std::unique_ptr<physics::Vehicle> car_;
    PartSkin chassisSkin_;
    std::array<PartSkin, 4> wheelSkins_;
    glm::vec3 lastRotation_{0.0f};
    std::shared_ptr<scene3d::Material> carMaterial_;
    Stage* frameStage_ = nullptr;
    Stage::ListenerId frameListener_ = 0;
};

}  // namespace torvane
