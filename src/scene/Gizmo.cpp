/*
 * Builds the handles that move, rotate, scale, resize or copy an attached mesh, and turns pointer
 * travel into those changes. Hovering over a handle stores its action, a drag start on it sets
 * mouseDown, and Update then runs the action once a frame with the travel in md_. The grid
 * operations change the mesh, record the step while recording is on, and write the result to the
 * object's project node. Attach takes an object only while the gizmo is enabled.
 */
#include "scene/Gizmo.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <exception>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "objects3d/MyMesh.hpp"
#include "objects3d/MyVertex.hpp"
#include "platform/js/Conversions.hpp"
#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/ConeGeometry.hpp"
#include "platform/scene3d/CylinderGeometry.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/SphereGeometry.hpp"
#include "platform/scene3d/TorusGeometry.hpp"
#include "scene/MyCamera.hpp"

namespace torvane {
namespace {

constexpr std::uint32_t kAxisColors[3] = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr std::uint32_t kHover = 0xFFFF00;

// Arms are built along +Y and turned onto their direction: +X, +Y and -Z.
const glm::vec3 kArmTurns[3] = {{0, 0, -90}, {0, 0, 0}, {-90, 0, 0}};
// Rings lie round Y: X's normal turned onto X, Z's onto Z.
const glm::vec3 kRingTurns[3] = {{90, 90, 0}, {0, 0, 0}, {90, 0, 0}};

std::shared_ptr<scene3d::ColorMaterial> material(std::uint32_t color, float alpha)
{
    auto m = std::make_shared<scene3d::ColorMaterial>(color, alpha);
    m->setBothSides(true);
    return m;
}

std::string lower(std::string s)
{
    // Reading the letters as unsigned char matters, since std::tolower is undefined for other
    // negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Transforms are kept in floats: the shortest text that reads back as the same float.
std::string floatText(double value)
{
    // A float 0.1 widened to double is 0.10000000149011612. Its shortest float text is "0.1",
    // which is read back as the double 0.1 before numberToString formats it.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    if (ec != std::errc()) {
        return js::numberToString(value);
    }
    return js::numberToString(std::strtod(std::string(buffer, end).c_str(), nullptr));
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }

glm::vec3 normalizedOr0(const glm::vec3& v)
{
    // A vector of no length stays zero; dividing would fill it with NaN.
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

}  // namespace

Gizmo::Gizmo(Stage& stage, std::shared_ptr<PointerEvents> stagePointer, std::shared_ptr<MyCamera> camera,
             bool bigHandles)
    : stage_(stage), stagePointer_(std::move(stagePointer)), camera_(std::move(camera))
{
    buildHandles(bigHandles);
    MouseTouchEvent::Callbacks callbacks;
    callbacks.onDragStart = [this](const PointerInput&) { onDragStart(); };
    callbacks.onDragEnd = [this](const PointerInput&) { onDragEnd(); };
    drag_ = std::make_unique<MouseTouchEvent>(stage_, *stagePointer_, *stagePointer_, std::move(callbacks), 50);
    // Dragging stays off until Attach takes a mesh.
    drag_->enabled = false;
}

Gizmo::~Gizmo()
{
    // The listeners on the handles hold a bare pointer to this gizmo, so the nodes must leave the
    // scene along with it.
    root_->removeFromParent();
    locationTracer_->removeFromParent();
    normalTracer_->removeFromParent();
}

void Gizmo::buildHandles(bool bigHandles)
{
    // Big handles get arms and rings half as large again through s, and tips and ring tubes twice
    // as thick through b.
    const float s = bigHandles ? 1.5f : 1.0f;
    const float b = bigHandles ? 2.0f : 1.0f;
    // Handles of one axis share these materials. Hovering swaps the material of a mesh and does
    // not recolour it, so the other handles of that axis keep their look.
    for (int i = 0; i < 3; ++i) {
        axisLine_[i] = material(kAxisColors[i], 1.0f);
        axisTip_[i] = material(kAxisColors[i], 0.5f);
    }
    hoverLine_ = material(kHover, 1.0f);
    hoverTip_ = material(kHover, 0.5f);

    root_ = std::make_shared<scene3d::Node>();
    root_->setName("gizmo");
    moveSet_ = std::make_shared<scene3d::Node>();
    rotateSet_ = std::make_shared<scene3d::Node>();
    scaleSet_ = std::make_shared<scene3d::Node>();
    copySet_ = std::make_shared<scene3d::Node>();
    for (const auto& set : {moveSet_, rotateSet_, scaleSet_, copySet_}) {
        root_->addChild(set);
    }

    const float length = float(lineHeight) * s;
    // A line of `lineThikness` pixels is about a fifth of a unit at the handles' distance.
    const float lineRadius = float(lineThikness) * 0.025f;
    // The first pass makes the move arrows with cone tips, the second the scale arms with box
    // tips.
    for (int set = 0; set < 2; ++set) {
        const bool box = set == 1;
        for (int axis = 0; axis < 3; ++axis) {
            auto arm = std::make_shared<scene3d::Node>();
            arm->setRotation(kArmTurns[axis]);
            auto line = std::make_shared<scene3d::Mesh>(
                std::make_shared<scene3d::CylinderGeometry>(lineRadius, lineRadius, length, 6, 1), axisLine_[axis]);
            // The meshes are built round their middle, so half the length puts the foot at the
            // arm's origin. With a length of 60 the line sits at 30, and a cone 10 high at 65,
            // reaching from 60 to 70.
            line->setY(length / 2);
            std::shared_ptr<scene3d::Mesh> tip;
            if (box) {
                tip = std::make_shared<scene3d::Mesh>(
                    std::make_shared<scene3d::BoxGeometry>(float(cubeWidth) * b, float(cubeHeight) * b,
                                                           float(cubeDepth) * b),
                    axisTip_[axis]);
                tip->setY(length + float(cubeHeight) * b / 2);
            } else {
                tip = std::make_shared<scene3d::Mesh>(
                    std::make_shared<scene3d::ConeGeometry>(float(coneRadius) * b, float(coneHeight) * b, 16, 1),
                    axisTip_[axis]);
                tip->setY(length + float(coneHeight) * b / 2);
            }
            arm->addChild(line);
            arm->addChild(tip);
            (box ? scaleSet_ : moveSet_)->addChild(arm);
            Handle h;
            h.axis = axis;
            h.line = line;
            h.tip = tip;
            // The action keeps the axis but reads md_ when it runs, so one stored action serves a
            // whole drag.
            h.action = box ? std::function<void()>([this, axis] { scaleAction(axis); })
                           : std::function<void()>([this, axis] { moveAction(axis); });
            handles_.push_back(std::move(h));
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        auto ring = std::make_shared<scene3d::Mesh>(
            std::make_shared<scene3d::TorusGeometry>(float(circleRadius) * s, float(tubeRadius) * b, 36, 3),
            axisTip_[axis]);
        ring->setRotation(kRingTurns[axis]);
        rotateSet_->addChild(ring);
        Handle h;
        h.axis = axis;
        // A ring has no line, so h.line stays null and is tested wherever it is used.
        h.tip = ring;
        h.action = [this, axis] {
            glm::dvec3 d(0.0);
            // A travel of 20 in md_ asks for a turn of -2.
            d[axis] = -md_ * 0.1;
            GridRotate(d.x, d.y, d.z);
        };
        handles_.push_back(std::move(h));
    }
    // Copy arrows: all six ways, a fixed length, blunt tips; a release on a tip asks the host.
    struct CopyArrow {
        int axis;
        glm::vec3 turn;
        const char* direction;
    };
    static const CopyArrow copies[6] = {{0, {0, 0, -90}, "Right"}, {1, {0, 0, 0}, "Up"},     {2, {-90, 0, 0}, "Front"},
                                        {0, {0, 0, 90}, "Left"},   {1, {180, 0, 0}, "Down"}, {2, {90, 0, 0}, "Back"}};
    for (const CopyArrow& c : copies) {
        const float copyLength = float(lineHeight);
        auto arm = std::make_shared<scene3d::Node>();
        arm->setRotation(c.turn);
        auto line = std::make_shared<scene3d::Mesh>(
            std::make_shared<scene3d::CylinderGeometry>(lineRadius, lineRadius, copyLength, 6, 1), axisLine_[c.axis]);
        line->setY(copyLength / 2);
        auto tip = std::make_shared<scene3d::Mesh>(
            std::make_shared<scene3d::CylinderGeometry>(float(coneRadius) * b, float(coneRadius) * b,
                                                        float(coneHeight) * b, 16, 1),
            axisTip_[c.axis]);
        tip->setY(copyLength + float(coneHeight) * b / 2);
        arm->addChild(line);
        arm->addChild(tip);
        copySet_->addChild(arm);
        Handle h;
        h.axis = c.axis;
        h.line = line;
        h.tip = tip;
        // Copy handles get no action. Hovering over one therefore empties active_, and a drag from
        // it changes nothing in Update.
        h.copyDirection = c.direction;
        // The copy is asked for on release over the tip, and needs both an attached object and a
        // host callback.
        tip->addPointerListener(scene3d::PointerEventType::MouseUp, [this, direction = c.direction](const auto&) {
            if (funcCopy && attached_) {
                funcCopy(attached_, direction);
            }
        });
        handles_.push_back(std::move(h));
    }
    // Runs after the list is complete: the listeners find their handle by index, so the order of
    // handles_ must not change afterwards.
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        Handle& h = handles_[i];
        h.tip->setMouseEnabled(true);
        h.tip->setCastsShadows(false);
        if (h.line) {
            h.line->setCastsShadows(false);
        }
        h.tip->addPointerListener(scene3d::PointerEventType::MouseOver,
                                  [this, i](const scene3d::PointerEvent&) { hover(handles_[i], true); });
        h.tip->addPointerListener(scene3d::PointerEventType::MouseOut,
                                  [this, i](const scene3d::PointerEvent&) { hover(handles_[i], false); });
    }
    // Applies the starting mode, so that the sets of other modes are hidden; the root itself stays
    // hidden until something is attached.
    SetGizmoType(gizmoType);
    root_->setVisible(false);

    locationTracer_ = std::make_shared<scene3d::Mesh>(std::make_shared<scene3d::SphereGeometry>(5.0f, 12, 8),
                                                      material(0xFFFF00, 1.0f));
    // A line 3 pixels thick, 25 units long, built along +Y from its foot.
    auto normalLine = std::make_shared<scene3d::Mesh>(
        std::make_shared<scene3d::CylinderGeometry>(0.3f, 0.3f, 25.0f, 6, 1), material(0xFFFFFF, 1.0f));
    // Half of 25 lifts the line so that its foot is at the tracer's origin, the point under the
    // pointer.
    normalLine->setY(12.5f);
    normalTracer_ = std::make_shared<scene3d::Mesh>();
    normalTracer_->addChild(normalLine);
    for (const auto& tracer : {locationTracer_, normalTracer_}) {
        // The tracers sit right where the pointer is and would otherwise take the mouse events
        // meant for the object.
        tracer->setMouseEnabled(false);
        tracer->setCastsShadows(false);
        tracer->setVisible(false);
    }
}

void Gizmo::OnObjectMouseOver(const scene3d::PointerEvent&)
{
    if (gizmoType == GizmoType::vertex) {
        locationTracer_->setVisible(true);
        normalTracer_->setVisible(true);
    }
}

void Gizmo::OnObjectMouseOut(const scene3d::PointerEvent&)
{
    // Hidden whatever the mode, since it may have changed after the pointer came over the object.
    locationTracer_->setVisible(false);
    normalTracer_->setVisible(false);
}

void Gizmo::OnObjectMouseMove(const scene3d::PointerEvent& event)
{
    // Moved in every mode, even while hidden, because Attach looks for the nearest vertices at
    // this position.
    locationTracer_->setPosition(event.scenePosition);
    normalTracer_->setPosition(event.scenePosition);
    const glm::vec3 normal = normalizedOr0(event.sceneNormal);
    // Without a usable normal the line keeps its last turn.
    if (normal != glm::vec3(0.0f)) {
        // The line is built along +Y: turn +Y onto the normal by looking along it with a side up.
        const glm::vec3 side = std::abs(normal.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        // The side must not be parallel to the normal, or the cross product is zero. For a normal
        // along +X, forward is (0, 0, -1) and right (0, 1, 0); with the normal as the middle
        // column, the matrix takes +Y to +X.
        const glm::vec3 forward = normalizedOr0(glm::cross(side, normal));
        const glm::vec3 right = glm::cross(normal, forward);
        normalTracer_->setRotation(scene3d::eulerDegrees(glm::mat3(right, normal, forward)));
    }
}

void Gizmo::hover(Handle& handle, bool on)
{
    if (on) {
        // During a drag the pointer may cross other handles; the action of the pressed one must
        // stay.
        if (mouseDown) {
            return;
        }
        over = true;
        active_ = handle.action;
        if (handle.line) {
            handle.line->setMaterial(hoverLine_);
        }
        handle.tip->setMaterial(hoverTip_);
        return;
    }
    // active_ is kept on purpose: a drag goes on after the pointer slips off its handle, and
    // onDragEnd clears the action.
    over = false;
    if (handle.line) {
        handle.line->setMaterial(axisLine_[handle.axis]);
    }
    handle.tip->setMaterial(axisTip_[handle.axis]);
}

// ---------------------------------------------------------------- life

void Gizmo::Enable()
{
    // Enabling starts with everything hidden; Attach shows the handles, and OnObjectMouseOver the
    // tracers.
    root_->setVisible(false);
    locationTracer_->setVisible(false);
    normalTracer_->setVisible(false);
    // A clean of the scene lets go of the handles too: they go back in on the next enable.
    if (scene_) {
        // The casts give the list one element type, as the tracers are meshes and the root is a
        // plain node.
        for (const auto& node : {root_, std::static_pointer_cast<scene3d::Node>(locationTracer_),
                                 std::static_pointer_cast<scene3d::Node>(normalTracer_)}) {
            if (!node->parent()) {
                scene_->addChild(node);
            }
        }
    }
    enabled_ = true;
}

void Gizmo::Disable()
{
    // The attached object stays held. Update tests enabled_ and does nothing until the next
    // Enable.
    if (enabled_) {
        root_->removeFromParent();
        locationTracer_->removeFromParent();
        normalTracer_->removeFromParent();
        enabled_ = false;
    }
}

bool Gizmo::ValidMesh(const GameObject* object)
{
    if (!object) {
        // Null counts as valid because attaching null is how Attach lets go of an object.
        return true;
    }
    // The grid operations are those of a mesh; a merge group is one piece made of many.
    return object->className() != "MyMerge" && dynamic_cast<const MyMesh*>(object) != nullptr;
}

void Gizmo::Attach(const GameObjectPtr& object, bool notify)
{
    // A refused object does not replace the attached one; it just switches dragging off.
    if (!enabled_ || !ValidMesh(object.get())) {
        drag_->enabled = false;
        return;
    }
    // The old object hears of the detaching before the new one is told, so attaching the same
    // object again sends it both calls.
    tell(attached_, false);
    attached_ = object;
    // Same object as attached_, seen as a mesh. ValidMesh has let through nothing but meshes and
    // null, so mesh_ is set whenever attached_ is.
    mesh_ = std::dynamic_pointer_cast<MyMesh>(attached_);
    // The vertices belong to the previous mesh and must not be moved with the new one.
    vertexList_.clear();
    if (attached_) {
        root_->setVisible(true);
        drag_->enabled = true;
        if (funcEnable) {
            funcEnable(attached_, notify);
        }
        tell(attached_, true);
        if (gizmoType == GizmoType::vertex && mesh_->enableVertexGizmo) {
            // Picks the vertices nearest to the spot last pointed at, which moveAction then drags.
            vertexList_ = mesh_->GetNearstVertexList(locationTracer_->position());
        }
    } else {
        root_->setVisible(false);
        drag_->enabled = false;
        if (funcEnable) {
            funcEnable(nullptr, notify);
        }
    }
}

GameObjectPtr Gizmo::GetAttached() const { return attached_; }

void Gizmo::tell(const GameObjectPtr& object, bool attached)
{
    if (!object) {
        return;
    }
    // A hook that throws is logged here, so attaching and detaching still finish.
    try {
        TorvaneEngine* engine = camera_->engine();
        const std::optional<int> id = object->id();
        if (!engine || !id) {
            return;
        }
        // The one told is whatever the engine has under this id, so an object no longer registered
        // hears nothing.
        const GameObjectPtr registered = engine->GetModelById(*id);
        if (!registered) {
            return;
        }
        const char* method = attached ? "OnGizmoAttach" : "OnGizmoDeattach";
        if (registered->hasMember(method)) {
            registered->invoke(method);
        }
        // Bounds go on with attaching and off with detaching, for meshes that have such a member.
        if (auto* mesh = dynamic_cast<MyMesh*>(registered.get()); mesh && mesh->hasMember("showBounds")) {
            mesh->setProperty("showBounds", js::Value(attached));
        }
    } catch (const std::exception& e) {
        spdlog::debug("{}", e.what());
    }
}

// ---------------------------------------------------------------- modes

void Gizmo::SetGizmoType(GizmoType mode)
{
    gizmoType = mode;
    // Vertex mode borrows the move arrows, and both copy modes share the copy arrows.
    moveSet_->setVisible(mode == GizmoType::move || mode == GizmoType::vertex);
    rotateSet_->setVisible(mode == GizmoType::rotate);
    scaleSet_->setVisible(mode == GizmoType::scale);
    copySet_->setVisible(mode == GizmoType::copy || mode == GizmoType::smartCopy);
}

void Gizmo::SetGizmoTypeByName(const std::string& name)
{
    // Case does not matter, so "Move" and "move" are the same. A name other than these three
    // leaves the mode as it is.
    const std::string n = lower(name);
    if (n == "move") {
        SetGizmoType(GizmoType::move);
    } else if (n == "rotate") {
        SetGizmoType(GizmoType::rotate);
    } else if (n == "scale") {
        SetGizmoType(GizmoType::scale);
    }
}

std::string Gizmo::GetGizmoTypeName() const
{
    switch (gizmoType) {
    case GizmoType::move: return "Move";
    case GizmoType::rotate: return "Rotate";
    case GizmoType::scale: return "Scale";
    default: return "";
    }
}

bool Gizmo::visible() const { return root_->visible(); }

void Gizmo::setVisible(bool on) { root_->setVisible(on); }

// ---------------------------------------------------------------- frame and drag

void Gizmo::Update()
{
    if (!enabled_ || !mesh_) {
        return;
    }
    const auto& mesh = mesh_;
    const glm::vec2 pointer = stagePointer_->position();
    // Travel since the last Update, not since the press. The y part is negated, so a falling stage
    // y counts as positive.
    mx_ = pointer.x - last_.x;
    my_ = -(pointer.y - last_.y);
    const glm::vec3 cameraAt = camera_->scenePosition();
    // In vertex mode the handles stand on the first dragged vertex.
    const glm::vec3 target = gizmoType == GizmoType::vertex && !vertexList_.empty()
                                 ? mesh->TransformVertex(vertexList_.front()->Get())
                                 : mesh->scenePosition();
    // Scaled by distance so that far objects keep pace with the pointer: a travel of 10 and 4
    // gives 28 at a distance of 1000, and 7 at 250.
    md_ = (mx_ + my_) * glm::distance(cameraAt, target) / 500.0;
    last_ = pointer;

    const glm::vec3 toCamera = normalizedOr0(cameraAt - target);
    // The handles stand on the line from camera to target, at a fixed distance from the camera.
    // They therefore look equally large however far away the object is.
    root_->setPosition(cameraAt - toCamera * float(distanceFromCamera));
    // The handles take on the mesh's turn, so the arrows point along its own axes.
    root_->setRotation({float(mesh->eulers(0)), float(mesh->eulers(1)), float(mesh->eulers(2))});

    // Comes last because the action reads the md_ worked out above. The host hears of a change on
    // each such frame, even when the pointer stood still.
    if (mouseDown && active_) {
        active_();
        if (funcOnChange) {
            funcOnChange();
        }
    }
}

void Gizmo::onDragStart()
{
    try {
        // A press beside the handles leaves the camera controls on and starts no drag here.
        if (!over) {
            return;
        }
        if (TorvaneEngine* engine = camera_->engine()) {
            engine->cameraControllerEnable = false;
        }
        // Done before mouseDown, so it precedes the first action of the drag. While recording it
        // also leaves an Update step, which keeps this drag's steps apart from those of the drag
        // before.
        GridUpdate();
        mouseDown = true;
    } catch (const std::exception& e) {
        spdlog::debug("{}", e.what());
    }
}

void Gizmo::onDragEnd()
{
    // Runs for a drag that began beside the handles too, so funcOnDragEnd is no proof that the
    // object changed.
    try {
        // A handle still under the pointer stays ready for the next press.
        if (!over) {
            active_ = nullptr;
        }
        mouseDown = false;
        if (auto* controller = camera_->cameraController()) {
            controller->ResetLastPos();
        }
        if (TorvaneEngine* engine = camera_->engine()) {
            engine->cameraControllerEnable = true;
        }
        if (funcOnDragEnd) {
            funcOnDragEnd();
        }
    } catch (const std::exception& e) {
        spdlog::debug("{}", e.what());
    }
}

void Gizmo::moveAction(int axis)
{
    glm::dvec3 d(0.0);
    d[axis] = md_;
    // Picked vertices move on their own, past GridMove: the step is not recorded and its sign is
    // not fitted to the camera. With none picked, the whole mesh moves.
    if (gizmoType == GizmoType::vertex && !vertexList_.empty()) {
        mesh_->VertexMove(vertexList_, d.x, d.y, d.z);
        writeVertices();
        return;
    }
    GridMove(d.x, d.y, d.z);
}

bool Gizmo::resizeAllowed(int axis) const
{
    const auto& mesh = mesh_;
    static constexpr scene3d::Dimension sizes[3] = {scene3d::Dimension::Width, scene3d::Dimension::Height,
                                                    scene3d::Dimension::Depth};
    // A size that is not finite gives nothing to add to, so that axis is scaled.
    if (!std::isfinite(mesh->size(sizes[axis]))) {
        return false;
    }
    // Edited vertices and a pivot offset would be stretched by a new size: those scale instead.
    if (mesh->vertexDirty) {
        return false;
    }
    // An offset on one axis rules out resizing on the other axes as well.
    for (int i = 0; i < 3; ++i) {
        if (mesh->axisOffset(i) != 0.0) {
            return false;
        }
    }
    return true;
}

void Gizmo::scaleAction(int axis)
{
    const std::string_view kind = mesh_->className();
    const double md = md_;
    // X takes the travel as it is, while Y and Z take it negated, for resizing and scaling alike.
    if (axis == 0) {
        resizeAllowed(0) ? GridResize(md, 0, 0) : GridScale(md, 0, 0);
    } else if (axis == 1) {
        // The height of cones and cylinders is scaled even where a resize would be allowed.
        const bool round = kind == "MyCone" || kind == "MyCylinder";
        resizeAllowed(1) && !round ? GridResize(0, -md, 0) : GridScale(0, -md, 0);
    } else if (kind == "MyPlane" || kind == "MyWater") {
        // A plane's depth is its height.
        resizeAllowed(1) ? GridResize(0, -md, 0) : GridScale(0, -md, 0);
    } else {
        resizeAllowed(2) ? GridResize(0, 0, -md) : GridScale(0, 0, -md);
    }
}

// ---------------------------------------------------------------- grid operations

void Gizmo::writeNode(const char* const names[3], const glm::dvec3& values, const bool which[3])
{
    pugi::xml_node node = attachedNode();
    // No node means that the object has no entry to keep up to date; the mesh itself has already
    // changed.
    if (!node) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // Axes not asked for keep the attribute they have, or stay without one.
        if (which[i]) {
            pugi::xml_attribute a = node.attribute(names[i]);
            if (!a) {
                a = node.append_attribute(names[i]);
            }
            a.set_value(floatText(values[i]).c_str());
        }
    }
}

pugi::xml_node Gizmo::attachedNode() const
{
    if (!projectNode || !attached_) {
        return {};
    }
    const std::optional<int> id = attached_->id();
    // An empty node tests as false, which is what the writers check before they touch it.
    return id ? projectNode(*id) : pugi::xml_node();
}

void Gizmo::writeVertices()
{
    pugi::xml_node node = attachedNode();
    if (!node) {
        return;
    }
    // Vertices are written without the pivot offset, so it is taken off each position below.
    const glm::vec3 offset = mesh_->GetAxis();
    pugi::xml_node list = node.child("VertexList");
    if (!list) {
        list = node.append_child("VertexList");
    }
    for (const auto& vertex : vertexList_) {
        const int num = vertex->meshNumber();
        const int pos = vertex->position();
        // An entry is known by its num and pos together, so a second drag of a vertex updates its
        // entry. The default of -1 keeps an entry lacking an attribute from passing for number 0.
        pugi::xml_node entry = list.find_child([&](pugi::xml_node n) {
            return std::string_view(n.name()) == "Vertex" && n.attribute("num").as_int(-1) == num &&
                   n.attribute("pos").as_int(-1) == pos;
        });
        if (!entry) {
            entry = list.append_child("Vertex");
            entry.append_attribute("num") = num;
            entry.append_attribute("pos") = pos;
        }
        const glm::vec3 at = vertex->Get() - offset;
        static const char* const names[3] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            // The longest float needs 39 digits, a sign, a point, two decimals and the end mark:
            // 44 of the 48 characters.
            char text[48];
            std::snprintf(text, sizeof text, "%.2f", double(at[i]));
            pugi::xml_attribute a = entry.attribute(names[i]);
            (a ? a : entry.append_attribute(names[i])).set_value(text);
        }
    }
}

void Gizmo::GridMove(double dx, double dy, double dz)
{
    // A frame without travel ends here, so it writes and records nothing.
    if ((dx == 0 && dy == 0 && dz == 0) || !mesh_) {
        return;
    }
    // Each axis follows the pointer on screen, whichever way the object is turned.
    const glm::vec3 right = normalizedOr0(camera_->rightVector());
    const glm::vec3 up = normalizedOr0(camera_->upVector());
    // An object turned half round has its X axis pointing left on screen, so a travel of 5 becomes
    // -5 and it still follows the pointer. The forward axis is measured against the camera's right
    // too.
    if (glm::dot(right, normalizedOr0(mesh_->gridObject.rightVector())) < 0) {
        dx = -dx;
    }
    if (glm::dot(up, normalizedOr0(mesh_->gridObject.upVector())) < 0) {
        dy = -dy;
    }
    if (glm::dot(right, normalizedOr0(mesh_->gridObject.forwardVector())) < 0) {
        dz = -dz;
    }
    mesh_->GridMove(dx, dy, dz);
    if (recording_) {
        // Recorded after the signs are settled, so a replay does not depend on where the camera
        // stands.
        RecordStep({GizmoRecordStepType::Move, glm::dvec3(dx, dy, dz)});
    }
    const auto& mesh = mesh_;
    static const char* const names[3] = {"x", "y", "z"};
    // Moving a turned object along one of its own axes can change several coordinates, so all
    // three are written.
    static const bool all[3] = {true, true, true};
    writeNode(names, {mesh->x(), mesh->y(), mesh->z()}, all);
}

void Gizmo::GridRotate(double dx, double dy, double dz)
{
    if ((dx == 0 && dy == 0 && dz == 0) || !mesh_) {
        return;
    }
    mesh_->GridRotate(dx, dy, dz);
    if (recording_) {
        RecordStep({GizmoRecordStepType::Rotate, glm::dvec3(dx, dy, dz)});
    }
    const auto& mesh = mesh_;
    static const char* const names[3] = {"rotationX", "rotationY", "rotationZ"};
    // A turn about one axis can change the other angles as well, so the three are written
    // together.
    static const bool all[3] = {true, true, true};
    // The grid keeps angles in hundredths; reading them back through the matrix adds float noise.
    writeNode(names, {round2(mesh->eulers(0)), round2(mesh->eulers(1)), round2(mesh->eulers(2))}, all);
}

void Gizmo::GridScale(double dx, double dy, double dz)
{
    if ((dx == 0 && dy == 0 && dz == 0) || !mesh_) {
        return;
    }
    mesh_->GridScale(dx, dy, dz);
    if (recording_) {
        RecordStep({GizmoRecordStepType::Scale, glm::dvec3(dx, dy, dz)});
    }
    const auto& mesh = mesh_;
    static const char* const names[3] = {"scaleX", "scaleY", "scaleZ"};
    // Writes just the axes that changed, so an untouched scale adds no attribute to the node.
    const bool which[3] = {dx != 0, dy != 0, dz != 0};
    writeNode(names, {mesh->scaleX(), mesh->scaleY(), mesh->scaleZ()}, which);
}

void Gizmo::GridResize(double dw, double dh, double dd)
{
    if ((dw == 0 && dh == 0 && dd == 0) || !mesh_) {
        return;
    }
    mesh_->GridResize(dw, dh, dd);
    if (recording_) {
        RecordStep({GizmoRecordStepType::Resize, glm::dvec3(dw, dh, dd)});
    }
    const auto& mesh = mesh_;
    static const char* const names[3] = {"width", "height", "depth"};
    // As with scaling, a size that was not changed is left out of the node.
    const bool which[3] = {dw != 0, dh != 0, dd != 0};
    writeNode(names,
              {mesh->size(scene3d::Dimension::Width), mesh->size(scene3d::Dimension::Height),
               mesh->size(scene3d::Dimension::Depth)},
              which);
}

void Gizmo::GridUpdate()
{
    if (!mesh_) {
        return;
    }
    mesh_->GridUpdate();
    if (recording_) {
        // An Update step carries no data. Its use is to part the steps before it from those after
        // it.
        RecordStep({GizmoRecordStepType::Update, std::nullopt});
    }
}

// ---------------------------------------------------------------- recorder

void Gizmo::StartRecord()
{
    // Starting again throws away the steps recorded so far.
    gizmoRecordList.clear();
    recording_ = true;
}

void Gizmo::DeleteRecord()
{
    recording_ = false;
    gizmoRecordList.clear();
}

void Gizmo::RecordStep(const GizmoRecordStep& step)
{
    if (!gizmoRecordList.empty()) {
        GizmoRecordStep& last = gizmoRecordList.back();
        // A drag makes a step a frame, so neighbours of one kind are summed: moves of (1, 0, 0)
        // and (2, 0, 0) are kept as (3, 0, 0). A step of another kind in between starts a new
        // entry.
        if (last.stepType == step.stepType) {
            if (step.stepType != GizmoRecordStepType::Update && last.data && step.data) {
                *last.data += *step.data;
            }
            return;  // an update after an update adds nothing
        }
    }
    gizmoRecordList.push_back(step);
}

void Gizmo::ApplyRecord(MyMesh& model) const
{
    for (const GizmoRecordStep& step : gizmoRecordList) {
        // Caught step by step, so one that throws is logged and the later ones are still applied.
        try {
            // Update steps end here, as they have nothing to replay.
            if (!step.data) {
                continue;
            }
            const glm::dvec3& d = *step.data;
            switch (step.stepType) {
            case GizmoRecordStepType::Move:
                for (int i = 0; i < 3; ++i) {
                    model.translateAlong(i, d[i]);
                }
                break;
            case GizmoRecordStepType::Rotate:
                for (int i = 0; i < 3; ++i) {
                    if (d[i] != 0.0) {
                        // Added to the angle the model has now: a recorded 15 takes 30 to 45.
                        model.setLocalRotation(i, model.rotation()[i] + d[i]);
                    }
                }
                break;
            case GizmoRecordStepType::Scale:
                // Scale steps are in hundredths and are added, not multiplied: 20 takes a scale of
                // 1 to 1.2, and one of 2 to 2.2.
                model.setScaleX(model.scaleX() + d.x / 100);
                model.setScaleY(model.scaleY() + d.y / 100);
                model.setScaleZ(model.scaleZ() + d.z / 100);
                break;
            case GizmoRecordStepType::Update:
            case GizmoRecordStepType::Resize: break;
            }
        } catch (const std::exception& e) {
            spdlog::debug("{}", e.what());
        }
    }
}

}  // namespace torvane
