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

constexpr Dimension kSizes[3] = {Dimension::Width, Dimension::Height, Dimension::Depth};

int sizeIndex(Dimension d)
{
    switch (d) {
    case Dimension::Width: return 0;
    case Dimension::Height: return 1;
    case Dimension::Depth: return 2;
    default: return -1;
    }
}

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

js::Value vectorValue(js::Heap& heap, const glm::vec3& v)
{
    js::Value out = heap.makeObject();
    out.set("x", double(v.x));
    out.set("y", double(v.y));
    out.set("z", double(v.z));
    return out;
}

glm::vec3 vectorFrom(const js::Value& v)
{
    if (!v.isObject()) {
        return glm::vec3(NAN);
    }
    return glm::vec3(v.get("x").toNumber(), v.get("y").toNumber(), v.get("z").toNumber());
}

js::Value editsValue(const std::optional<std::vector<MyMesh::VertexEdit>>& edits)
{
    js::Heap* heap = js::Heap::current();
    if (!edits || !heap) {
        return js::Value::null();
    }
    js::Value list = heap->makeArray();
    for (std::uint32_t i = 0; i < edits->size(); ++i) {
        const MyMesh::VertexEdit& e = (*edits)[i];
        js::Value item = heap->makeObject();
        item.set("num", double(e.num));
        item.set("pos", double(e.pos));
        item.set("x", double(e.at.x));
        item.set("y", double(e.at.y));
        item.set("z", double(e.at.z));
        list.set(i, item);
    }
    return list;
}

// A list from the project: entries that are not objects of finite numbers are left out.
std::optional<std::vector<MyMesh::VertexEdit>> editsFrom(const js::Value& list)
{
    if (!list.isArray()) {
        return std::nullopt;
    }
    std::vector<MyMesh::VertexEdit> edits;
    for (std::uint32_t i = 0, n = list.length(); i < n; ++i) {
        const js::Value item = list.get(i);
        if (!item.isObject()) {
            continue;
        }
        const double num = item.get("num").toNumber(), pos = item.get("pos").toNumber();
        const glm::vec3 at = vectorFrom(item);
        if (!std::isfinite(num) || !std::isfinite(pos) || !std::isfinite(at.x) || !std::isfinite(at.y) ||
            !std::isfinite(at.z) || std::abs(num) > 1e9 || std::abs(pos) > 1e9) {
            continue;
        }
        edits.push_back({static_cast<int>(num), static_cast<int>(pos), at});
    }
    return edits;
}

// The script wrapper of a scene node that scripts know; null for one they do not.
js::Value wrapperOf(js::Heap& heap, scene3d::Node* node)
{
    auto* object = dynamic_cast<js::ScriptObject*>(node);
    return object ? object->wrapper(heap) : js::Value::null();
}

}  // namespace

MyMesh::MyMesh(std::shared_ptr<scene3d::Geometry> geometry, std::shared_ptr<scene3d::Material> material)
    : Mesh(std::move(geometry), std::move(material))
{
    if (TorvaneEngine* e = engine(); e && e->accelerometer.isSupported()) {
        moveFactor = 10.0;
    }
    GridUpdate();
}

MyMesh::~MyMesh() = default;

TorvaneEngine* MyMesh::engine() const
{
    return TorvaneEngine::GetEngine();
}

void MyMesh::EnableGizmo()
{
    setMouseEnabled(true);
    // A running game keeps the pointer for its own listeners; the editor's come only outside it.
    const TorvaneEngine* e = engine();
    if (editDown_ != 0 || (e && e->running())) {
        return;
    }
    using T = scene3d::PointerEventType;
    editDown_ = addPointerListener(T::MouseDown, [this](const scene3d::PointerEvent& e) { editPress_ = e.screen; });
    // A press and release in place (within `moveFactor` on one axis) selects; a camera drag does not.
    addPointerListener(T::MouseUp, [this](const scene3d::PointerEvent& e) {
        TorvaneEngine* e3d = engine();
        if (!e3d || !e3d->editMode() || !e3d->services().editTools) {
            return;
        }
        const glm::vec2 moved = glm::abs(e.screen - editPress_);
        if (moved.x <= moveFactor || moved.y <= moveFactor) {
            e3d->services().editTools->attachGizmo(std::dynamic_pointer_cast<GameObject>(shared_from_this()));
        }
    });
}

bool MyMesh::engineRunning() const
{
    const TorvaneEngine* e = engine();
    return e && e->running();
}

const std::map<std::string, scene3d::PointerEventType>& MyMesh::eventTypes()
{
    using T = scene3d::PointerEventType;
    static const std::map<std::string, T> types{
        {"Mouse Over", T::MouseOver},   {"Mouse Out", T::MouseOut},     {"Mouse Up", T::MouseUp},
        {"Mouse Down", T::MouseDown},   {"Mouse Move", T::MouseMove},   {"Click", T::Click},
        {"Double Click", T::DoubleClick}, {"Mouse Wheel", T::MouseWheel}, {"Touch End", T::MouseUp},
        {"Touch Begin", T::MouseDown},  {"Touch Move", T::MouseMove},
    };
    return types;
}

// ---------------------------------------------------------------- GameObject

std::string MyMesh::textOf(std::string_view name) const
{
    const js::Value v = const_cast<MyMesh*>(this)->getProperty(name);
    return v.isNullish() ? std::string() : v.toString();
}

void MyMesh::setText(std::string_view name, const std::string& value)
{
    setProperty(name, js::Value(value));
}

void MyMesh::invoke(std::string_view method)
{
    if (const js::ClassMember* member = classTable().find(method); member && member->isMethod()) {
        if (js::Heap* heap = js::Heap::current()) {
            member->method(*this, js::CallArgs(*heap, wrapper(*heap), {}));
        }
    }
}

bool MyMesh::has(Operation op) const
{
    return hasOperation(ScriptGameObject::operationName(op));
}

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

std::vector<GameObjectPtr> MyMesh::children() const
{
    std::vector<GameObjectPtr> out;
    for (const auto& child : Node::children()) {
        if (auto object = std::dynamic_pointer_cast<GameObject>(child)) {
            out.push_back(std::move(object));
        }
    }
    return out;
}

void MyMesh::addChild(const GameObjectPtr& child)
{
    if (auto node = std::dynamic_pointer_cast<scene3d::Node>(child)) {
        addChildNode(node);
    }
}

void MyMesh::addChildNode(const std::shared_ptr<scene3d::Node>& child)
{
    if (Node::addChild(child) && body_) {
        const auto body = body_;  // the rebuild replaces the very body it is called on
        body->rebuild();
    }
}

bool MyMesh::hasProperty(std::string_view name) const
{
    return hasMember(name) && !classTable().hasMethod(name);
}

double MyMesh::getNumber(std::string_view name) const
{
    return const_cast<MyMesh*>(this)->getProperty(name).toNumber();
}

void MyMesh::setNumber(std::string_view name, double value)
{
    setProperty(name, js::Value(value));
}

std::optional<ScaledExtents> MyMesh::scaledExtents() const
{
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

void MyMesh::setPositionAxis(int axis, double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    glm::vec3 p = position();
    p[axis] = static_cast<float>(v);
    setPosition(p);
    if (body_) {
        body_->setPosition(p);
    }
}

void MyMesh::setRotationAxis(int axis, double degrees)
{
    isDirty = true;
    if (!std::isfinite(degrees)) {
        return;
    }
    const float value = static_cast<float>(degrees);
    glm::vec3 r = rotation();
    r[axis] = value;
    setRotation(r);
    if (body_) {
        if (body_->isCharacter()) {
            // A character turns by the last values set on the other axes, not its shown pose.
            glm::vec3 turn = rotationCache_;
            turn[axis] = value;
            body_->setRotation(turn);
        } else {
            body_->setRotation(r);
        }
    }
    rotationCache_[axis] = value;
}

void MyMesh::setLocalRotation(int axis, double degrees)
{
    if (!body_) {
        setRotationAxis(axis, degrees);
        return;
    }
    isDirty = true;
    if (!std::isfinite(degrees)) {
        return;
    }
    // Turned about its own axis by the difference; rotate() keeps the scale.
    rotate(unitAxis(axis), static_cast<float>(degrees) - rotation()[axis]);
    body_->setTransform(transform());
    rotationCache_[axis] = static_cast<float>(degrees);
}

double MyMesh::eulers(int axis) const
{
    return scene3d::eulerDegrees(glm::mat3(scene3d::rotationMatrix(rotation())))[axis];
}

void MyMesh::setScaleAxis(int axis, double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    glm::vec3 s = scale();
    s[axis] = static_cast<float>(v == 0.0 ? epsilon : v);
    setScale(s);
    if (body_) {
        body_->setScale(s);
    }
}

void MyMesh::translateAlong(int axis, double distance)
{
    isDirty = true;
    if (!std::isfinite(distance)) {
        return;
    }
    translateLocal(unitAxis(axis), static_cast<float>(distance));
    if (body_) {
        body_->setTransform(transform());
    }
}

void MyMesh::setAxisOffset(int axis, double value)
{
    isDirty = true;
    if (!std::isfinite(value)) {
        return;
    }
    glm::vec3 step(0.0f);
    step[axis] = static_cast<float>(value) - axis_[axis];
    geometry()->translate(step);
    axis_[axis] = static_cast<float>(value);
    applyUv();
}

void MyMesh::reapplyAxis()
{
    if (axis_ != glm::vec3(0.0f)) {
        geometry()->translate(axis_);
    }
    applyUv();
}

double MyMesh::size(Dimension d) const
{
    const int i = sizeIndex(d);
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
    if (geometry()->setDimension(d, static_cast<float>(value))) {
        // The primitive builds its vertices afresh, without the offset and without the edits.
        UpdateCustomVertexList();
        reapplyAxis();
    }
}

GeometryView* MyMesh::geometryView()
{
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

double MyMesh::segments(Dimension d) const
{
    return geometry()->dimension(d).value_or(0.0f);
}

void MyMesh::setSegments(Dimension d, double value)
{
    isDirty = true;
    if (!std::isfinite(value) || !geometry()->hasDimension(d)) {
        return;
    }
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
    glm::vec3 lo = b.empty() ? glm::vec3(0.0f) : b.min();
    glm::vec3 hi = b.empty() ? glm::vec3(0.0f) : b.max();
    lo[axis] = static_cast<float>(-value / 2);
    hi[axis] = static_cast<float>(value / 2);
    handBounds_ = scene3d::Bounds(glm::min(lo, hi), glm::max(lo, hi));
}

scene3d::Bounds MyMesh::bounds() const
{
    return handBounds_ ? *handBounds_ : Mesh::bounds();
}

void MyMesh::UpdateBounds()
{
    handBounds_.reset();
    if (loader && !isSubModelValid()) {
        // Showing the whole loaded model: its bounds, where it sits inside this object.
        const scene3d::Bounds inner = loader->subtreeBounds();
        if (!inner.empty()) {
            const glm::mat4 m = loader->transform();
            scene3d::Bounds outer;
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 p((corner & 1) ? inner.max().x : inner.min().x, (corner & 2) ? inner.max().y : inner.min().y,
                                  (corner & 4) ? inner.max().z : inner.min().z);
                outer.extend(glm::vec3(m * glm::vec4(p, 1.0f)));
            }
            handBounds_ = outer;
        }
    }
}

bool MyMesh::isSubModelValid() const
{
    if (!loader || subModelNumber.isNullish() || (subModelNumber.isString() && subModelNumber.toString().empty())) {
        return false;
    }
    const double n = subModelNumber.toNumber();
    return std::isfinite(n) && n >= 0 && n < double(loader->numChildren());
}

// ---------------------------------------------------------------- material and display

void MyMesh::setTexture(const std::string& name)
{
    isDirty = true;
    textureName_ = name;
    if (name.empty()) {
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
    if (material()) {
        material()->setAnimateUVs(true);
    }
    applyUv();
}

void MyMesh::applyUv()
{
    const glm::vec2 scaleUv(static_cast<float>(scaleU_), static_cast<float>(scaleV_));
    const glm::vec2 offsetUv(static_cast<float>(offsetU_), static_cast<float>(offsetV_));
    for (scene3d::SubMesh& sub : subMeshes()) {
        sub.setUvScale(scaleUv);
        sub.setUvOffset(offsetUv);
    }
}

void MyMesh::setInvert(bool on)
{
    isDirty = true;
    if (on) {
        geometry()->invertFaces();
    }
}

void MyMesh::setBothSides(bool on)
{
    isDirty = true;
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
    if (!e || !e->running()) {
        material()->setLightPicker(nullptr);
        return;
    }
    material()->setLightPicker(PickedLights::pickerFor(e->lights(), names));
    if (loader) {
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
        if (mesh && std::dynamic_pointer_cast<scene3d::PointLight>(mesh->effectedByLight())) {
            return true;
        }
        if (const auto* kind = dynamic_cast<const GameObject*>(at)) {
            if (kind->className() == "MyVehicle" || kind->className() == "MyModel") {
                return true;
            }
        }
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
    const bool animated = meshAnimator_ != nullptr;
    if (!textureName_.empty()) {
        // A name no record carries leaves the object without a material.
        const GameObjectPtr record = e ? e->GetMaterialByName(textureName_) : nullptr;
        const auto* surface = dynamic_cast<const MaterialRecord*>(record.get());
        const auto named = surface ? surface->surfaceMaterial() : nullptr;
        setMaterial(named ? modelMaterial(named, animated) : nullptr);
        const bool partNumber =
            !subModelNumber.isNullish() && !(subModelNumber.isString() && subModelNumber.toString().empty());
        if (loader && !partNumber && material()) {
            loader->setMaterial(material());
        }
    } else {
        setMaterial(modelMaterial(material(), animated));
    }
    setOffsetU(offsetU_);
    setOffsetV(offsetV_);
    if (!lightPicker_.empty() && material() && !material()->lightPicker()) {
        setLightPicker(lightPicker_);
    }
    if (!shadowType_.empty()) {
        setShadowType(shadowType_);
    }
    // The first picked light lends its coverage; without one the method stays unwrapped.
    const auto* light = dynamic_cast<const GameObject*>(effectedByLight().get());
    const double distance = light && light->hasProperty("shadowDistance") ? light->getNumber("shadowDistance") : 0.0;
    shadows_.applyDistance(std::isfinite(distance) && distance != 0.0 ? js::Value(distance) : js::Value::null(),
                           material().get());
    applyCastShadows();
    // The material fetched by name takes what the object set on it.
    if (bothSides_ && material()) {
        material()->setBothSides(*bothSides_);
    }
    // The material's own alpha shows unless this object set one.
    if (alphaOwn_) {
        applyAlpha();
    }
    if (body_ && e && e->IsAtCurrentLevel(*this)) {
        body_->restore();
    }
    if (onSpawnClass.isObject()) {
        const js::Value spawn = onSpawnClass;
        onSpawnClass = js::Value::null();
        fire(js::Callable::member(spawn, "event"));
    }
}

void MyMesh::Play()
{
    for (Listener& listener : eventList_) {
        try {
            attach(listener);
        } catch (const std::exception& error) {
            spdlog::debug("Error while adding event: {}", error.what());
        }
    }
    startAnimation();
}

void MyMesh::Pause()
{
    for (Listener& listener : eventList_) {
        try {
            detach(listener);
        } catch (const std::exception& error) {
            spdlog::debug("Error while removing event: {}", error.what());
        }
    }
}

void MyMesh::Stop()
{
    Pause();
    StopAnimation();
}

void MyMesh::Remove()
{
    isDirty = true;
    isDeleted = true;
    // Network: the removal goes out even when the object is released before the next tick.
    if (MyMultiPlayer* multiplayer = MyMultiPlayer::of(engine())) {
        multiplayer->objectRemoved(*this);
    }
    if (TorvaneEngine* e = engine(); e && id_) {
        e->RemoveObject(*id_);
    }
}

void MyMesh::clean()
{
    RemoveRigidBody();
    removeCharacter();
    if (body_) {
        body_->release();
        body_.reset();
    }
    if (meshAnimator_) {
        meshAnimator_->stop();
        meshAnimator_.reset();
    }
    eventList_.clear();
    vertexHandles_.clear();
    clones_.clear();
    shadows_.release();
    Mesh::dispose();
}

void MyMesh::clearNames()
{
    setName("");
    for (const auto& child : Node::children()) {
        if (auto* mesh = dynamic_cast<MyMesh*>(child.get())) {
            mesh->clearNames();
        } else {
            child->setName("");
        }
    }
}

// ---------------------------------------------------------------- script events

void MyMesh::AddEventListener(const std::string& eventType, const js::Value& eventClass, bool repeat)
{
    js::Callable function = js::Callable::member(eventClass, "event");
    if (!function || !eventTypes().contains(eventType)) {
        return;
    }
    for (const Listener& listener : eventList_) {
        if (listener.function == function) {
            return;
        }
    }
    // Pointer events reach only pickable meshes.
    setMouseEnabled(true);
    eventList_.push_back(Listener{std::move(function), eventType, repeat, 0});
    const TorvaneEngine* e = engine();
    const PlayStatus status = e ? e->playStatus() : PlayStatus::Stop;
    if (status == PlayStatus::Play || status == PlayStatus::Running) {
        attach(eventList_.back());
    }
}

void MyMesh::attach(Listener& listener)
{
    if (listener.attached != 0) {
        return;
    }
    const scene3d::PointerEventType type = eventTypes().at(listener.eventType);
    // The listener lives in this mesh, so `this` outlives it.
    listener.attached = addPointerListener(type, [this, function = listener.function](const scene3d::PointerEvent&) {
        fire(function);
    });
}

void MyMesh::detach(Listener& listener)
{
    if (listener.attached != 0) {
        removePointerListener(listener.attached);
        listener.attached = 0;
    }
}

void MyMesh::fire(const js::Callable& function)
{
    auto it = std::find_if(eventList_.begin(), eventList_.end(),
                           [&](const Listener& l) { return l.function == function; });
    if (it != eventList_.end() && !it->repeat) {
        // Gone before the call, so a listener that throws still fires only once.
        detach(*it);
        eventList_.erase(it);
    }
    if (function) {
        function();
    }
}

// ---------------------------------------------------------------- animation

void MyMesh::setPlayAnimation(const std::string& name)
{
    isDirty = true;
    if (!engineRunning()) {
        return;
    }
    // Already playing what was asked for, or a longer name that holds it ("run" in "run_fast").
    if (animationName.find(name) != std::string::npos) {
        return;
    }
    animationName = name;
    if (meshAnimator_) {
        for (const std::string& state : meshAnimator_->stateNames()) {
            if (state.find(name) != std::string::npos) {
                animationName = state;
                break;
            }
        }
    }
    startAnimation();
}

void MyMesh::OnLoadAnimationComplete(const std::shared_ptr<scene3d::SkeletonAnimationState>& state)
{
    if (!meshAnimator_ || !state) {
        return;
    }
    meshAnimator_->addState(state);
    if (!animationName.empty()) {
        const std::string name = std::exchange(animationName, std::string());
        setPlayAnimation(name);
    }
}

void MyMesh::startAnimation()
{
    if (!meshAnimator_ || animationName.empty() || !meshAnimator_->hasState(animationName)) {
        return;
    }
    meshAnimator_->setRootMotion(updateAnimatonPosition);
    meshAnimator_->setPlaybackSpeed(animationSpeed);
    meshAnimator_->play(animationName);
}

void MyMesh::setAnimationSpeed(double speed)
{
    isDirty = true;
    if (!std::isfinite(speed)) {
        return;
    }
    animationSpeed = speed;
    if (meshAnimator_) {
        meshAnimator_->setPlaybackSpeed(speed);
    }
}

void MyMesh::StopAnimation()
{
    isDirty = true;
    if (meshAnimator_) {
        meshAnimator_->stop();
    }
}

// ---------------------------------------------------------------- network

std::string MyMesh::playerGuid() const
{
    // Asked for on every contact: the object's own guid is read without a cast.
    if (!playerGuidOwn.empty()) {
        return playerGuidOwn;
    }
    for (const scene3d::Node* at = parent(); at; at = at->parent()) {
        if (const auto* mesh = dynamic_cast<const MyMesh*>(at); mesh && !mesh->playerGuidOwn.empty()) {
            return mesh->playerGuidOwn;
        }
    }
    return {};
}

std::string MyMesh::playerName() const
{
    for (const scene3d::Node* at = this; at; at = at->parent()) {
        if (const auto* mesh = dynamic_cast<const MyMesh*>(at); mesh && !mesh->playerNameOwn.empty()) {
            return mesh->playerNameOwn;
        }
    }
    return {};
}

void MyMesh::setMultiPlayerSend(bool on)
{
    isDirty = true;
    multiPlayerSend_ = on;
    NetworkMembers::registerSend(*this, guid_, on);
}

// ---------------------------------------------------------------- network state

std::optional<codec::AmfObject> MyMesh::getObjForMultiPlayer(bool full)
{
    return NetworkMembers::build(*this, full);
}

void MyMesh::setObjForMultiPlayer(const codec::AmfObject& state, bool force)
{
    NetworkMembers::apply(*this, state, force);
}

// ================================================================ physics

ScenePhysics* MyMesh::scenePhysics() const
{
    return ScenePhysics::of(engine());
}

physics::RigidBody* MyMesh::rigidBody() const
{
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
    SetCollisionFlags();
    applyCastShadows();
}

void MyMesh::setPolygonCollision(bool on)
{
    isDirty = true;
    polygonCollision_ = on;
    if (engineRunning() && rigidBody()) {
        RemoveRigidBody();
        AddRigidBody();
    }
}

void MyMesh::setSubModelCollision(bool on)
{
    isDirty = true;
    subModelCollision_ = on;
    if (engineRunning() && rigidBody()) {
        RemoveRigidBody();
        AddRigidBody();
    }
}

void MyMesh::setFriction(double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    friction_ = v;
    if (physics::RigidBody* body = rigidBody()) {
        body->setFriction(static_cast<float>(v));
    }
}

void MyMesh::setRestitution(double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    restitution_ = v;
    if (physics::RigidBody* body = rigidBody()) {
        body->setRestitution(static_cast<float>(v));
    }
}

std::shared_ptr<physics::Shape> MyMesh::meshShapeOf(const scene3d::Geometry& geometry) const
{
    std::vector<std::vector<glm::vec3>> points;
    std::vector<physics::MeshPart> parts;
    points.reserve(geometry.subGeometries().size());
    for (const auto& sub : geometry.subGeometries()) {
        const std::vector<float>& p = sub->positions();
        std::vector<glm::vec3>& corners = points.emplace_back();
        for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
            corners.emplace_back(p[i], p[i + 1], p[i + 2]);
        }
        parts.push_back({corners, sub->indices()});
    }
    return parts.empty() ? nullptr : physics::Shape::triangleMesh(parts);
}

namespace {

std::shared_ptr<physics::Shape> shapeOf(const BodyShape& base)
{
    switch (base.kind) {
    case BodyShape::Kind::Box: return physics::Shape::box(base.size.x, base.size.y, base.size.z);
    case BodyShape::Kind::Sphere: return physics::Shape::sphere(base.radius);
    case BodyShape::Kind::Cylinder: return physics::Shape::cylinder(base.radius, base.height);
    case BodyShape::Kind::Cone: return physics::Shape::cone(base.radius, base.height);
    }
    return nullptr;
}

bool isZero(const glm::vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

MyMesh::BuiltShape MyMesh::BuildCollisionShape()
{
    if (subModelCollision_) {
        auto compound = physics::Shape::compound();
        BuildCompoundShape(*this, glm::vec3(0.0f), *compound, false, false);
        if (compound->childCount() > 0) {
            return {compound, glm::vec3(0.0f)};
        }
        // No part takes part: the object's own box stands in, rather than an empty shape.
    } else if (polygonCollision_ || (collisonAxis && !isZero(axis_))) {
        if (loader && !isSubModelValid()) {
            // The whole loaded model: one triangle mesh per part, where the part sits.
            auto compound = physics::Shape::compound();
            BuildCompoundShape(*loader, glm::vec3(0.0f), *compound, true, true);
            if (compound->childCount() > 0) {
                return {compound, glm::vec3(0.0f)};
            }
        } else if (auto shape = meshShapeOf(*geometry())) {
            return {shape, glm::vec3(0.0f)};
        }
    }
    UpdateBounds();
    if (const auto base = baseShape()) {
        return {shapeOf(*base), glm::vec3(0.0f)};
    }
    const scene3d::Bounds b = bounds();
    const glm::vec3 fromBounds = b.empty() ? glm::vec3(0.0f) : b.size();
    const std::optional<double>* given[3] = {&collisionWidth, &collisionHeight, &collisionDepth};
    glm::vec3 extent;
    for (int i = 0; i < 3; ++i) {
        // An extent of 0 or less (or not a number) would make a degenerate box.
        const bool set = given[i]->has_value() && std::isfinite(**given[i]) && **given[i] > 0.0;
        const double wanted = set ? **given[i] : fromBounds[i];
        const double cap = maxRigedSize / std::max(std::abs(double(scale()[i])), epsilon);
        extent[i] = static_cast<float>(std::min(wanted, cap));
    }
    return {physics::Shape::box(extent.x, extent.y, extent.z), glm::vec3(0.0f)};
}

void MyMesh::BuildCompoundShape(scene3d::Node& part, glm::vec3 at, physics::Shape& compound, bool addOwnPosition,
                                bool polygonMode)
{
    try {
        if (addOwnPosition) {
            at += part.position();
        }
        // The parts of a loaded model are plain meshes: they take part without a flag of their own.
        auto* shown = dynamic_cast<scene3d::Mesh*>(&part);
        auto* mesh = dynamic_cast<MyMesh*>(&part);
        const bool takes = shown && shown != this && !(mesh && mesh->collisionFlag_.isBoolean() && !mesh->collision_) &&
                           isZero(part.rotation()) && part.scale() == glm::vec3(1.0f);
        if (takes) {
            const auto base = mesh ? mesh->baseShape() : std::nullopt;
            // A cylinder's base shape is as wide as its widest end and a torus's fills its ring:
            // among other parts they take part as they are drawn.
            if (polygonMode || !base || base->kind == BodyShape::Kind::Cylinder) {
                for (const auto& sub : shown->geometry()->subGeometries()) {
                    scene3d::Geometry single;
                    single.addSubGeometry(sub);
                    if (auto child = meshShapeOf(single)) {
                        compound.addChild(child, at);
                    }
                }
            } else if (auto child = shapeOf(*base)) {
                compound.addChild(child, at);
            }
            // A whole loaded model kept outside the tree is walked as if it were a child; one
            // that is a child is walked below, and a part already shown is not added twice.
            if (mesh && mesh->loader && mesh->loader->parent() != &part && !mesh->isSubModelValid()) {
                BuildCompoundShape(*mesh->loader, at, compound, true, polygonMode);
            }
        }
        for (const auto& child : part.children()) {
            BuildCompoundShape(*child, at, compound, true, polygonMode);
        }
    } catch (const std::exception& error) {
        spdlog::debug("{}", error.what());
    }
}

void MyMesh::AddRigidBody()
{
    if (body_ || dynamic_cast<MyMesh*>(parent()) ||
        (parentModel.isObject() && dynamic_cast<MyMesh*>(parentModel.native()))) {
        return;
    }
    ScenePhysics* physics = scenePhysics();
    if (!physics) {
        return;
    }
    BuiltShape built = BuildCollisionShape();
    if (!built.shape) {
        return;
    }
    const bool overGeometry = built.shape->kind() == physics::ShapeKind::TriangleMesh ||
                              built.shape->kind() == physics::ShapeKind::Compound;
    if (!collisonAxis && !isZero(axis_)) {
        // The offset moves from the geometry into the position, so the shape is centred again.
        for (int i = 0; i < 3; ++i) {
            Node::translateLocal(unitAxis(i), axis_[i]);
        }
        oldAxis_ = axis_;
        for (int i = 0; i < 3; ++i) {
            setAxisOffset(i, 0.0);
        }
    }
    if (!overGeometry && !autoCenter) {
        const scene3d::Bounds b = bounds();
        built.centre = b.empty() ? glm::vec3(0.0f) : b.center();
    }
    PhysicsPool::Taken taken = physics->pool().GetRigidBody(built.shape, bodyMass());
    if (!taken.body) {
        return;
    }
    auto rigid = std::make_shared<MeshRigidBody>(*this, std::move(taken), built.shape, built.centre,
                                                 physics->poolHandle());
    physics::RigidBody& body = rigid->rigidBody();
    body.setLinearVelocity(glm::vec3(0.0f));
    body.setAngularVelocity(glm::vec3(0.0f));
    // A pooled body starts from its reset state; the gravity is this object's own.
    body.setGravity(glm::vec3(gravity_));
    body.setFriction(static_cast<float>(friction_));
    body.setRestitution(static_cast<float>(restitution_));
    body.setScale(scale());
    rigid->follow();
    body_ = rigid;
    physics->track(rigid->handle());
    SetCollisionFlags();
    listenTo(body);
    TorvaneEngine* e = engine();
    if (collision_ && e && e->IsAtCurrentLevel(*this)) {
        body.addToWorld();
    }
}

void MyMesh::RemoveRigidBody()
{
    if (!rigidBody()) {
        return;
    }
    body_->release();
    body_.reset();
    if (oldAxis_) {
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
    if (physics::RigidBody* body = rigidBody()) {
        body->setMass(bodyMass());
    }
}

void MyMesh::applyStoredMotion(physics::RigidBody& body) const
{
    body.setGravity(glm::vec3(gravity_));
    body.setLinearVelocity(glm::vec3(linearVelocity_));
    body.setAngularVelocity(glm::vec3(angularVelocity_));
}

void MyMesh::listenTo(physics::Collider& collider)
{
    // The collider lives inside this object's body, so `this` outlives both handlers.
    collider.setContactHandler([this](physics::Collider& other) { onContact(other); });
    collider.setRayHitHandler([this](const physics::RayHit& hit) {
        if (const scene3d::Node* other = hit.other ? CollisionHits::ownerOf(*hit.other) : nullptr) {
            hits.rayHitObject = other->name();
        }
    });
}

void MyMesh::onContact(physics::Collider& other)
{
    try {
        const scene3d::Node* partner = CollisionHits::ownerOf(other);
        if (!partner) {
            return;
        }
        if (!CollisionHits::isMultiplayerInstance(*this)) {
            if (const auto* mesh = dynamic_cast<const MyMesh*>(partner)) {
                // The common partner, read in place.
                if (std::string guid = mesh->playerGuid(); !guid.empty()) {
                    effectedByPlayerGuid = std::move(guid);
                } else if (!mesh->effectedByPlayerGuid.empty()) {
                    effectedByPlayerGuid = mesh->effectedByPlayerGuid;
                }
            } else if (std::string guid = CollisionHits::playerGuidOf(*partner); !guid.empty()) {
                effectedByPlayerGuid = std::move(guid);
            } else if (std::string by = CollisionHits::effectedByPlayerGuidOf(*partner); !by.empty()) {
                effectedByPlayerGuid = std::move(by);
            }
        }
        hits.mark(partner->name());
        // A static object learns of the contact too.
        if (TorvaneEngine* e = engine(); e && !Node::name().empty()) {
            auto* registered = dynamic_cast<MyMesh*>(e->GetModelByName(partner->name()).get());
            if (registered && registered->isStatic()) {
                registered->hits.mark(Node::name());
            }
        }
        isDirty = true;
    } catch (const std::exception& error) {
        spdlog::debug("{}", error.what());
    }
}

void MyMesh::ResetCollision()
{
    isDirty = true;
    hits.ResetCollision();
    effectedByPlayerGuid.clear();
}

void MyMesh::AddRayCast(double fromX, double fromY, double fromZ, double toX, double toY, double toZ)
{
    isDirty = true;
    for (double v : {fromX, fromY, fromZ, toX, toY, toZ}) {
        if (!std::isfinite(v)) {
            return;
        }
    }
    if (physics::Collider* c = collider()) {
        c->addRay(glm::vec3(fromX, fromY, fromZ), glm::vec3(toX, toY, toZ));
    }
}

void MyMesh::RemoveAllRays()
{
    if (physics::Collider* c = collider()) {
        c->removeAllRays();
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
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
            return p;
        }
    }
    return std::nullopt;
}

// The basis that turns +Z to `direction`, with `up` as near its +Y as it can be.
glm::mat3 lookAlong(const glm::vec3& direction, const glm::vec3& up)
{
    scene3d::Node aux;
    aux.lookAt(direction, up);
    return glm::mat3(scene3d::rotationMatrix(aux.rotation()));
}

}  // namespace

void MyMesh::push(bool impulse, double x, double y, double z, double localX, double localY, double localZ,
                  double power, bool useLocal, const std::string& targetName)
{
    isDirty = true;
    physics::RigidBody* body = rigidBody();
    if (!body) {
        return;
    }
    for (double v : {x, y, z, localX, localY, localZ, power}) {
        if (!std::isfinite(v)) {
            return;
        }
    }
    glm::vec3 direction;
    if (!targetName.empty()) {
        TorvaneEngine* e = engine();
        GameObjectPtr target = e ? e->GetModelByName(targetName) : nullptr;
        if (!target && e && e->services().frontLayer1) {
            target = e->Get2DObjectByName(targetName, *e->services().frontLayer1);
        }
        const auto at = scenePositionOf(target);
        if (!at) {
            return;
        }
        direction = *at - scenePosition();
    } else if (useLocal) {
        const glm::vec3 local(localX, localY, localZ);
        const glm::vec3 forward = forwardVector();
        // No local vector: straight ahead, rather than a direction made of nothing.
        direction = isZero(local) ? forward : lookAlong(local, upVector()) * forward;
    } else {
        direction = glm::vec3(x, y, z);
    }
    if (isZero(direction) || !std::isfinite(glm::length(direction))) {
        return;
    }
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

void MyMesh::ApplyCenteralForce(double x, double y, double z, double localX, double localY, double localZ,
                                double power, bool useLocal, const std::string& targetName)
{
    push(false, x, y, z, localX, localY, localZ, power, useLocal, targetName);
}

void MyMesh::StopMotion()
{
    isDirty = true;
    if (physics::RigidBody* body = rigidBody()) {
        body->setLinearVelocity(glm::vec3(0.0f));
        body->setAngularVelocity(glm::vec3(0.0f));
    }
}

double MyMesh::gravity(int axis) const
{
    return BodyMotion::get(rigidBody(), BodyMotion::Quantity::Gravity, gravity_, axis);
}

void MyMesh::setGravity(int axis, double v)
{
    isDirty = true;
    BodyMotion::set(rigidBody(), BodyMotion::Quantity::Gravity, gravity_, axis, v);
}

double MyMesh::linearVelocity(int axis) const
{
    return BodyMotion::get(rigidBody(), BodyMotion::Quantity::LinearVelocity, linearVelocity_, axis);
}

void MyMesh::setLinearVelocity(int axis, double v)
{
    isDirty = true;
    BodyMotion::set(rigidBody(), BodyMotion::Quantity::LinearVelocity, linearVelocity_, axis, v);
}

double MyMesh::angularVelocity(int axis) const
{
    return BodyMotion::get(rigidBody(), BodyMotion::Quantity::AngularVelocity, angularVelocity_, axis);
}

void MyMesh::setAngularVelocity(int axis, double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    angularVelocity_[axis] = v;
    if (physics::RigidBody* body = rigidBody()) {
        body->setAngularVelocity(glm::vec3(angularVelocity_));
    }
}

double MyMesh::speed(int axis) const
{
    const physics::RigidBody* body = rigidBody();
    return body ? double(body->linearVelocity()[axis]) : 0.0;
}

double MyMesh::speedYAngle()
{
    if (const physics::RigidBody* body = rigidBody()) {
        const glm::vec3 v = body->linearVelocity();
        if (v.x != 0.0f || v.z != 0.0f) {
            const glm::vec3 n = glm::normalize(v);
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
    // The target in this object's parent space, where its own position and angles live.
    glm::vec3 target = *at;
    if (parent()) {
        target = glm::vec3(glm::inverse(parent()->sceneTransform()) * glm::vec4(target, 1.0f));
    }
    scene3d::Node gridObject;
    gridObject.setPosition(position());
    gridObject.setRotation(rotation());
    gridObject.lookAt(target);
    const bool use[3] = {useX, useY, useZ};
    glm::vec3 turn;
    for (int i = 0; i < 3; ++i) {
        turn[i] = static_cast<float>(use[i] ? gridObject.rotation()[i] + offset[i] : offset[i]);
    }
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

bool MyMesh::charictar() const
{
    return body_ && body_->isCharacter();
}

void MyMesh::setCharictar(bool on)
{
    isDirty = true;
    if (!engineRunning()) {
        return;
    }
    if (!on) {
        removeCharacter();
        return;
    }
    ScenePhysics* physics = scenePhysics();
    if (charictar() || !physics) {
        return;
    }
    RemoveRigidBody();
    UpdateBounds();
    const scene3d::Bounds b = bounds();
    const glm::vec3 lo = b.empty() ? glm::vec3(0.0f) : b.min();
    const glm::vec3 hi = b.empty() ? glm::vec3(0.0f) : b.max();
    auto given = [](const std::optional<double>& v) { return v && std::isfinite(*v) && *v > 0.0; };
    const bool footprint = given(collisionWidth) && given(collisionDepth);
    double radius = footprint ? std::max(*collisionWidth, *collisionDepth) / 2
                              : (std::max(hi.x, hi.z) - std::min(lo.x, lo.z)) / 2.0;
    radius = std::max(radius, 1.0);
    double height = given(collisionHeight) ? *collisionHeight : double(hi.y - lo.y) + charictarHeightPadding;
    height = std::max(height, 1.0);
    std::shared_ptr<physics::Shape> shape;
    if (collisionShape_ == "Box") {
        shape = footprint ? physics::Shape::box(float(*collisionWidth), float(height), float(*collisionDepth))
                          : physics::Shape::box(float(2 * radius), float(height), float(2 * radius));
    } else {
        shape = physics::Shape::capsule(float(radius), float(height));
    }
    std::shared_ptr<physics::CharacterController> controller =
        physics::CharacterController::create(physics->world(), shape);
    if (!controller) {
        return;
    }
    controller->setRotation(rotation());
    auto character = std::make_shared<MeshCharacter>(*this, controller);
    listenTo(*controller);
    body_ = character;
    physics->track(controller);
    controller->setJumpSpeed(30.0f);
    character->follow();
    controller->addToWorld();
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
    if (shape == "Box") {
        charictarHeightPadding = 100.0;
    } else if (shape == "Capsule") {
        charictarHeightPadding = 50.0;
    }
}

void MyMesh::setWalk(double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    walk_ = v;
    if (auto* character = dynamic_cast<MeshCharacter*>(body_.get())) {
        character->controller().setWalkDirection(character->controller().forward() * static_cast<float>(v));
    }
}

void MyMesh::setStrafe(double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    strafe_ = v;
    if (auto* character = dynamic_cast<MeshCharacter*>(body_.get())) {
        character->controller().setWalkDirection(character->controller().right() * static_cast<float>(v));
    }
}

void MyMesh::setJump(double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    jump_ = v;
    if (auto* character = dynamic_cast<MeshCharacter*>(body_.get())) {
        character->controller().setJumpSpeed(static_cast<float>(v));
        character->controller().jump();
    }
}

// ================================================================ editing

namespace {

double grid()
{
    const TorvaneEngine* e = TorvaneEngine::GetEngine();
    return e && e->grid > 0 ? e->grid : 5.0;
}

}  // namespace

void MyMesh::GridUpdate()
{
    gridObject.setTransform(transform());
    gScaleX = scaleX();
    gScaleY = scaleY();
    gScaleZ = scaleZ();
    gWidth = size(Dimension::Width);
    gHeight = size(Dimension::Height);
    gDepth = size(Dimension::Depth);
}

void MyMesh::GridMove(double dx, double dy, double dz)
{
    const glm::dvec3 at = GridEditing::move(gridObject, dx, dy, dz);
    for (int i = 0; i < 3; ++i) {
        setPositionAxis(i, at[i]);
    }
}

void MyMesh::GridRotate(double dx, double dy, double dz)
{
    const glm::dvec3 angles = GridEditing::rotate(gridObject, dx, dy, dz);
    for (int i = 0; i < 3; ++i) {
        setRotationAxis(i, angles[i]);
    }
}

void MyMesh::GridScale(double dx, double dy, double dz)
{
    double* scales[3] = {&gScaleX, &gScaleY, &gScaleZ};
    const double d[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i) {
        *scales[i] += d[i] * 0.01;
        setScaleAxis(i, *scales[i]);
    }
}

void MyMesh::GridResize(double dw, double dh, double dd)
{
    double* sizes[3] = {&gWidth, &gHeight, &gDepth};
    const double d[3] = {dw, dh, dd};
    const double step = grid();
    for (int i = 0; i < 3; ++i) {
        *sizes[i] += d[i];
        // Hundredths in whole grid steps: with the grid 5, multiples of 0.05.
        setSize(kSizes[i], GridEditing::snapDown(*sizes[i] * 100.0, step) / 100.0);
    }
}

void MyMesh::GirdApply()
{
    gridObject.setTransform(transform());
    for (int i = 0; i < 3; ++i) {
        setRotationAxis(i, gridObject.rotation()[i]);
    }
    for (int i = 0; i < 3; ++i) {
        setPositionAxis(i, gridObject.position()[i]);
    }
}

glm::vec3 MyMesh::TransformVertex(const glm::vec3& v) const
{
    glm::vec3 out = glm::vec3(transform() * glm::vec4(v, 1.0f));
    for (const scene3d::Node* at = parent(); at; at = at->parent()) {
        if (!dynamic_cast<const MyMesh*>(at) && !dynamic_cast<const MyModelContainer*>(at)) {
            break;
        }
        out = glm::vec3(at->transform() * glm::vec4(out, 1.0f));
    }
    return out;
}

std::vector<std::shared_ptr<MyVertex>> MyMesh::GetNearstVertexList(const glm::vec3& point) const
{
    std::vector<std::shared_ptr<MyVertex>> nearest;
    float best = std::numeric_limits<float>::infinity();
    const auto& subs = geometry()->subGeometries();
    for (std::size_t n = 0; n < subs.size(); ++n) {
        const std::vector<float>& p = subs[n]->positions();
        for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
            const float distance = glm::length(TransformVertex(glm::vec3(p[i], p[i + 1], p[i + 2])) - point);
            if (distance > best) {
                continue;
            }
            if (distance < best) {
                nearest.clear();
                best = distance;
            }
            nearest.push_back(std::make_shared<MyVertex>(subs[n], static_cast<int>(i), static_cast<int>(n)));
        }
    }
    return nearest;
}

void MyMesh::VertexMove(const std::vector<std::shared_ptr<MyVertex>>& vertices, double dx, double dy, double dz)
{
    vertexDirty = true;
    const glm::vec3 step(GridEditing::round2(dx), GridEditing::round2(dy), GridEditing::round2(dz));
    if (!std::isfinite(step.x) || !std::isfinite(step.y) || !std::isfinite(step.z)) {
        return;
    }
    for (const auto& vertex : vertices) {
        if (vertex) {
            vertex->Get() += step;
            vertex->Update();
        }
    }
}

void MyMesh::UpdateCustomVertexList()
{
    if (!customVertexList) {
        return;
    }
    const auto& subs = geometry()->subGeometries();
    for (const VertexEdit& edit : *customVertexList) {
        if (edit.num < 0 || std::size_t(edit.num) >= subs.size() || edit.pos < 0) {
            continue;
        }
        MyVertex vertex(subs[edit.num], edit.pos, edit.num);
        if (!vertex.isValid()) {
            continue;
        }
        vertex.Get() = edit.at;
        vertex.Update();
    }
    UpdateVertexList();
    if (collision_ && polygonCollision_ && engineRunning()) {
        RemoveRigidBody();
        setCollision(true);
    }
}

void MyMesh::UpdateVertexList()
{
    for (const auto& sub : geometry()->subGeometries()) {
        // Positions given again derive the normals from the faces and upload anew.
        sub->setPositions(std::vector<float>(sub->positions()));
    }
    vertexDirty = true;
}

void MyMesh::RemoveAllChildrens()
{
    while (numChildren() > 0) {
        removeChildAt(0);
    }
}

void MyMesh::RemoveLoaderChildrens()
{
    for (const auto& child : std::vector<std::shared_ptr<scene3d::Node>>(Node::children())) {
        if (!dynamic_cast<MyMesh*>(child.get()) && !dynamic_cast<MyObjectContainer3D*>(child.get())) {
            removeChild(*child);
        }
    }
}

std::shared_ptr<MyMesh> MyMesh::Clone() const
{
    auto copy = std::make_shared<MyMesh>(geometry()->clone(), material());
    copy->setTransform(transform());
    copy->setPivot(pivot());
    copy->Node::setName(Node::name());
    copy->setCastsShadows(castsShadows());
    if (handBounds_) {
        copy->handBounds_ = *handBounds_;
    }
    copy->xmlNode = xmlNode;
    auto& mine = const_cast<MyMesh*>(this)->subMeshes();
    auto& theirs = copy->subMeshes();
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
        theirs[i].setMaterial(materialOf(mine[i]));
    }
    for (const auto& child : Node::children()) {
        if (const auto* mesh = dynamic_cast<const MyMesh*>(child.get())) {
            copy->Node::addChild(mesh->Clone());
        }
    }
    return copy;
}

std::shared_ptr<MyVertex> MyMesh::handleOf(const MyVertex& vertex) const
{
    return std::make_shared<MyVertex>(vertex.subGeometry(), vertex.position(), vertex.meshNumber());
}

// ---------------------------------------------------------------- class table

const js::ClassTable& MyMesh::table()
{
    using M = MyMesh;
    static const js::ClassTable t = [] {
        js::ClassBuilder<M> b("MyMesh");
        b.property("id", [](M& m) { return m.id_.value_or(0); }, [](M& m, int v) { m.id_ = v; })
            .property("name", [](M& m) { return m.Node::name(); }, &M::setName)
            .readOnly("level", [](M& m) { return m.level_ ? js::Value(*m.level_) : js::Value::null(); })
            .field("xmlNode", &M::xmlNode)
            .field("parentModel", &M::parentModel)
            .field("isDebugModel", &M::isDebugModel)
            .property("guid", [](M& m) { return m.guid_; }, &M::setGuid)
            .field("originalGuid", &M::originalGuid)
            .property("playerGuid", &M::playerGuid, [](M& m, std::string v) { m.playerGuidOwn = std::move(v); })
            .property("playerName", &M::playerName, [](M& m, std::string v) { m.playerNameOwn = std::move(v); })
            .field("originalPlayerGuid", &M::originalPlayerGuid)
            .field("effectedByPlayerGuid", &M::effectedByPlayerGuid)
            .property("multiPlayerSend", &M::multiPlayerSend, &M::setMultiPlayerSend)
            .field("multiPlayerReceive", &M::multiPlayerReceive)
            .field("multiPlayerInstance", &M::multiPlayerInstance)
            .field("originalMultiPlayerInstance", &M::originalMultiPlayerInstance)
            .field("isDirty", &M::isDirty)
            .field("isDeleted", &M::isDeleted);
        // Transform, one row per axis.
        static constexpr const char* axes[3] = {"X", "Y", "Z"};
        for (int i = 0; i < 3; ++i) {
            const std::string a = axes[i];
            const std::string lower(1, static_cast<char>('x' + i));
            b.property(lower, [i](M& m) { return double(m.position()[i]); },
                       [i](M& m, double v) { m.setPositionAxis(i, v); });
            b.property("rotation" + a, [i](M& m) { return double(m.rotation()[i]); },
                       [i](M& m, double v) { m.setRotationAxis(i, v); });
            b.property("localRotation" + a, [i](M& m) { return double(m.rotation()[i]); },
                       [i](M& m, double v) { m.setLocalRotation(i, v); });
            b.property("eulers" + a, [i](M& m) { return m.eulers(i); }, [i](M& m, double v) { m.setRotationAxis(i, v); });
            b.property("scale" + a, [i](M& m) { return double(m.scale()[i]); },
                       [i](M& m, double v) { m.setScaleAxis(i, v); });
            b.writeOnly("translate" + a, [i](M& m, double v) { m.translateAlong(i, v); });
            b.property(lower + "Axis", [i](M& m) { return m.axisOffset(i); }, [i](M& m, double v) { m.setAxisOffset(i, v); });
        }
        static constexpr const char* sizes[3] = {"width", "height", "depth"};
        static constexpr const char* boundsNames[3] = {"boundsWidth", "boundsHeight", "boundsDepth"};
        for (int i = 0; i < 3; ++i) {
            const Dimension d = kSizes[i];
            b.property(sizes[i], [d](M& m) { return m.size(d); }, [d](M& m, double v) { m.setSize(d, v); });
            b.writeOnly(boundsNames[i], [i](M& m, double v) { m.setBoundsSize(i, v); });
        }
        b.property("segmentsW", [](M& m) { return m.segments(Dimension::SegmentsW); },
                   [](M& m, double v) { m.setSegments(Dimension::SegmentsW, v); })
            .property("segmentsH", [](M& m) { return m.segments(Dimension::SegmentsH); },
                      [](M& m, double v) { m.setSegments(Dimension::SegmentsH, v); })
            .method("GetAxis", [](M& m, const js::CallArgs& args) { return vectorValue(args.heap(), m.axis_); })
            // Editing: grid steps, vertex handles and the vertex edits the project keeps.
            .method("GridUpdate", &M::GridUpdate)
            .method("GridMove", &M::GridMove)
            .method("GridRotate", &M::GridRotate)
            .method("GridScale", &M::GridScale)
            .method("GridResize", &M::GridResize)
            .method("GirdApply", &M::GirdApply)
            .field("gScaleX", &M::gScaleX)
            .field("gScaleY", &M::gScaleY)
            .field("gScaleZ", &M::gScaleZ)
            .field("gWidth", &M::gWidth)
            .field("gHeight", &M::gHeight)
            .field("gDepth", &M::gDepth)
            .field("vertexDirty", &M::vertexDirty)
            .field("enableVertexGizmo", &M::enableVertexGizmo)
            .property("customVertexList", [](M& m) { return editsValue(m.customVertexList); },
                      [](M& m, const js::Value& list) { m.customVertexList = editsFrom(list); })
            .method("GetNearstVertexList",
                    [](M& m, const js::CallArgs& args) {
                        const auto found = m.GetNearstVertexList(vectorFrom(args[0]));
                        if (found.empty()) {
                            return js::Value::null();
                        }
                        js::Value list = args.heap().makeArray();
                        // The last list handed out is the one the gizmo holds.
                        m.vertexHandles_.clear();
                        for (std::uint32_t i = 0; i < found.size(); ++i) {
                            list.set(i, found[i]->wrapper(args.heap()));
                            m.vertexHandles_.push_back(found[i]);
                        }
                        return list;
                    })
            .method("TransformVertex",
                    [](M& m, const js::CallArgs& args) {
                        return vectorValue(args.heap(), m.TransformVertex(vectorFrom(args[0])));
                    })
            .method("VertexMove",
                    [](M& m, const js::CallArgs& args) {
                        std::vector<std::shared_ptr<MyVertex>> vertices;
                        const js::Value list = args[0];
                        for (std::uint32_t i = 0, n = list.isArray() ? list.length() : 0; i < n; ++i) {
                            if (auto* v = dynamic_cast<MyVertex*>(list.get(i).native())) {
                                vertices.push_back(m.handleOf(*v));
                            }
                        }
                        m.VertexMove(vertices, args[1].toNumber(), args[2].toNumber(), args[3].toNumber());
                    })
            .method("UpdateCustomVertexList", &M::UpdateCustomVertexList)
            .method("UpdateVertexList", &M::UpdateVertexList)
            .method("RemoveAllChildrens", &M::RemoveAllChildrens)
            .method("RemoveLoaderChildrens", &M::RemoveLoaderChildrens)
            .method("Clone",
                    [](M& m, const js::CallArgs& args) {
                        auto copy = m.Clone();
                        m.clones_.push_back(copy);
                        return copy->wrapper(args.heap());
                    })
            // The display tree by name, as the engine walks plain script objects.
            .readOnly("numChildren", [](M& m) { return double(m.Node::children().size()); })
            .method("getChildAt",
                    [](M& m, const js::CallArgs& args) {
                        return wrapperOf(args.heap(), m.childAt(static_cast<std::size_t>(std::max(0, args[0].toInt32()))).get());
                    })
            .method("addChild",
                    [](M& m, const js::CallArgs& args) {
                        if (auto* node = dynamic_cast<scene3d::Node*>(args[0].native())) {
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
                          js::Value out = heap->makeObject();
                          out.set("min", vectorValue(*heap, b.min()));
                          out.set("max", vectorValue(*heap, b.max()));
                          return out;
                      })
            .field("autoCenter", &M::autoCenter)
            .field("subModelNumber", &M::subModelNumber)
            .property("visible", [](M& m) { return m.Node::visible(); }, [](M& m, bool v) { m.Node::setVisible(v); })
            // Material and display.
            .property("texture", [](M& m) { return m.textureName_; }, &M::setTexture)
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
            .property("castShadowsEnable",
                      [](M& m) { return m.castShadowsEnable_ ? js::Value(*m.castShadowsEnable_) : js::Value::null(); },
                      [](M& m, js::Value v) {
                          m.setCastShadowsEnable(v.isNullish() ? std::nullopt : std::optional<bool>(v.toBoolean()));
                      })
            // Life, events, animation.
            .method("Init", [](M& m) { m.Init(); })
            .method("Play", [](M& m) { m.Play(); })
            .method("Pause", [](M& m) { m.Pause(); })
            .method("Stop", [](M& m) { m.Stop(); })
            .method("Remove", [](M& m) { m.Remove(); })
            .method("clean", [](M& m) { m.clean(); })
            .method("dispose", [](M& m) { m.dispose(); })
            .method("UpdateBounds", [](M& m) { m.UpdateBounds(); })
            .method("EnableGizmo", &M::EnableGizmo)
            .method("clearNames", &M::clearNames)
            .method("AddEventListener",
                    [](M& m, const js::CallArgs& args) {
                        const bool repeat = args.size() < 3 || args[2].isUndefined() || args[2].toBoolean();
                        m.AddEventListener(args[0].toString(), args[1], repeat);
                    })
            .field("onSpawnClass", &M::onSpawnClass)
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
                            const js::Value empty =
                                a.heap().evaluate("(function(m){ for (var k in m) delete m[k]; })", "DictionaryEmpty");
                            const js::Value map = a[0];
                            empty.call(std::span<const js::Value>(&map, 1));
                        }
                    })
            .writeOnly("AnimationSpeed", &M::setAnimationSpeed)
            .method("StopAnimation", &M::StopAnimation)
            .field("moveFactor", &M::moveFactor);
        // Network state.
        NetworkMembers::bind(b);
        // ---- physics: collision, contacts, rays, forces, turning, character
        auto optionalNumber = [](const std::optional<double>& v) { return v ? js::Value(*v) : js::Value::null(); };
        auto toOptional = [](const js::Value& v) {
            return v.isNullish() ? std::nullopt : std::optional<double>(v.toNumber());
        };
        b.property("collision", &M::collision, &M::setCollision)
            .readOnly("collisionFlag", [](M& m) { return m.collisionFlag_; })
            .property("static", &M::isStatic, &M::setStatic)
            .property("polygonCollision", &M::polygonCollision, &M::setPolygonCollision)
            .property("subModelCollision", &M::subModelCollision, &M::setSubModelCollision)
            .property("friction", &M::friction, &M::setFriction)
            .property("restitution", &M::restitution, &M::setRestitution)
            .field("mass", &M::mass)
            .field("collisonAxis", &M::collisonAxis)
            .property("collisionWidth", [=](M& m) { return optionalNumber(m.collisionWidth); },
                      [=](M& m, js::Value v) { m.collisionWidth = toOptional(v); })
            .property("collisionHeight", [=](M& m) { return optionalNumber(m.collisionHeight); },
                      [=](M& m, js::Value v) { m.collisionHeight = toOptional(v); })
            .property("collisionDepth", [=](M& m) { return optionalNumber(m.collisionDepth); },
                      [=](M& m, js::Value v) { m.collisionDepth = toOptional(v); })
            .method("AddRigidBody", [](M& m) { m.AddRigidBody(); })
            .method("RemoveRigidBody", &M::RemoveRigidBody)
            .method("SetCollisionFlags", &M::SetCollisionFlags)
            .method("IsCollideObject",
                    [](M& m, const js::CallArgs& args) {
                        return m.IsCollideObject(args[0].isNullish() ? std::nullopt
                                                                     : std::optional<std::string>(args[0].toString()));
                    })
            .method("ResetCollision", &M::ResetCollision)
            .readOnly("rayHitObject",
                      [](M& m) {
                          const auto name = m.takeRayHitObject();
                          return name ? js::Value(*name) : js::Value::null();
                      })
            .method("AddRayCast", &M::AddRayCast)
            .method("RemoveAllRays", &M::RemoveAllRays)
            .method("ApplyCenteralImpulse",
                    [](M& m, const js::CallArgs& a) {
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
            .method("StopMotion", &M::StopMotion)
            .method("RotateTowards",
                    [](M& m, const js::CallArgs& a) {
                        m.RotateTowards(a[0].isNullish() ? std::string() : a[0].toString(), a[1].toNumber(),
                                        a[2].toNumber(), a[3].toNumber(), a[4].toBoolean(), a[5].toBoolean(),
                                        a[6].toBoolean(), a[7].toNumber());
                    })
            .readOnly("speedYAngle", &M::speedYAngle)
            .property("charictar", &M::charictar, &M::setCharictar)
            .property("collisionShape", &M::collisionShape, &M::setCollisionShape)
            .field("charictarHeightPadding", &M::charictarHeightPadding)
            .property("Walk", &M::walk, &M::setWalk)
            .property("Strafe", &M::strafe, &M::setStrafe)
            .property("Jump", &M::jump, &M::setJump);
        for (int i = 0; i < 3; ++i) {
            const std::string a = axes[i];
            b.property("gravity" + a, [i](M& m) { return m.gravity(i); }, [i](M& m, double v) { m.setGravity(i, v); });
            b.property("linearVelocity" + a,
                       [i](M& m) {
                           if (i == 0) {
                               m.isDirty = true;  // a read of the x velocity counts as a change
                           }
                           return m.linearVelocity(i);
                       },
                       [i](M& m, double v) { m.setLinearVelocity(i, v); });
            b.property("angularVelocity" + a, [i](M& m) { return m.angularVelocity(i); },
                       [i](M& m, double v) { m.setAngularVelocity(i, v); });
            b.readOnly("speed" + a, [i](M& m) { return m.speed(i); });
        }
        return b.build();
    }();
    return t;
}

}  // namespace torvane
