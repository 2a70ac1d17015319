#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/GameObject.hpp"
#include "engine/services/CameraRig.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/scene3d/Camera.hpp"

namespace torvane {

// A saved camera pose: what `pos` reads and writes.
struct CameraPos {
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};  // degrees
    double panAngle = 0.0;
    double tiltAngle = 0.0;
};

// The one scene camera (`engine.camera`, also the object "Camera"). It guards its lens settings,
// derives a far plane from the scene when a run completes, switches between the play and edit
// configurations and hands its pose on to its controller.
class MyCamera : public scene3d::Camera, public GameObject, public js::ScriptObject {
public:
    static constexpr double MAX_DISTANCE = 10000;
    static constexpr double MAX_DISTANCE_EDIT_MODE = 100000;
    static constexpr double MIN_DISTANCE = 20;
    static constexpr double DEFAULT_FOV = 60;

    // What the camera asks of its controller: members by their script names, and its resets.
    class Controller {
    public:
        virtual ~Controller() = default;
        virtual js::Value get(std::string_view name) const = 0;
        virtual void set(std::string_view name, const js::Value& value) = 0;
        virtual void Reset() = 0;
        // Ends any look drag and takes the present pointer position as the drag origin.
        virtual void ResetLastPos() = 0;
        virtual void update() = 0;
    };

    // The engine's camera service over a shared camera.
    class Rig : public CameraRig {
    public:
        explicit Rig(std::shared_ptr<MyCamera> camera) : camera_(std::move(camera)) {}
        void updateController() override;
        void attach(TorvaneEngine& engine) override { camera_->attach(engine); }
        double x() const override { return camera_->x(); }
        double z() const override { return camera_->z(); }
        void clean() override { camera_->Clean(); }
        void reset() override { camera_->Reset(); }
        void moveLocal(const glm::dvec3& direction, double distance) override
        {
            camera_->moveLocal(direction, distance);
        }

    private:
        std::shared_ptr<MyCamera> camera_;
    };

    // A null lens gets a fresh one; its settings are replaced by the camera's own either way.
    explicit MyCamera(std::shared_ptr<scene3d::PerspectiveLens> lens = nullptr,
                      std::unique_ptr<Controller> controller = nullptr);
    ~MyCamera() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // ---- GameObject
    std::string_view className() const override { return "MyCamera"; }
    std::string name() const override { return Node::name(); }
    bool hasMember(std::string_view name) const override { return ScriptObject::hasMember(name); }
    bool has(Operation op) const override { return op == Operation::Init || op == Operation::dispose; }
    void call(Operation op) override;
    bool hasProperty(std::string_view name) const override;
    double getNumber(std::string_view name) const override;
    void setNumber(std::string_view name, double value) override;

    Controller* cameraController() const { return controller_.get(); }
    // The controller is made once the camera exists (it drives the camera); it is reset here.
    void setCameraController(std::unique_ptr<Controller> controller);

    // ---- lens
    double maxDistance() const { return lens()->far(); }
    // Below 1 becomes 1, and the far plane always stays beyond the near one; clears
    // `autoMaxDistance`.
    void setMaxDistance(double distance);
    double minDistance() const { return lens()->near(); }
    void setMinDistance(double distance);
    double fov() const { return lens()->fieldOfView(); }
    void setFov(double degrees);
    bool autoMaxDistance = false;

    // ---- pose, handed on to the controller
    double x() const { return Node::x(); }
    double y() const { return Node::y(); }
    double z() const { return Node::z(); }
    void setPositionAxis(int axis, double v);
    void setRotationAxis(int axis, double degrees);
    // Along a direction in the camera's own axes; the controller follows.
    void moveLocal(const glm::dvec3& direction, double distance);
    double panAngle() const;
    double tiltAngle() const;
    void setPanAngle(double degrees);
    void setTiltAngle(double degrees);
    CameraPos pos() const;
    void setPos(const std::optional<CameraPos>& pos);

    // ---- configurations
    void Reset(bool resetPosition = true);
    // The automatic far plane, at run completion.
    void Init() override;
    // The play configuration for a new run.
    void Clean();
    void EnableEditMode(bool on);
    void dispose() override;

    void attach(TorvaneEngine& engine) { engine_ = &engine; }
    // The engine of the camera's services; a camera made outside them asks for the engine made last.
    TorvaneEngine* engine() const;

private:
    bool controllerHasType() const;

    std::unique_ptr<Controller> controller_;
    TorvaneEngine* engine_ = nullptr;
};

}  // namespace torvane
