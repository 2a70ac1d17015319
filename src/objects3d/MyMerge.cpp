/*
 * Draws a group's members as one mesh while they stay separate game objects. Members sit in an
 * inner container; the first Init of a running game outside edit mode initialises them, takes that
 * container out of the tree and puts one mesh made from it under the group. AddToScene and
 * RemoveFromScene then show or hide the group and carry the members' bodies into or out of the
 * physics world. These steps share childList, which clean empties.
 */
#include "objects3d/MyMerge.hpp"

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "objects3d/BodyPlacement.hpp"
#include "objects3d/MyMesh.hpp"
#include "objects3d/MyModel.hpp"
#include "platform/scene3d/MeshMerge.hpp"
#include "platform/scene3d/PointLight.hpp"

namespace torvane {
namespace {

// Holds the members; once they are drawn merged under the group and this container is out of
// the tree, their bodies still stand where the group draws them.
class MergeMembers : public scene3d::Node, public BodyPlacement::Frame {
public:
    // Node is the first base, so it is already built when Frame receives the reference to it.
    explicit MergeMembers(const MyMerge& group)
        : BodyPlacement::Frame(static_cast<const scene3d::Node&>(*this)), group_(group)
    {}
    const scene3d::Node* frameOwner() const override { return &group_; }

private:
    // A plain reference, since the group owns this container through inner_; a shared pointer back
    // would form a cycle.
    const MyMerge& group_;
};

}  // namespace

MyMerge::MyMerge() : inner_(std::make_shared<MergeMembers>(*this)) { Node::addChild(inner_); }

void MyMerge::addChild(const GameObjectPtr& child)
{
    auto node = std::dynamic_pointer_cast<scene3d::Node>(child);
    if (!node) {
        return;
    }
    childList.push_back(child);
    inner_->addChild(node);
    BodyPlacement::followAll(*node);
}

void MyMerge::membersMoved()
{
    // Walks the list and not the group's subtree, because after the merge the members no longer
    // hang under the group.
    for (const GameObjectPtr& member : childList) {
        if (auto* node = dynamic_cast<scene3d::Node*>(member.get())) {
            BodyPlacement::followAll(*node);
        }
    }
}

bool MyMerge::has(Operation op) const
{
    // Must stay in step with the cases in call, which handles these two operations itself.
    return op == Operation::AddToScene || op == Operation::RemoveFromScene || MyObjectContainer3D::has(op);
}

void MyMerge::call(Operation op)
{
    switch (op) {
    case Operation::AddToScene: AddToScene(); break;
    case Operation::RemoveFromScene: RemoveFromScene(); break;
    default: MyObjectContainer3D::call(op); break;
    }
}

void MyMerge::Init()
{
    TorvaneEngine* e = engine();
    // isMerge_ stays true once set, so a later Init stops here and the mesh is built once.
    if (isMerge_ || !e || !e->running() || e->editMode()) {
        return;
    }
    merge();
}

void MyMerge::merge()
{
    isMerge_ = true;
    // Members take their materials in their own Init, which may come after the group's.
    for (const GameObjectPtr& member : childList) {
        member->callIfPresent(Operation::Init);
    }
    // Taken out of the tree so the members are not drawn beside the merged mesh; inner_ keeps the
    // container alive.
    inner_->removeFromParent();
    // The sources stay: they are the members, and their bodies live on in the world.
    mergedMesh_ = scene3d::MeshMerge::merge(*inner_, scene3d::MergeSources::Keep);
    mergedMesh_->setTransform(glm::mat4(1.0f));
    mergedMesh_->setCastsShadows(castShadowsEnable ? *castShadowsEnable : decideCastShadows());
    Node::addChild(mergedMesh_);
}

bool MyMerge::decideCastShadows() const
{
    // The first member with a picked light decides for the group. With an unlit mesh, then one
    // under a directional light, then one under a point light, the answer is false.
    for (const GameObjectPtr& member : childList) {
        const auto* mesh = dynamic_cast<const MyMesh*>(member.get());
        if (!mesh) {
            continue;
        }
        if (const auto light = mesh->effectedByLight()) {
            return std::dynamic_pointer_cast<scene3d::PointLight>(light) != nullptr;
        }
    }
    return false;
}

void MyMerge::AddToScene()
{
    TorvaneEngine* e = engine();
    // The inScene test keeps a second call from adding the bodies twice.
    if (!e || !e->services().view || inScene()) {
        return;
    }
    if (PhysicsStepper* physics = e->services().physics.get()) {
        for (const GameObjectPtr& member : childList) {
            if (e->IsAtCurrentLevel(*member) && member->hasCollisionBody()) {
                physics->addBody(*member);
            }
        }
    }
    showInScene();
}

void MyMerge::RemoveFromScene()
{
    TorvaneEngine* e = engine();
    if (!e || !inScene()) {
        return;
    }
    if (PhysicsStepper* physics = e->services().physics.get()) {
        for (const GameObjectPtr& member : childList) {
            // The level is not asked here, so a member whose level is no longer current still has
            // its body removed.
            if (member->hasCollisionBody()) {
                physics->removeBody(*member);
            }
        }
    }
    hideFromScene();
}

void MyMerge::clean(bool dispose)
{
    const bool editing = engine() && engine()->editMode();
    while (!childList.empty()) {
        // The local pointer keeps the member alive through its own clean after it has left the
        // list.
        const GameObjectPtr member = childList.back();
        childList.pop_back();
        if (auto node = std::dynamic_pointer_cast<scene3d::Node>(member); node && node->parent() == inner_.get()) {
            inner_->removeChild(*node);
        }
        if (auto* model = dynamic_cast<MyModel*>(member.get()); editing && model) {
            model->ClearCache();  // the editor loads the file afresh next time
        }
        member->callIfPresent(Operation::clean);
    }
    // With dispose false only the members go; the merged mesh and the base container stay.
    if (dispose) {
        if (mergedMesh_) {
            mergedMesh_->dispose();
            mergedMesh_.reset();
        }
        MyObjectContainer3D::clean(true);
    }
}

const js::ClassTable& MyMerge::table()
{
    using C = MyMerge;
    static const js::ClassTable t = [] {
        js::ClassBuilder<C> b("MyMerge", &MyObjectContainer3D::table());
        b.readOnly("isMerge", &C::isMerge)
            .property(
                "castShadowsEnable",
                [](C& c) { return c.castShadowsEnable ? js::Value(*c.castShadowsEnable) : js::Value::null(); },
                [](C& c, const js::Value& v) {
                    c.castShadowsEnable = v.isNullish() ? std::nullopt : std::optional<bool>(v.toBoolean());
                })
            .method("addChild",
                    [](C& c, const js::CallArgs& args) {
                        if (auto* node = dynamic_cast<scene3d::Node*>(args[0].native())) {
                            c.addChild(std::dynamic_pointer_cast<GameObject>(node->shared_from_this()));
                        }
                    })
            .method("Init", [](C& c) { c.Init(); })
            .method("AddToScene", &C::AddToScene)
            .method("RemoveFromScene", &C::RemoveFromScene)
            .method("clean",
                    [](C& c, const js::CallArgs& args) { c.clean(args[0].isUndefined() || args[0].toBoolean()); });
        return b.build();
    }();
    return t;
}

}  // namespace torvane
