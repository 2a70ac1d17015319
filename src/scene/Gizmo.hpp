#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <pugixml.hpp>

#include "engine/GameObject.hpp"
#include "engine/Stage.hpp"
#include "scene/MouseTouchEvent.hpp"
#include "scene/PointerEvents.hpp"

namespace torvane {

namespace scene3d {
class ColorMaterial;
class Mesh;
class Node;
struct PointerEvent;
}  // namespace scene3d
class MyCamera;
class MyMesh;
class MyVertex;

enum class GizmoType { move = 0, rotate = 1, scale = 2, copy = 3, vertex = 4, smartCopy = 5 };
enum class GizmoRecordStepType { Update = 0, Move = 1, Rotate = 2, Scale = 3, Resize = 4 };

struct GizmoRecordStep {
    GizmoRecordStepType stepType = GizmoRecordStepType::Update;
    std::optional<glm::dvec3> data;  // none for `Update`
};

// The edit-mode handle set around the attached object: arrows that move it along its grid axes,
// rings that turn it, boxes that resize or scale it. A drag on a handle changes the object at
// once and writes the result into its project node; a recorder can keep the steps to replay them
// on another object. Merge groups are never attached.
class Gizmo {
public:
    // `stagePointer` is the stage's pointer: presses start drags, its position measures them.
    // Big handles are for touch devices.
    Gizmo(Stage& stage, std::shared_ptr<PointerEvents> stagePointer, std::shared_ptr<MyCamera> camera,
          bool bigHandles = false);
    ~Gizmo();
    Gizmo(const Gizmo&) = delete;
    Gizmo& operator=(const Gizmo&) = delete;

    // The handle set and its parent scene; the gizmo goes into the scene when first enabled.
    const std::shared_ptr<scene3d::Node>& handleSet() const { return root_; }
    void setScene(std::shared_ptr<scene3d::Node> scene) { scene_ = std::move(scene); }
    // The project node of an object id, for the write-back; none without a document.
    std::function<pugi::xml_node(int id)> projectNode;

    void Enable();
    void Disable();
    bool enabled() const { return enabled_; }
    void Attach(const GameObjectPtr& object, bool notify = true);
    GameObjectPtr GetAttached() const;
    static bool ValidMesh(const GameObject* object);
    // The Esc key on the stage.
    void OnEscape() { Attach(nullptr); }

    GizmoType gizmoType = GizmoType::move;
    void SetGizmoType(GizmoType mode);
    void SetGizmoTypeByName(const std::string& name);
    std::string GetGizmoTypeName() const;
    const std::vector<std::shared_ptr<MyVertex>>& vertexList() const { return vertexList_; }
    bool visible() const;
    void setVisible(bool on);

    void Update();

    // Vertex tracers, fed by the pointer events of the objects: a marker where the pointer meets
    // the object and a line along the face's normal there. Shown in vertex mode only.
    void OnObjectMouseOver(const scene3d::PointerEvent& event);
    void OnObjectMouseOut(const scene3d::PointerEvent& event);
    void OnObjectMouseMove(const scene3d::PointerEvent& event);
    const std::shared_ptr<scene3d::Mesh>& locationTracer() const { return locationTracer_; }
    const std::shared_ptr<scene3d::Mesh>& normalTracer() const { return normalTracer_; }

    void GridMove(double dx, double dy, double dz);
    void GridRotate(double dx, double dy, double dz);
    void GridScale(double dx, double dy, double dz);
    void GridResize(double dw, double dh, double dd);
    void GridUpdate();

    void StartRecord();
    void StopRecord() { recording_ = false; }
    void DeleteRecord();
    bool hasRecord() const { return !gizmoRecordList.empty(); }
    void RecordStep(const GizmoRecordStep& step);
    void ApplyRecord(MyMesh& model) const;
    std::vector<GizmoRecordStep> gizmoRecordList;

    bool over = false;
    bool mouseDown = false;
    // Host hooks of an editor; the player sets none.
    std::function<void(const GameObjectPtr&, bool notify)> funcEnable;
    std::function<void(const GameObjectPtr&, const std::string& direction)> funcCopy;
    std::function<void()> funcOnChange;
    std::function<void()> funcOnDragEnd;

    // This frame's pointer movement and the drag amount it gives.
    double mx() const { return mx_; }
    double my() const { return my_; }
    double md() const { return md_; }

    static constexpr double lineHeight = 5;
    static constexpr double lineThikness = 4;
    static constexpr double coneRadius = 0.5;
    static constexpr double coneHeight = 1.5;
    static constexpr double cubeWidth = 1;
    static constexpr double cubeHeight = 1.5;
    static constexpr double cubeDepth = 1;
    static constexpr double circleRadius = 4;
    static constexpr double tubeRadius = 0.2;
    static constexpr double distanceFromCamera = 30;

private:
    struct Handle {
        int axis = 0;
        std::shared_ptr<scene3d::Mesh> line;  // none for a ring
        std::shared_ptr<scene3d::Mesh> tip;   // the cone, the box or the ring
        std::function<void()> action;
        const char* copyDirection = nullptr;  // copy arrows only
    };

    void buildHandles(bool bigHandles);
    Handle& addArrow(scene3d::Node& set, int axis, bool box);
    void hover(Handle& handle, bool on);
    void onDragStart();
    void onDragEnd();
    void tell(const GameObjectPtr& object, bool attached);
    void moveAction(int axis);
    void scaleAction(int axis);
    void writeNode(const char* const names[3], const glm::dvec3& values, const bool which[3]);
    pugi::xml_node attachedNode() const;
    void writeVertices();
    bool resizeAllowed(int axis) const;

    Stage& stage_;
    std::shared_ptr<PointerEvents> stagePointer_;
    std::shared_ptr<MyCamera> camera_;
    std::shared_ptr<scene3d::Node> scene_;
    std::shared_ptr<scene3d::Node> root_;
    std::shared_ptr<scene3d::Node> moveSet_, rotateSet_, scaleSet_, copySet_;
    std::vector<Handle> handles_;
    std::shared_ptr<scene3d::Mesh> locationTracer_, normalTracer_;
    std::shared_ptr<scene3d::ColorMaterial> axisLine_[3], axisTip_[3], hoverLine_, hoverTip_;
    std::unique_ptr<MouseTouchEvent> drag_;

    bool enabled_ = false;
    bool recording_ = false;
    GameObjectPtr attached_;
    std::shared_ptr<MyMesh> mesh_;  // the attached object as a mesh
    // The vertices dragged in vertex mode, picked when the object is attached.
    std::vector<std::shared_ptr<MyVertex>> vertexList_;
    std::function<void()> active_;
    glm::vec2 last_{0.0f};
    double mx_ = 0, my_ = 0, md_ = 0;
};

}  // namespace torvane
