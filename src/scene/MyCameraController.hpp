#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/Stage.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/js/Value.hpp"
#include "scene/FirstPersonController.hpp"
#include "scene/FollowController.hpp"
#include "scene/HoverController.hpp"
#include "scene/LookAtController.hpp"
#include "scene/MyCamera.hpp"
#include "scene/PointerEvents.hpp"
#include "scene/SpringController.hpp"

namespace torvane {

class MyCube;

// The scene camera's behaviour (`engine.camera.cameraController`): one of five controllers chosen
// by `controllerType`, run once per frame by the engine. First person adds its own input: look by
// dragging on the 3D view or by a locked mouse, walk by the named keys (which the on-screen
// joystick and key buttons press too), an optional character box that gives the camera a body,
// fly mode and the accelerating speed of edit mode. Hover turns around its target by drags too.
class MyCameraController final : public MyCamera::Controller, public js::ScriptObject {
public:
    static constexpr double lookDegreesPerPixel = 0.3;
    static constexpr double dragStartDelayMs = 1;
    static constexpr double lockLookDelayMs = 200;

    // `view` carries the presses on the 3D view, `stagePointer` the releases and moves of the
    // whole stage; without them there is no pointer look.
    MyCameraController(MyCamera& camera, Stage& stage, std::shared_ptr<PointerEvents> view = nullptr,
                       std::shared_ptr<PointerEvents> stagePointer = nullptr);
    ~MyCameraController() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // ---- MyCamera::Controller
    js::Value get(std::string_view name) const override;
    void set(std::string_view name, const js::Value& value) override;
    void Reset() override;
    void ResetLastPos() override;
    // The current type's step, once per rendered frame; an error is traced, the next frame tries again.
    void update() override;

    // ---- type and target
    const std::string& controllerType() const { return controllerType_; }
    void setControllerType(const js::Value& type);
    // An object, or a name looked up in the engine ("Camera" is the camera).
    void setLookAtObject(const js::Value& target);
    void setDistance(double d);
    void setRelative(int axis, double v);

    // ---- angles: the first-person ones are read back
    double panAngle() const { return firstPerson_->panAngle; }
    double tiltAngle() const { return firstPerson_->tiltAngle; }
    void setPanAngle(double degrees);
    void setTiltAngle(double degrees);
    void setMinTiltAngle(double degrees) { firstPerson_->minTiltAngle = degrees; }
    void setMaxTiltAngle(double degrees) { firstPerson_->maxTiltAngle = degrees; }
    bool wrapPanAngle() const { return firstPerson_->wrapPanAngle; }
    void setWrapPanAngle(bool on) { firstPerson_->wrapPanAngle = on; }

    // ---- spring
    void setStiffness(const js::Value& v);
    void setDamping(const js::Value& v);
    void setMass(double v);

    // ---- character box
    bool collision() const { return collision_; }
    void setCollision(bool on);
    void setCharacterSize(int axis, double v);
    double characterSize(int axis) const { return characterSize_[axis]; }
    const std::shared_ptr<MyCube>& charictarMesh() const { return box_; }
    bool IsCollideObject(const std::string& name) const;

    // ---- one-shot moves and turns
    void moveForward(double v);
    void moveRight(double v);
    void moveUp(double v);
    void rotate(int axis, double v);
    // The camera's own position and turn, forwarded to the box when there is one.
    void setPosition(int axis, double v);
    void setRotation(int axis, double v);

    // ---- mouse lock
    bool mouseLock() const { return mouseLock_; }
    void setMouseLock(bool on);
    void InitMouseLock();
    // The stage entered or left interactive full screen.
    void OnFullScreenChange(bool interactive);

    // ---- per-frame steps
    void firstPersonUpdate();
    void hoverUpdate();
    void followUpdate() { follow_->update(); }
    void lookAtUpdate() { lookAt_->update(); }
    void springUpdate() { spring_->update(); }

    FirstPersonController& firstPersonController() { return *firstPerson_; }
    HoverController& hoverController() { return *hover_; }
    FollowController& followController() { return *follow_; }
    LookAtController& lookAtController() { return *lookAt_; }
    SpringController& springController() { return *spring_; }
    ControllerBase* currentController() const { return current_; }
    bool dragging() const { return drag_; }

    double walkSpeed = 5;
    double strafeSpeed = 5;
    double jumpSpeed = 6;
    bool flyMode = false;
    bool editMode = false;
    bool enableLook = true;
    bool enableMove = true;
    bool keyDown = false;
    std::string name;
    std::string collisionShape;

private:
    enum class Kind { None, FirstPerson, Hover, Follow, LookAt, Spring };

    void attachPointer();
    void detachPointer();
    void onViewDown();
    void startDrag();
    void endDrag();
    void onStageMove(const PointerInput& input);
    glm::vec2 pointer() const;
    bool stageLocked() const { return interactiveFullScreen_ && lockApplied_; }
    void rebuildBox();
    void removeBox();
    // The angle pair that drags turn: first person's, or hover's.
    double& dragPan();
    double& dragTilt();
    // While a drag runs: the dragged angles follow the pointer from where the drag started.
    void applyDragLook();

    MyCamera& camera_;
    Stage& stage_;
    std::shared_ptr<PointerEvents> view_;
    std::shared_ptr<PointerEvents> stagePointer_;

    std::unique_ptr<FirstPersonController> firstPerson_;
    std::unique_ptr<HoverController> hover_;
    std::unique_ptr<FollowController> follow_;
    std::unique_ptr<LookAtController> lookAt_;
    std::unique_ptr<SpringController> spring_;
    ControllerBase* current_ = nullptr;
    Kind kind_ = Kind::None;
    std::string controllerType_;

    bool drag_ = false;
    glm::vec2 dragFrom_{0.0f};
    double panFrom_ = 0, tiltFrom_ = 0;
    int heldFrames_ = 0;
    double editSpeed_ = 5;
    bool lookByMovement_ = false;
    bool lockApplied_ = false;
    bool interactiveFullScreen_ = false;
    bool mouseLock_ = false;
    js::Value stiffness_ = js::Value::null();
    js::Value damping_ = js::Value::null();

    bool collision_ = false;
    double characterSize_[3] = {80, 40, 80};
    std::shared_ptr<MyCube> box_;

    PointerEvents::ListenerId viewDown_ = 0, viewLeave_ = 0, stageUp_ = 0, stageMove_ = 0;
    Stage::TimerId dragTimer_ = 0, lockTimer_ = 0;
};

}  // namespace torvane
