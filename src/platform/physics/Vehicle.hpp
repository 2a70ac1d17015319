#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/physics/Skin.hpp"

class btRaycastVehicle;
class btVehicleRaycaster;

namespace torvane::physics {

class PhysicsWorld;
class RigidBody;

// Suspension and tyre settings shared by every wheel added after them. Stiffness, damping,
// compression, friction slip and force are unscaled; the travel is in centimetres of physics
// units, which are display units.
struct VehicleTuning {
    float suspensionStiffness = 5.88f;
    float suspensionCompression = 0.83f;
    float suspensionDamping = 0.88f;
    float maxSuspensionTravelCm = 500.0f;
    float frictionSlip = 10.5f;
    float maxSuspensionForce = 6000.0f;
};

// One wheel: where it hangs on the chassis (display units, chassis frame), which way its
// suspension points and its axle, its rest length and radius (display units), and the skin
// that shows it.
struct WheelSpec {
    glm::vec3 connection{0.0f};
    glm::vec3 direction{0.0f, -1.0f, 0.0f};
    glm::vec3 axle{-1.0f, 0.0f, 0.0f};
    float restLength = 50.0f;
    float radius = 50.0f;
    bool front = false;
    Skin* skin = nullptr;
};

// A car: a dynamic chassis body carried by suspension rays, one per wheel. Engine force and
// brake are physics units (newtons on the chassis mass) like the tuning; steering is radians.
// The chassis must be dynamic; it never falls asleep. When the chassis is destroyed first, the vehicle drops out
// of the world and stays out.
class Vehicle {
public:
    // Null when the chassis is static or belongs to another world.
    static std::unique_ptr<Vehicle> create(PhysicsWorld& world, RigidBody& chassis, const VehicleTuning& tuning);
    ~Vehicle();
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    void addToWorld();
    void removeFromWorld();
    bool inWorld() const { return inWorld_; }

    // The tuning given at creation, or the last one set, applies to wheels added afterwards.
    void setTuning(const VehicleTuning& tuning);
    // Returns the wheel's index; -1 for non-finite or non-positive sizes or a zero direction.
    int addWheel(const WheelSpec& wheel);
    std::size_t wheelCount() const;

    // Per wheel; out-of-range indexes and non-finite values are ignored.
    void setEngineForce(int wheel, float force);
    void setBrake(int wheel, float brake);
    void setSteering(int wheel, float radians);
    void setDamping(int wheel, float relaxation, float compression);
    void setRollInfluence(int wheel, float influence);
    void setSuspensionRestLength(int wheel, float length);

    float engineForce(int wheel) const;
    float brake(int wheel) const;
    float steering(int wheel) const;
    float radius(int wheel) const;
    float suspensionRestLength(int wheel) const;
    glm::vec3 connection(int wheel) const;
    bool touchesGround(int wheel) const;
    // The wheel's pose after the last step; the chassis pose for an unknown wheel.
    Pose wheelPose(int wheel) const;

private:
    friend class PhysicsWorld;

    Vehicle(PhysicsWorld& world, RigidBody& chassis, const VehicleTuning& tuning);
    bool valid(int wheel) const;
    bool chassisAlive() const;
    void worldGone();
    void moveWheels();

    PhysicsWorld* world_;
    RigidBody* chassis_;
    std::uint64_t chassisId_;
    std::uint64_t id_ = 0;
    bool inWorld_ = false;
    VehicleTuning tuning_;
    std::unique_ptr<btVehicleRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> car_;
    std::vector<Skin*> skins_;
};

}  // namespace torvane::physics
