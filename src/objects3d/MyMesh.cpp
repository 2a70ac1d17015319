/*
 * Gives a scene mesh its game side: sizes and pivot offset, material, lights and shadows, a
 * physics body or character controller, and the table through which scripts reach them. Many
 * setters store their value, mark the object dirty and apply what they can at once; Init later
 * fetches the material by name and puts the stored settings on it. Transform, collision and
 * character code share body_, which holds either a rigid body or a character, never both. When a
 * size change makes the geometry rebuild its vertices, the vertex edits and then the pivot offset
 * are put back on it.
 */
#include "objects3d/MyMesh.hpp"

#include "engine/AnimationStateView.hpp"
#include "objects3d/GeometryView.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/common.hpp>

#include <spdlog/spdlog.h>

#include "engine/MaterialRecord.hpp"
#include "engine/PickedLights.hpp"
#include "engine/ScriptGameObject.hpp"
#include "engine/TorvaneEngine.hpp"
#include "scene/MeshAnimator.hpp"
#include "objects3d/MeshBody.hpp"
#include "objects3d/MeshCharacter.hpp"
#include "objects3d/BodyMotion.hpp"
#include "objects3d/GridEditing.hpp"
#include "objects3d/MeshRigidBody.hpp"
#include "objects3d/MeshShapes.hpp"
#include "objects3d/MeshVertexEdits.hpp"
#include "objects3d/MyModelContainer.hpp"
#include "objects3d/MyObjectContainer3D.hpp"
#include "objects3d/MyVertex.hpp"
#include "objects3d/NetworkMembers.hpp"
#include "objects3d/ScenePhysics.hpp"
#include "online/MyMultiPlayer.hpp"
#include "online/NetValues.hpp"
#include "platform/js/Heap.hpp"
#include "platform/scene3d/DefaultMaterial.hpp"
#include "platform/scene3d/PointLight.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {
namespace {

using scene3d::Dimension;

// Gives the slot in sizes_ for the three lengths. Segment counts have no slot and give -1, so
// callers must test the result before indexing.
int sizeIndex(Dimension d)
{
    switch (d) {
    case Dimension::Width: return 0;
    case Dimension::Height: return 1;
    case Dimension::Depth: return 2;
    default: return -1;
    }
}

// An exact test: a very small vector still counts as a direction or an offset, and so does one
// holding NaN, which is why push also checks the length.
bool isZero(const glm::vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

glm::vec3 unitAxis(int axis)
{
    glm::vec3 v(0.0f);
    v[axis] = 1.0f;
    return v;
}

// The per-object material rule: the shared default becomes a fresh texture material on the
// default picture (no mipmaps, no smoothing), so one object's changes never reach another; a
// texture material handed to an animated object becomes its own copy on the same picture;
// anything else is used as it is.
std::shared_ptr<scene3d::Material> modelMaterial(const std::shared_ptr<scene3d::Material>& material, bool animated)
{
    if (!material || material == scene3d::DefaultMaterial::material()) {
        return std::make_shared<scene3d::TextureMaterial>(scene3d::DefaultMaterial::texture(), /*smooth=*/false,
                                                          /*repeat=*/false, /*mipmap=*/false);
    }
    if (animated) {
        if (auto* textured = dynamic_cast<scene3d::TextureMaterial*>(material.get())) {
            auto copy = std::make_shared<scene3d::TextureMaterial>(textured->texture(), textured->smooth(),
                                                                   textured->repeat(), textured->mipmap());
            copy->setName(textured->name());
            return copy;
        }
    }
    return material;
}

// The script wrapper of a scene node that scripts know; null for one they do not.
js::Value wrapperOf(js::Heap& heap, scene3d::Node* node)
{
    auto* object = dynamic_cast<js::ScriptObject*>(node);
    return object ? object->wrapper(heap) : js::Value::null();
}

}  // namespace

MyMesh::MyMesh(std::shared_ptr<scene3d::Geometry> geometry, std::shared_ptr<scene3d::Material> material)
    : Mesh(std::move(geometry), std::move(material)), SceneObject3D(*this, Kind::Mesh)
{
    motion_ = BodyMotion(glm::dvec3(0.0, -10.0, 0.0), glm::dvec3(0.0), glm::dvec3(0.0), /*wholeTurn=*/true);
    GridUpdate();
}

MyMesh::~MyMesh() = default;

void MyMesh::EnableGizmo()
{
    // Done before the guard, so the mesh takes pointer events in a running game too, even though
    // no editor listeners are added there.
    setMouseEnabled(true);
    // A running game keeps the pointer for its own listeners; the editor's come only outside it.
    const TorvaneEngine* e = engine();
    // A non-zero editDown_ means the listeners are already in place, so a second call does not add
    // another pair.
    if (editDown_ != 0 || (e && e->running())) {
        return;
    }
    using T = scene3d::PointerEventType;
    editDown_ = addPointerListener(T::MouseDown, [this](const scene3d::PointerEvent& e) { editPress_ = e.screen; });
    // A press and release in place (within `moveFactor` on one axis) selects; a camera drag does not.
    addPointerListener(T::MouseUp, [this](const scene3d::PointerEvent& e) {
        // Engine, mode and tools are looked up at the release and not when the listener is added,
        // because a game may have started in between.
        TorvaneEngine* e3d = engine();
        if (!e3d || !e3d->editMode() || !e3d->services().editTools) {
            return;
        }
        const glm::vec2 moved = glm::abs(e.screen - editPress_);
        // One axis within the limit is enough. If moveFactor were 2, a move of (1, 40) would
        // select and a move of (3, 40) would not.
        if (moved.x <= moveFactor || moved.y <= moveFactor) {
            e3d->services().editTools->attachGizmo(std::dynamic_pointer_cast<GameObject>(shared_from_this()));
        }
    });
}

// ---------------------------------------------------------------- GameObject

void MyMesh::invoke(std::string_view method)
{
    // The lookup goes through classTable(), which is virtual, so a method that a derived class
    // adds to its table is found too. Without a current script heap, or for a name that is not a
    // method, nothing happens.
    if (const js::ClassMember* member = classTable().find(method); member && member->isMethod()) {
        if (js::Heap* heap = js::Heap::current()) {
            member->method(*this, js::CallArgs(*heap, wrapper(*heap), {}));
        }
    }
}

bool MyMesh::has(Operation op) const { return hasOperation(ScriptGameObject::operationName(op)); }

void MyMesh::call(Operation op)
{
    switch (op) {
    case Operation::Init: Init(); break;
    case Operation::Play: Play(); break;
    case Operation::Pause: Pause(); break;
    case Operation::Stop: Stop(); break;
    case Operation::Remove: Remove(); break;
    case Operation::clean: clean(); break;
    case Operation::dispose: dispose(); break;
    case Operation::AddToScene: AddToScene(); break;
    case Operation::RemoveFromScene: RemoveFromScene(); break;
    }
}

void MyMesh::addChild(const GameObjectPtr& child)
{
    if (auto node = std::dynamic_pointer_cast<scene3d::Node>(child)) {
        addChildNode(node);
    }
}

void MyMesh::addChildNode(const std::shared_ptr<scene3d::Node>& child)
{
    // A child that the node refuses leaves the body as it is; one that is really added makes the
    // body rebuild.
    if (Node::addChild(child) && body_) {
        const auto body = body_;  // the rebuild replaces the very body it is called on
        body->rebuild();
    }
}

std::optional<ScaledExtents> MyMesh::scaledExtents() const
{
    // Uses this class's bounds(), so bounds set by hand count here as well. Only the object's own
    // scale is applied, not its parents': bounds from -50 to 50 at scale 2 give -100 to 100.
    const scene3d::Bounds b = bounds();
    if (b.empty()) {
        return std::nullopt;
    }
    const glm::dvec3 s(Node::scale());
    return ScaledExtents{glm::dvec3(b.min()) * s, glm::dvec3(b.max()) * s};
}

// ---------------------------------------------------------------- identity

void MyMesh::setName(const std::string& name)
{
    // The old name has to be read before the node takes the new one, since the engine needs both
    // to move its entry. With renameReachesRegistry_ off, only the node is renamed.
    const std::string old = Node::name();
    Node::setName(name);
    if (TorvaneEngine* e = renameReachesRegistry_ ? engine() : nullptr) {
        // Only a registered object is known by name; before that weak_from_this may be empty.
        if (auto self = std::dynamic_pointer_cast<GameObject>(weak_from_this().lock())) {
            e->ChangeObjectName(self, old, name);
        }
    }
}

// ---------------------------------------------------------------- transform

void MyMesh::placePosition(int axis, float v)
{
    // The other two axes keep the node's present values, and the body receives the whole vector,
    // so node and body agree after a change to one axis.
    glm::vec3 p = position();
    p[axis] = v;
    setPosition(p);
    if (body_) {
        body_->setPosition(p);
    }
}

void MyMesh::placeRotation(int axis, float degrees)
{
    glm::vec3 r = rotation();
    r[axis] = degrees;
    setRotation(r);
    // A character turns by the last values set on the other axes, not its shown pose.
    if (body_) {
        body_->setRotation(body_->isCharacter() ? rotationCache_ : r);
    }
}

// Callers must make sure that there is a body, as body_ is used here without a test. From 30
// degrees to 90 the object is turned by 60.
void MyMesh::turnLocally(int axis, float degrees)
{
    // Turned about its own axis by the difference; rotate() keeps the scale.
    rotate(unitAxis(axis), degrees - rotation()[axis]);
    body_->setTransform(transform());
}

void MyMesh::scaled()
{
    if (body_) {
        body_->setScale(scale());
    }
}

void MyMesh::translated()
{
    if (body_) {
        body_->setTransform(transform());
    }
}

void MyMesh::setAxisOffset(int axis, double value)
{
    isDirty = true;
    // A value that is not finite is dropped before it reaches the vertices, where NaN would spread
    // to every coordinate on this axis. The object is marked dirty all the same, as in the other
    // setters with this test.
    if (!std::isfinite(value)) {
        return;
    }
    glm::vec3 step(0.0f);
    // The vertices already carry the old offset, so they move by the difference only. Going from
    // 20 to 50 shifts them by 30, and setting 0 afterwards shifts them by -50.
    step[axis] = static_cast<float>(value) - axis_[axis];
    geometry()->translate(step);
    axis_[axis] = static_cast<float>(value);
    applyUv();
}

void MyMesh::reapplyAxis()
{
    // Adds the whole offset and not a difference, so it may be called only on geometry that has
    // just been rebuilt without one. On vertices that still carry the offset it would count twice.
    if (axis_ != glm::vec3(0.0f)) {
        geometry()->translate(axis_);
    }
    applyUv();
}

double MyMesh::size(Dimension d) const
{
    const int i = sizeIndex(d);
    // A stored size wins over the geometry, but a stored 0 counts as not set and falls through. If
    // the geometry has no such dimension either, the answer is NaN.
    if (i >= 0 && sizes_[i] && *sizes_[i] != 0.0) {
        return *sizes_[i];
    }
    if (const auto v = geometry()->dimension(d)) {
        return *v;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

void MyMesh::setSize(Dimension d, double value)
{
    isDirty = true;
    if (!std::isfinite(value)) {
        return;
    }
    // Kept also where the geometry has no such size: the getter then answers with it.
    if (const int i = sizeIndex(d); i >= 0) {
        sizes_[i] = value;
    }
    if (!geometry()->hasDimension(d)) {
        return;
    }
    // The edits and the offset go back only when the geometry reports a change. Without a rebuild
    // the vertices still hold them, and a second pass would shift the mesh again.
    if (geometry()->setDimension(d, static_cast<float>(value))) {
        // The primitive builds its vertices afresh, without the offset and without the edits.
        UpdateCustomVertexList();
        reapplyAxis();
    }
}

GeometryView* MyMesh::geometryView()
{
    // Made on first use and then kept. The view gets a function that looks up the geometry, not
    // the geometry itself, so it follows the mesh when its geometry is replaced.
    if (!geometryView_) {
        geometryView_ = std::make_shared<GeometryView>([this] { return geometry().get(); },
                                                       [this](const GeometryView::Change& change) {
                                                           isDirty = true;
                                                           if (geometry() && change(*geometry())) {
                                                               // Rebuilt without the offset and the edits.
                                                               UpdateCustomVertexList();
                                                               reapplyAxis();
                                                           }
                                                       });
    }
    return geometryView_.get();
}

// A geometry without this dimension answers 0 here, whereas size() answers NaN.
double MyMesh::segments(Dimension d) const { return geometry()->dimension(d).value_or(0.0f); }

void MyMesh::setSegments(Dimension d, double value)
{
    isDirty = true;
    if (!std::isfinite(value) || !geometry()->hasDimension(d)) {
        return;
    }
    // The clamp comes before the conversion to float, so 0 or -3 becomes 1 and a huge number
    // becomes maxSegments; this bounds the number of vertices a script can ask for.
    if (geometry()->setDimension(d, static_cast<float>(std::clamp(value, 1.0, double(maxSegments))))) {
        reapplyAxis();
    }
}

void MyMesh::setBoundsSize(int axis, double value)
{
    isDirty = true;
    if (!std::isfinite(value)) {
        return;
    }
    scene3d::Bounds b = bounds();
    // Without bounds to start from, the two axes not being set collapse to 0 until they are given
    // a size of their own.
    glm::vec3 lo = b.empty() ? glm::vec3(0.0f) : b.min();
    glm::vec3 hi = b.empty() ? glm::vec3(0.0f) : b.max();
    lo[axis] = static_cast<float>(-value / 2);
    hi[axis] = static_cast<float>(value / 2);
    // The box is centred on 0 along this axis: 100 gives -50 to 50. For -100 the ends come out
    // swapped, and min and max put them in order again. From here on bounds() answers with this
    // box and no longer with the mesh's own.
    handBounds_ = scene3d::Bounds(glm::min(lo, hi), glm::max(lo, hi));
}

scene3d::Bounds MyMesh::bounds() const { return handBounds_ ? *handBounds_ : Mesh::bounds(); }

void MyMesh::UpdateBounds()
{
    // Dropped first, so that if the loader has nothing to show, or a single part is chosen,
    // bounds() goes back to the mesh's own box.
    handBounds_.reset();
    if (loader && !isSubModelValid()) {
        // Showing the whole loaded model: its bounds, where it sits inside this object.
        const scene3d::Bounds inner = loader->subtreeBounds();
        if (!inner.empty()) {
            const glm::mat4 m = loader->transform();
            scene3d::Bounds outer;
            // The three bits of the number pick the minimum or maximum on x, y and z: corner 5 is
            // binary 101, so max x, min y, max z. All eight corners are needed, because under a
            // rotation the two extreme corners alone would not enclose the turned box.
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 p((corner & 1) ? inner.max().x : inner.min().x,
                                  (corner & 2) ? inner.max().y : inner.min().y,
                                  (corner & 4) ? inner.max().z : inner.min().z);
                outer.extend(glm::vec3(m * glm::vec4(p, 1.0f)));
            }
            handBounds_ = outer;
        }
    }
}

bool MyMesh::isSubModelValid() const
{
    // An empty text would turn into the number 0 under script rules and so choose the first part;
    // it is ruled out before the conversion.
    if (!loader || subModelNumber.isNullish() || (subModelNumber.isString() && subModelNumber.toString().empty())) {
        return false;
    }
    // With three children, 0 to 2 are valid while 3 and -1 are not. A text that is no number
    // becomes NaN and fails the finite test.
    const double n = subModelNumber.toNumber();
    return std::isfinite(n) && n >= 0 && n < double(loader->numChildren());
}

// ---------------------------------------------------------------- material and display

void MyMesh::setTexture(const std::string& name)
{
    isDirty = true;
    textureName_ = name;
    if (name.empty()) {
        // Without a material, the branch of Init for an empty name makes a fresh default one
        // through modelMaterial, so the look of the former texture does not linger.
        setMaterial(nullptr);
    }
    Init();
}

void MyMesh::setAlpha(double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    alpha_ = std::clamp(v, 0.0, 1.0);
    // Tells Init that this alpha belongs to the object and must go onto whichever material it
    // fetches.
    alphaOwn_ = true;
    applyAlpha();
}

void MyMesh::applyAlpha()
{
    if (!material()) {
        return;
    }
    // Outside a run a nearly clear object would be lost to the editor.
    const double shown = engineRunning() ? alpha_ : std::max(alpha_, minShownAlpha);
    // Only the shown value is raised to the minimum; alpha_ keeps what was asked for, so an alpha
    // of 0 takes full effect once it is applied during a run.
    material()->setAlpha(static_cast<float>(shown));
}

void MyMesh::setUvScale(int axis, double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    (axis == 0 ? scaleU_ : scaleV_) = v;
    applyUv();
}

void MyMesh::setUvOffset(int axis, double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    (axis == 0 ? offsetU_ : offsetV_) = v;
    // The material has to be told that its UVs move; the offset itself is kept on the sub-meshes
    // by applyUv.
    if (material()) {
        material()->setAnimateUVs(true);
    }
    applyUv();
}

void MyMesh::applyUv()
{
    const glm::vec2 scaleUv(static_cast<float>(scaleU_), static_cast<float>(scaleV_));
    const glm::vec2 offsetUv(static_cast<float>(offsetU_), static_cast<float>(offsetV_));
    // Scale and offset are set on the sub-meshes and not on the material, so objects that share a
    // material can still differ in them.
    for (scene3d::SubMesh& sub : subMeshes()) {
        sub.setUvScale(scaleUv);
        sub.setUvOffset(offsetUv);
    }
}

void MyMesh::setInvert(bool on)
{
    isDirty = true;
    // True acts on the faces as they stand at that moment, and false does not turn them back. The
    // value is not stored.
    if (on) {
        geometry()->invertFaces();
    }
}

void MyMesh::setBothSides(bool on)
{
    isDirty = true;
    // Stored as well as applied, because Init may bring another material, which then has to be
    // given the same setting.
    bothSides_ = on;
    if (material()) {
        material()->setBothSides(on);
    }
    if (loader) {
        loader->setBothSides(on);
    }
}

void MyMesh::setAutoBothSides(bool on)
{
    // Only a material that blends at the time of the call takes the switch. It is not stored, so
    // Init does not repeat it.
    if (material() && material()->alphaBlending()) {
        material()->setBothSides(on);
    }
    if (loader) {
        loader->setAutoBothSides(on);
    }
}

void MyMesh::setSmooth(bool on)
{
    isDirty = true;
    smooth_ = on;
    if (material()) {
        material()->setSmooth(on);
    }
    if (loader) {
        loader->setSmooth(on);
    }
}

void MyMesh::setLightPicker(const std::string& names)
{
    isDirty = true;
    lightPicker_ = names;
    if (!material()) {
        return;
    }
    TorvaneEngine* e = engine();
    // Outside a run the picker is taken off the material while lightPicker_ keeps the names, from
    // which Init makes a picker once the game runs.
    if (!e || !e->running()) {
        material()->setLightPicker(nullptr);
        return;
    }
    material()->setLightPicker(PickedLights::pickerFor(e->lights(), names));
    if (loader) {
        // The loaded model shares the picker just made for this material, so both are lit by the
        // same lights and no second picker is built.
        loader->setLightPicker(material()->lightPicker());
    }
}

std::shared_ptr<scene3d::Light> MyMesh::effectedByLight() const
{
    if (!material() || !material()->lightPicker()) {
        return nullptr;
    }
    return material()->lightPicker()->firstLight();
}

void MyMesh::setShadowType(const std::string& type)
{
    isDirty = true;
    TorvaneEngine* e = engine();
    const auto light = effectedByLight();
    // What is stored is the engine's answer for this light, not the text as given, so a later Init
    // hands that answer back in. Without an engine the text is kept unchanged.
    shadowType_ = e ? e->GetShadowType(type, dynamic_cast<const GameObject*>(light.get())) : type;
    // Without a lit material the type waits for a later Init.
    if (light && material()) {
        shadows_.applyType(shadowType_, light, material().get());
    }
}

void MyMesh::setShadowDistance(const js::Value& distance)
{
    isDirty = true;
    shadows_.applyDistance(distance, material().get());
}

void MyMesh::setCastShadowsEnable(std::optional<bool> on)
{
    isDirty = true;
    castShadowsEnable_ = on;
    applyCastShadows();
}

void MyMesh::applyCastShadows()
{
    // Outside a run the node's casting flag is left alone; Init calls this again, which is when
    // the stored choice or the default takes hold.
    if (!engineRunning()) {
        return;
    }
    setCastsShadows(castShadowsEnable_ ? *castShadowsEnable_ : castsShadowsByDefault(*this));
}

bool MyMesh::castsShadowsByDefault(const scene3d::Node& object)
{
    // Every 3D ancestor counts: the parts of a vehicle are meshes under a container.
    for (const scene3d::Node* at = &object; at; at = at->parent()) {
        const auto* mesh = dynamic_cast<const MyMesh*>(at);
        // The walk starts at the object itself, so its own point light is enough. Other kinds of
        // light do not settle the matter, and the search goes on with the remaining tests and the
        // parents.
        if (mesh && std::dynamic_pointer_cast<scene3d::PointLight>(mesh->effectedByLight())) {
            return true;
        }
        if (const auto* kind = dynamic_cast<const GameObject*>(at)) {
            if (kind->className() == "MyVehicle" || kind->className() == "MyModel") {
                return true;
            }
        }
        // An unset option compares unequal to false, so both unset and true pass here; only an
        // explicit false keeps a moving body from counting.
        if (mesh && mesh->castShadowsEnable_ != false && mesh->body_ && mesh->body_->moves()) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- life

void MyMesh::Init()
{
    TorvaneEngine* e = engine();
    // Read once, as both branches need it: an animated object must get its own copy of a texture
    // material, whether named or already present.
    const bool animated = meshAnimator_ != nullptr;
    if (!textureName_.empty()) {
        // A name no record carries leaves the object without a material.
        const GameObjectPtr record = e ? e->GetMaterialByName(textureName_) : nullptr;
        const auto* surface = dynamic_cast<const MaterialRecord*>(record.get());
        const auto named = surface ? surface->surfaceMaterial() : nullptr;
        setMaterial(named ? modelMaterial(named, animated) : nullptr);
        // Asks only whether a part number was given, not whether it is in range as isSubModelValid
        // does. With a number such as 99 on a model of three parts, the loader still keeps its own
        // material.
        const bool partNumber =
            !subModelNumber.isNullish() && !(subModelNumber.isString() && subModelNumber.toString().empty());
        if (loader && !partNumber && material()) {
            loader->setMaterial(material());
        }
    } else {
        setMaterial(modelMaterial(material(), animated));
    }
    // The offsets are set to their own values once more so that the material just taken is also
    // prepared for them.
    setOffsetU(offsetU_);
    setOffsetV(offsetV_);
    // A material that already has a picker keeps it; the object's names are used only where there
    // is none.
    if (!lightPicker_.empty() && material() && !material()->lightPicker()) {
        setLightPicker(lightPicker_);
    }
    // Comes after the light picker, because setShadowType takes its light from the material's
    // picker and would find none before that.
    if (!shadowType_.empty()) {
        setShadowType(shadowType_);
    }
    // The first picked light lends its coverage; without one the method stays unwrapped.
    const auto* light = dynamic_cast<const GameObject*>(effectedByLight().get());
    const double distance = light && light->hasProperty("shadowDistance") ? light->getNumber("shadowDistance") : 0.0;
    // Zero, a value that is not finite and a light without the property all end up as null here.
    shadows_.applyDistance(std::isfinite(distance) && distance != 0.0 ? js::Value(distance) : js::Value::null(),
                           material().get());
    // Follows the material and the picker, since the default choice depends on the lights that the
    // material now has.
    applyCastShadows();
    // The material fetched by name takes what the object set on it.
    if (bothSides_ && material()) {
        material()->setBothSides(*bothSides_);
    }
    // The material's own alpha shows unless this object set one.
    if (alphaOwn_) {
        applyAlpha();
    }
    // Only on the object's own level is the body restored; elsewhere it is left as it is.
    if (body_ && e && e->IsAtCurrentLevel(*this)) {
        body_->restore();
    }
    if (onSpawnClass.isObject()) {
        const js::Value spawn = onSpawnClass;
        // Cleared before the event fires, so the spawn event runs once, even if its handler calls
        // Init again. The local copy keeps the script object available for the call.
        onSpawnClass = js::Value::null();
        play_.fire(js::Callable::member(spawn, "event"));
    }
}

void MyMesh::clean()
{
    // Goes first because it also gives the geometry its pivot offset back, which needs the
    // geometry that Mesh::dispose at the end lets go.
    RemoveRigidBody();
    removeCharacter();
    // The two calls above deal with a rigid body and a character, so a body found here is of some
    // other kind.
    if (body_) {
        body_->release();
        body_.reset();
    }
    if (meshAnimator_) {
        meshAnimator_->stop();
        meshAnimator_.reset();
    }
    play_.clear();
    vertexEdits_.clear();
    clones_.clear();
    shadows_.release();
    Mesh::dispose();
}

void MyMesh::clearNames()
{
    // Uses this class's setName, so the engine hears about a registered object's change of name;
    // plain nodes below are renamed on the node alone.
    setName("");
    for (const auto& child : Node::children()) {
        if (auto* mesh = dynamic_cast<MyMesh*>(child.get())) {
            mesh->clearNames();
        } else {
            child->setName("");
        }
    }
}

// ================================================================ physics

ScenePhysics* MyMesh::scenePhysics() const { return ScenePhysics::of(engine()); }

physics::RigidBody* MyMesh::rigidBody() const
{
    // Null for a character as well as for no body at all, so code that goes through this function
    // acts on rigid bodies only and leaves characters alone.
    auto* rigid = dynamic_cast<MeshRigidBody*>(body_.get());
    return rigid ? &rigid->rigidBody() : nullptr;
}

physics::Collider* MyMesh::collider() const
{
    if (auto* character = dynamic_cast<MeshCharacter*>(body_.get())) {
        return &character->controller();
    }
    return rigidBody();
}

void MyMesh::setCollision(bool on)
{
    isDirty = true;
    collision_ = on;
    collisionFlag_ = js::Value(on);
    // Before a run only the choice is stored. During one, the body is made or removed at once; a
    // character is not touched by the removal.
    if (!engineRunning()) {
        return;
    }
    if (on) {
        AddRigidBody();
    } else {
        RemoveRigidBody();
    }
}

void MyMesh::setStatic(bool on)
{
    isDirty = true;
    if (!engineRunning()) {
        return;
    }
    isStatic_ = on;
    // The mass has to change before the shadows are decided, because the default for shadows asks
    // whether the body moves.
    SetCollisionFlags();
    applyCastShadows();
}

void MyMesh::setPolygonCollision(bool on) { setShapeSwitch(polygonCollision_, on); }

void MyMesh::setSubModelCollision(bool on) { setShapeSwitch(subModelCollision_, on); }

void MyMesh::setShapeSwitch(bool& flag, bool on)
{
    isDirty = true;
    flag = on;
    // A live body takes the new shape at once.
    if (engineRunning() && rigidBody()) {
        RemoveRigidBody();
        AddRigidBody();
    }
}

void MyMesh::AddRigidBody()
{
    // One body at a time, and none for a mesh whose parent in the tree or whose parentModel is a
    // mesh. A child added to a mesh with a body makes that parent's body rebuild instead.
    if (body_ || dynamic_cast<MyMesh*>(parent()) ||
        (parentModel.isObject() && dynamic_cast<MyMesh*>(parentModel.native()))) {
        return;
    }
    ScenePhysics* physics = scenePhysics();
    if (!physics) {
        return;
    }
    MeshShapes::Built built = MeshShapes::build(*this);
    if (!built.shape) {
        return;
    }
    // For these two kinds the centre given by MeshShapes::build is kept; for the simpler shapes it
    // is worked out from the bounds below, unless autoCenter is on.
    const bool overGeometry =
        built.shape->kind() == physics::ShapeKind::TriangleMesh || built.shape->kind() == physics::ShapeKind::Compound;
    if (!collisonAxis && !isZero(axis_)) {
        // The offset moves from the geometry into the position, so the shape is centred again.
        for (int i = 0; i < 3; ++i) {
            Node::translateLocal(unitAxis(i), axis_[i]);
        }
        // Must be saved before the next loop, which sets axis_ to zero. RemoveRigidBody needs the
        // amount to undo the move: for an offset of (0, 50, 0) the node has gone 50 along its own
        // Y and the vertices go back by 50.
        oldAxis_ = axis_;
        for (int i = 0; i < 3; ++i) {
            setAxisOffset(i, 0.0);
        }
    }
    if (!overGeometry && !autoCenter) {
        // Read only after the offset has left the geometry, since the box moves together with the
        // vertices.
        const scene3d::Bounds b = bounds();
        built.centre = b.empty() ? glm::vec3(0.0f) : b.center();
    }
    PhysicsPool::Taken taken = physics->pool().GetRigidBody(built.shape, bodyMass());
    if (!taken.body) {
        return;
    }
    auto rigid =
        std::make_shared<MeshRigidBody>(*this, std::move(taken), built.shape, built.centre, physics->poolHandle());
    physics::RigidBody& body = rigid->rigidBody();
    body.setLinearVelocity(glm::vec3(0.0f));
    body.setAngularVelocity(glm::vec3(0.0f));
    // A pooled body starts from its reset state; the gravity is this object's own.
    body.setGravity(glm::vec3(motion_.gravity()));
    body.setFriction(static_cast<float>(friction()));
    body.setRestitution(static_cast<float>(restitution()));
    body.setScale(scale());
    rigid->follow();
    // Has to be set before SetCollisionFlags, which finds the body through rigidBody() and would
    // otherwise do nothing.
    body_ = rigid;
    physics->track(rigid->handle());
    SetCollisionFlags();
    listenTo(body);
    TorvaneEngine* e = engine();
    // The body is made and tracked even with collision off or on another level; it just does not
    // enter the world yet.
    if (collision_ && e && e->IsAtCurrentLevel(*this)) {
        body.addToWorld();
    }
}

void MyMesh::RemoveRigidBody()
{
    if (!rigidBody()) {
        return;
    }
    // Released while the object still holds it, then dropped, so the moves below change the node
    // and the geometry without a body attached.
    body_->release();
    body_.reset();
    if (oldAxis_) {
        // Undoes the shift made by AddRigidBody. With (0, 50, 0) the node goes back 50 along its
        // own Y and the vertices go forward by 50. The steps follow the object's present axes, so
        // this also fits after physics has turned it.
        const glm::vec3 back = *oldAxis_;
        oldAxis_.reset();
        for (int i = 0; i < 3; ++i) {
            Node::translateLocal(unitAxis(i), -back[i]);
        }
        for (int i = 0; i < 3; ++i) {
            setAxisOffset(i, back[i]);
        }
    }
}

float MyMesh::bodyMass() const
{
    // A mass that is not a positive number makes a body that does not move, as 0 does.
    return isStatic_ || !std::isfinite(mass) || mass <= 0.0 ? 0.0f : static_cast<float>(mass);
}

void MyMesh::SetCollisionFlags()
{
    // Turning an object static or giving it back its weight is a change of mass alone: bodyMass()
    // answers 0 for a static one. A character has no rigid body and is skipped.
    if (physics::RigidBody* body = rigidBody()) {
        body->setMass(bodyMass());
    }
}

void MyMesh::applyStoredMotion(physics::RigidBody& body) const { motion_.applyTo(body); }

void MyMesh::contactNoted(const scene3d::Node& partner)
{
    if (TorvaneEngine* e = engine(); e && !Node::name().empty()) {
        // The partner is looked up by name, so a partner that is not registered, or is registered
        // as something other than a mesh, gets no mark. A static partner records this object's
        // name among its hits, which is why an unnamed object is passed over.
        auto* registered = dynamic_cast<MyMesh*>(e->GetModelByName(partner.name()).get());
        if (registered && registered->isStatic()) {
            registered->hits.mark(Node::name());
        }
    }
}

namespace {

// Where a named object stands in the scene: its node's place, else its x, y and z.
std::optional<glm::vec3> scenePositionOf(const GameObjectPtr& target)
{
    if (!target) {
        return std::nullopt;
    }
    if (const auto* node = dynamic_cast<const scene3d::Node*>(target.get())) {
        return node->scenePosition();
    }
    if (const auto point = target->pointInScene()) {
        return point;
    }
    if (target->hasProperty("x") && target->hasProperty("y") && target->hasProperty("z")) {
        const glm::vec3 p(target->getNumber("x"), target->getNumber("y"), target->getNumber("z"));
        // A property that cannot be read as a number would come through as NaN, and such a point
        // is refused rather than used as a target.
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
            return p;
        }
    }
    return std::nullopt;
}

// The basis that turns +Z to `direction`, with `up` as near its +Y as it can be.
glm::mat3 lookAlong(const glm::vec3& direction, const glm::vec3& up)
{
    // A throwaway node at the origin: looking at the point `direction` from there is the same as
    // looking along it, so its rotation is the basis that is wanted.
    scene3d::Node aux;
    aux.lookAt(direction, up);
    return glm::mat3(scene3d::rotationMatrix(aux.rotation()));
}

}  // namespace

void MyMesh::push(bool impulse, double x, double y, double z, double localX, double localY, double localZ, double power,
                  bool useLocal, const std::string& targetName)
{
    isDirty = true;
    physics::RigidBody* body = rigidBody();
    if (!body) {
        return;
    }
    // One value that is not finite stops the whole push, even if this call would not use it: NaN
    // in localX also blocks a push along x, y and z.
    for (double v : {x, y, z, localX, localY, localZ, power}) {
        if (!std::isfinite(v)) {
            return;
        }
    }
    glm::vec3 direction;
    // A target name comes before useLocal, and that before x, y and z. A name that is found
    // nowhere ends the push; it does not fall back on the other vectors.
    if (!targetName.empty()) {
        TorvaneEngine* e = engine();
        GameObjectPtr target = e ? e->GetModelByName(targetName) : nullptr;
        // A name unknown among the models is tried among the objects of the front 2D layer.
        if (!target && e && e->services().frontLayer1) {
            target = e->Get2DObjectByName(targetName, *e->services().frontLayer1);
        }
        const auto at = scenePositionOf(target);
        if (!at) {
            return;
        }
        // Only the direction matters, as the length is taken out below, so a far target is not
        // pushed towards any harder than a near one.
        direction = *at - scenePosition();
    } else if (useLocal) {
        const glm::vec3 local(localX, localY, localZ);
        // The forward vector is turned by the basis of the local vector. With forward at (0, 0,
        // 1), a local vector of (1, 0, 0) turns +Z to +X and gives (1, 0, 0).
        const glm::vec3 forward = forwardVector();
        // No local vector: straight ahead, rather than a direction made of nothing.
        direction = isZero(local) ? forward : lookAlong(local, upVector()) * forward;
    } else {
        direction = glm::vec3(x, y, z);
    }
    // Normalising a zero vector would divide by zero and hand NaN to the physics world.
    if (isZero(direction) || !std::isfinite(glm::length(direction))) {
        return;
    }
    // Power alone sets the strength: (0, 3, 4) with power 10 becomes (0, 6, 8).
    const glm::vec3 amount = glm::normalize(direction) * static_cast<float>(power);
    if (impulse) {
        body->applyCentralImpulse(amount);
    } else {
        body->applyCentralForce(amount);
    }
}

void MyMesh::ApplyCenteralImpulse(double x, double y, double z, double localX, double localY, double localZ,
                                  double power, bool useLocal, const std::string& targetName)
{
    push(true, x, y, z, localX, localY, localZ, power, useLocal, targetName);
}

void MyMesh::ApplyCenteralForce(double x, double y, double z, double localX, double localY, double localZ, double power,
                                bool useLocal, const std::string& targetName)
{
    push(false, x, y, z, localX, localY, localZ, power, useLocal, targetName);
}

double MyMesh::speed(int axis) const
{
    const physics::RigidBody* body = rigidBody();
    // Without a rigid body the speed is 0, and that includes an object driven as a character.
    return body ? double(body->linearVelocity()[axis]) : 0.0;
}

double MyMesh::speedYAngle()
{
    if (const physics::RigidBody* body = rigidBody()) {
        const glm::vec3 v = body->linearVelocity();
        // With no movement on x or z there is no heading to read, so the last one is kept and an
        // object that stops or falls straight down does not snap to 0.
        if (v.x != 0.0f || v.z != 0.0f) {
            const glm::vec3 n = glm::normalize(v);
            // The heading around Y in degrees, measured from +Z: a velocity along +X gives 90 and
            // one along +Z gives 0. Vertical speed does not alter it, since normalising scales x
            // and z alike.
            velocityPitch_ = std::atan2(double(n.x), double(n.z)) * 180.0 / M_PI;
        }
    }
    return velocityPitch_;
}

void MyMesh::RotateTowards(const std::string& targetName, double rotationX, double rotationY, double rotationZ,
                           bool useX, bool useY, bool useZ, double /*step*/)
{
    isDirty = true;
    TorvaneEngine* e = engine();
    const auto at = scenePositionOf(e ? e->GetModelByName(targetName) : nullptr);
    const glm::dvec3 offset(rotationX, rotationY, rotationZ);
    if (!at || !std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) {
        return;
    }
    scene3d::Node aim;
    aim.setPosition(position());
    aim.setRotation(rotation());
    const glm::vec3 turn = turnTowards(*at, offset, {useX, useY, useZ}, aim);
    // The three cases differ in who leads. A character is turned through its body, and the cache
    // is updated because placeRotation builds its later turns from it; a rigid body follows the
    // node; anything else goes through the ordinary setters.
    if (body_ && body_->isCharacter()) {
        body_->setRotation(turn);
        Node::setRotation(turn);
        rotationCache_ = turn;
    } else if (auto* rigid = dynamic_cast<MeshRigidBody*>(body_.get())) {
        Node::setRotation(turn);
        rigid->follow();
    } else {
        setRotationX(turn.x);
        setRotationY(turn.y);
        setRotationZ(turn.z);
    }
}

// ---------------------------------------------------------------- character

bool MyMesh::charictar() const { return body_ && body_->isCharacter(); }

void MyMesh::setCharictar(bool on)
{
    isDirty = true;
    if (!engineRunning()) {
        return;
    }
    // Switching off leaves the object without a body; a rigid one has to be asked for separately.
    if (!on) {
        removeCharacter();
        return;
    }
    ScenePhysics* physics = scenePhysics();
    if (charictar() || !physics) {
        return;
    }
    // body_ has room for one body, so the rigid one goes first. Its removal also puts the pivot
    // offset back, and the bounds are refreshed after that, before the character is made.
    RemoveRigidBody();
    UpdateBounds();
    if (auto character = MeshCharacter::create(*this, *physics)) {
        // The listeners are attached before the move, which leaves the local pointer empty. If no
        // character could be made, the object stays without a body.
        listenTo(character->controller());
        body_ = std::move(character);
    }
}

void MyMesh::removeCharacter()
{
    if (charictar()) {
        body_->release();
        body_.reset();
    }
}

void MyMesh::setCollisionShape(const std::string& shape)
{
    isDirty = true;
    collisionShape_ = shape;
    // Each of the two names brings its own padding and overwrites one set before; for other names
    // the padding stays as it was.
    if (shape == "Box") {
        charictarHeightPadding = 100.0;
    } else if (shape == "Capsule") {
        charictarHeightPadding = 50.0;
    }
}

MeshCharacter* MyMesh::characterInput(double& stored, double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return nullptr;
    }
    // Stored even when there is no character, in which case null is returned and the caller sends
    // nothing on. A value that is not finite is neither stored nor sent.
    stored = v;
    return dynamic_cast<MeshCharacter*>(body_.get());
}

void MyMesh::setWalk(double v)
{
    if (MeshCharacter* character = characterInput(walk_, v)) {
        character->walk(static_cast<float>(v));
    }
}

void MyMesh::setStrafe(double v)
{
    if (MeshCharacter* character = characterInput(strafe_, v)) {
        character->strafe(static_cast<float>(v));
    }
}

void MyMesh::setJump(double v)
{
    if (MeshCharacter* character = characterInput(jump_, v)) {
        character->jump(static_cast<float>(v));
    }
}

// ================================================================ editing

void MyMesh::GirdApply()
{
    // The helper takes over the whole transform, and the angles and positions are then read back
    // from it, so the setters receive the values as the helper gives them.
    gridObject.setTransform(transform());
    for (int i = 0; i < 3; ++i) {
        setRotationAxis(i, gridObject.rotation()[i]);
    }
    for (int i = 0; i < 3; ++i) {
        setPositionAxis(i, gridObject.position()[i]);
    }
}

void MyMesh::RemoveLoaderChildrens()
{
    // Walks a copy of the list, because removeChild changes the original while the loop runs.
    // Meshes and containers of the game stay; other nodes are taken off.
    for (const auto& child : std::vector<std::shared_ptr<scene3d::Node>>(Node::children())) {
        if (!dynamic_cast<MyMesh*>(child.get()) && !dynamic_cast<MyObjectContainer3D*>(child.get())) {
            removeChild(*child);
        }
    }
}

std::shared_ptr<MyMesh> MyMesh::Clone() const
{
    // The geometry is duplicated but the material is shared, so reshaping the copy leaves this
    // mesh alone while a change to the material shows on both.
    auto copy = std::make_shared<MyMesh>(geometry()->clone(), material());
    copy->setTransform(transform());
    copy->setPivot(pivot());
    // The qualified call skips this class's setName, which would report a change of name to the
    // engine; two objects share the name from here on.
    copy->Node::setName(Node::name());
    copy->setCastsShadows(castsShadows());
    if (handBounds_) {
        copy->handBounds_ = *handBounds_;
    }
    copy->xmlNode = xmlNode;
    // The const is cast away only to reach the list; this mesh's sub-meshes are read and not
    // changed.
    auto& mine = const_cast<MyMesh*>(this)->subMeshes();
    auto& theirs = copy->subMeshes();
    // Pairs sub-meshes by position and stops at the shorter list, so a difference in count does
    // not run past the end.
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
        theirs[i].setMaterial(materialOf(mine[i]));
    }
    for (const auto& child : Node::children()) {
        // Only mesh children are cloned, each with its own subtree; other child nodes are left out
        // of the copy.
        if (const auto* mesh = dynamic_cast<const MyMesh*>(child.get())) {
            copy->Node::addChild(mesh->Clone());
        }
    }
    return copy;
}

// ---------------------------------------------------------------- class table

const js::ClassTable& MyMesh::table()
{
    using M = MyMesh;
    // Built on the first call and shared by every mesh afterwards, so nothing that belongs to one
    // object may be captured in it.
    static const js::ClassTable t = [] {
        js::ClassBuilder<M> b("MyMesh");
        SceneObject3D::bind(b);
        b.property(
             "name", [](M& m) { return m.Node::name(); }, &M::setName)
            .field("parentModel", &M::parentModel)
            .field("isDebugModel", &M::isDebugModel);
        // The pivot offset and the hand-set bounds, one row per axis.
        static constexpr const char* boundsNames[3] = {"boundsWidth", "boundsHeight", "boundsDepth"};
        for (int i = 0; i < 3; ++i) {
            // Counts up from the letter x, giving xAxis, yAxis and zAxis for 0, 1 and 2.
            const std::string lower(1, static_cast<char>('x' + i));
            b.property(
                lower + "Axis", [i](M& m) { return m.axisOffset(i); }, [i](M& m, double v) { m.setAxisOffset(i, v); });
            b.writeOnly(boundsNames[i], [i](M& m, double v) { m.setBoundsSize(i, v); });
        }
        b.property(
             "segmentsW", [](M& m) { return m.segments(Dimension::SegmentsW); },
             [](M& m, double v) { m.setSegments(Dimension::SegmentsW, v); })
            .property(
                "segmentsH", [](M& m) { return m.segments(Dimension::SegmentsH); },
                [](M& m, double v) { m.setSegments(Dimension::SegmentsH, v); })
            .method("GetAxis",
                    [](M& m, const js::CallArgs& args) { return MeshVertexEdits::vectorValue(args.heap(), m.axis_); })
            // Editing: grid steps, vertex handles and the vertex edits the project keeps.
            .method("GirdApply", &M::GirdApply)
            .field("gScaleX", &M::gScaleX)
            .field("gScaleY", &M::gScaleY)
            .field("gScaleZ", &M::gScaleZ)
            .field("gWidth", &M::gWidth)
            .field("gHeight", &M::gHeight)
            .field("gDepth", &M::gDepth)
            .method("RemoveLoaderChildrens", &M::RemoveLoaderChildrens)
            .method("Clone",
                    [](M& m, const js::CallArgs& args) {
                        auto copy = m.Clone();
                        // The copy has no parent yet, so the list is what owns it on the native
                        // side; clean() empties the list.
                        m.clones_.push_back(copy);
                        return copy->wrapper(args.heap());
                    })
            // The display tree by name, as the engine walks plain script objects.
            .readOnly("numChildren", [](M& m) { return double(m.Node::children().size()); })
            .method("getChildAt",
                    [](M& m, const js::CallArgs& args) {
                        // A negative index is raised to 0, so -1 reads the first child.
                        return wrapperOf(args.heap(),
                                         m.childAt(static_cast<std::size_t>(std::max(0, args[0].toInt32()))).get());
                    })
            .method("addChild",
                    [](M& m, const js::CallArgs& args) {
                        if (auto* node = dynamic_cast<scene3d::Node*>(args[0].native())) {
                            // Goes through addChildNode and not straight to the node, so that a
                            // body gets rebuilt for the new child.
                            m.addChildNode(node->shared_from_this());
                        }
                        return args[0];
                    })
            .method("removeChild",
                    [](M& m, const js::CallArgs& args) {
                        if (auto* node = dynamic_cast<scene3d::Node*>(args[0].native())) {
                            m.removeChild(*node);
                        }
                    })
            .readOnly("parent",
                      [](M& m) {
                          js::Heap* heap = js::Heap::current();
                          return heap ? wrapperOf(*heap, m.Node::parent()) : js::Value::null();
                      })
            .readOnly("geometry", [](M& m) { return m.geometryView(); })
            .readOnly("bounds",
                      [](M& m) {
                          js::Heap* heap = js::Heap::current();
                          if (!heap) {
                              return js::Value::null();
                          }
                          const scene3d::Bounds b = m.bounds();
                          // A new object on each read, filled from a local copy of the bounds;
                          // what a script writes into it does not reach the mesh.
                          js::Value out = heap->makeObject();
                          out.set("min", MeshVertexEdits::vectorValue(*heap, b.min()));
                          out.set("max", MeshVertexEdits::vectorValue(*heap, b.max()));
                          return out;
                      })
            .field("autoCenter", &M::autoCenter)
            .field("subModelNumber", &M::subModelNumber)
            // Material and display.
            .property(
                "texture", [](M& m) { return m.textureName_; }, &M::setTexture)
            .property("alpha", &M::alpha, &M::setAlpha)
            .property("scaleU", &M::scaleU, &M::setScaleU)
            .property("scaleV", &M::scaleV, &M::setScaleV)
            .property("offsetU", &M::offsetU, &M::setOffsetU)
            .property("offsetV", &M::offsetV, &M::setOffsetV)
            .writeOnly("invert", &M::setInvert)
            .writeOnly("bothSides", &M::setBothSides)
            .writeOnly("autoBothSides", &M::setAutoBothSides)
            .property("smooth", &M::smooth, &M::setSmooth)
            .writeOnly("lightPicker", &M::setLightPicker)
            .writeOnly("shadowType", &M::setShadowType)
            .writeOnly("shadowDistance", &M::setShadowDistance)
            .method("GetShadowMapMethod",
                    [](M& m, const js::CallArgs& args) { return m.shadows_.scriptShadowMethod(args.heap()); })
            .readOnly("effectedByLight",
                      [](M& m) {
                          auto* object = dynamic_cast<js::ScriptObject*>(m.effectedByLight().get());
                          js::Heap* heap = js::Heap::current();
                          return object && heap ? object->wrapper(*heap) : js::Value::null();
                      })
            .property(
                "castShadowsEnable",
                [](M& m) { return m.castShadowsEnable_ ? js::Value(*m.castShadowsEnable_) : js::Value::null(); },
                [](M& m, js::Value v) {
                    // Null or undefined takes the forced choice away, and the default rule decides
                    // again.
                    m.setCastShadowsEnable(v.isNullish() ? std::nullopt : std::optional<bool>(v.toBoolean()));
                })
            // Life, events, animation.
            .method("Init", [](M& m) { m.Init(); })
            .method("Play", [](M& m) { m.Play(); })
            .method("Pause", [](M& m) { m.Pause(); })
            .method("Stop", [](M& m) { m.Stop(); })
            .method("clean", [](M& m) { m.clean(); })
            .method("dispose", [](M& m) { m.dispose(); })
            .method("UpdateBounds", [](M& m) { m.UpdateBounds(); })
            .method("EnableGizmo", &M::EnableGizmo)
            .method("AddEventListener",
                    [](M& m, const js::CallArgs& args) {
                        // Left out or undefined means repeating; an explicit null converts to
                        // false and means once.
                        const bool repeat = args.size() < 3 || args[2].isUndefined() || args[2].toBoolean();
                        m.AddEventListener(args[0].toString(), args[1], repeat);
                    })
            .field("animationName", &M::animationName)
            .field("updateAnimatonPosition", &M::updateAnimatonPosition)
            .writeOnly("PlayAnimation", &M::setPlayAnimation)
            // The loader calls it without a receiver: the function knows its mesh.
            .readOnly("OnLoadAnimationComplete",
                      [](M& m) {
                          js::Heap* heap = js::Heap::current();
                          if (!heap) {
                              return js::Value::null();
                          }
                          // The function captures the script wrapper and finds the mesh from it at
                          // each call, so it works without a receiver and does nothing if the
                          // wrapper no longer leads to a mesh.
                          const js::Value self = m.wrapper(*heap);
                          return heap->makeFunction("OnLoadAnimationComplete", [self](const js::CallArgs& args) {
                              auto* mesh = dynamic_cast<MyMesh*>(self.native());
                              const auto* view = dynamic_cast<AnimationStateView*>(args[1].native());
                              if (mesh && view) {
                                  mesh->OnLoadAnimationComplete(view->state());
                              }
                              return js::Value();
                          });
                      })
            .method("DictionaryCount",
                    [](M&, const js::CallArgs& a) {
                        return a[0].isObject() ? static_cast<double>(a[0].keys().size()) : 0.0;
                    })
            .method("DictionaryEmpty",
                    [](M&, const js::CallArgs& a) {
                        if (a[0].isObject()) {
                            // The keys are deleted in place, not by handing out a new map, so
                            // other holders of the same object see it emptied too.
                            const js::Value empty =
                                a.heap().evaluate("(function(m){ for (var k in m) delete m[k]; })", "DictionaryEmpty");
                            const js::Value map = a[0];
                            empty.call(std::span<const js::Value>(&map, 1));
                        }
                    })
            .writeOnly("AnimationSpeed", &M::setAnimationSpeed)
            .method("StopAnimation", &M::StopAnimation);
        // ---- physics: collision, contacts, rays, forces, turning, character
        auto optionalNumber = [](const std::optional<double>& v) { return v ? js::Value(*v) : js::Value::null(); };
        auto toOptional = [](const js::Value& v) {
            // Null and undefined unset the size. The test is needed because null would otherwise
            // convert to the number 0.
            return v.isNullish() ? std::nullopt : std::optional<double>(v.toNumber());
        };
        b.property("collision", &M::collision, &M::setCollision)
            .readOnly("collisionFlag", [](M& m) { return m.collisionFlag_; })
            .property("static", &M::isStatic, &M::setStatic)
            .property("polygonCollision", &M::polygonCollision, &M::setPolygonCollision)
            .property("subModelCollision", &M::subModelCollision, &M::setSubModelCollision)
            .field("collisonAxis", &M::collisonAxis)
            .property(
                "collisionWidth", [=](M& m) { return optionalNumber(m.collisionWidth); },
                [=](M& m, js::Value v) { m.collisionWidth = toOptional(v); })
            .property(
                "collisionHeight", [=](M& m) { return optionalNumber(m.collisionHeight); },
                [=](M& m, js::Value v) { m.collisionHeight = toOptional(v); })
            .property(
                "collisionDepth", [=](M& m) { return optionalNumber(m.collisionDepth); },
                [=](M& m, js::Value v) { m.collisionDepth = toOptional(v); })
            .method("AddRigidBody", [](M& m) { m.AddRigidBody(); })
            .method("RemoveRigidBody", &M::RemoveRigidBody)
            .method("SetCollisionFlags", &M::SetCollisionFlags)
            .method("ApplyCenteralImpulse",
                    [](M& m, const js::CallArgs& a) {
                        // An argument left out reads as undefined and converts to NaN, which push
                        // refuses, so a script has to pass all seven numbers. The last two may be
                        // missing: the push is then not local and has no target.
                        m.ApplyCenteralImpulse(a[0].toNumber(), a[1].toNumber(), a[2].toNumber(), a[3].toNumber(),
                                               a[4].toNumber(), a[5].toNumber(), a[6].toNumber(), a[7].toBoolean(),
                                               a[8].isNullish() ? std::string() : a[8].toString());
                    })
            .method("ApplyCenteralForce",
                    [](M& m, const js::CallArgs& a) {
                        m.ApplyCenteralForce(a[0].toNumber(), a[1].toNumber(), a[2].toNumber(), a[3].toNumber(),
                                             a[4].toNumber(), a[5].toNumber(), a[6].toNumber(), a[7].toBoolean(),
                                             a[8].isNullish() ? std::string() : a[8].toString());
                    })
            .readOnly("speedYAngle", &M::speedYAngle)
            .property("charictar", &M::charictar, &M::setCharictar)
            .property("collisionShape", &M::collisionShape, &M::setCollisionShape)
            .field("charictarHeightPadding", &M::charictarHeightPadding)
            .property("Walk", &M::walk, &M::setWalk)
            .property("Strafe", &M::strafe, &M::setStrafe)
            .property("Jump", &M::jump, &M::setJump);
        MeshVertexEdits::bind(b);
        SceneObject3D::bindMotion(b, /*readMarksDirty=*/true);
        static constexpr const char* axes[3] = {"X", "Y", "Z"};
        // Makes speedX, speedY and speedZ from one row; the index is captured by value, so each
        // getter keeps its own axis after the loop has ended.
        for (int i = 0; i < 3; ++i) {
            b.readOnly(std::string("speed") + axes[i], [i](M& m) { return m.speed(i); });
        }
        return b.build();
    }();
    return t;
}

}  // namespace torvane
