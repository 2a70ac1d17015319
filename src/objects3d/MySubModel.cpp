/*
 * Shows one numbered part of a loaded model as a mesh. The parent calls `bind`, which picks the
 * part, takes over its geometry and material, passes the same model down to nested sub-models and
 * then runs the mesh's own setup.
 */
#include "objects3d/MySubModel.hpp"

#include "engine/AssetCache.hpp"
#include "objects3d/ModelParts.hpp"
#include "objects3d/MyVehicle.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {

MySubModel::MySubModel()
{
    subModelNumber = js::Value(-1.0);
    enableVertexGizmo = false;
}

void MySubModel::bind(const std::shared_ptr<ModelLoader>& model)
{
    loader_ = model;
    const std::shared_ptr<scene3d::Mesh> part = ModelParts::part(model.get(), subModelNumber.toNumber());
    // The empty mesh stands for a missing part, which gets no animator.
    if (part != ModelParts::emptyMesh() && model) {
        setMeshAnimator(model->meshAnimator());
    }
    std::shared_ptr<scene3d::Geometry> shape =
        part->geometry() ? part->geometry() : std::make_shared<scene3d::Geometry>();
    if (GetAxis() != glm::vec3(0.0f)) {
        // The pivot offset moves vertices: a copy of its own, so the model's copies keep theirs.
        setGeometry(shape->clone());
        reapplyAxis();
    } else {
        setGeometry(std::move(shape));
    }
    setMaterial(AssetCache::GetModelMaterial(part->material(), model.get()));
    // Nested sub-models are bound before this one's own Init runs.
    for (const auto& child : Node::children()) {
        if (auto* sub = dynamic_cast<MySubModel*>(child.get())) {
            sub->bind(model);
        }
    }
    // Named explicitly because this class's `Init` is empty.
    MyMesh::Init();
}

void MySubModel::AddRigidBody()
{
    // Looks through the whole parent chain, so a sub-model nested inside a vehicle part is found
    // too.
    for (const scene3d::Node* up = parent(); up; up = up->parent()) {
        if (dynamic_cast<const MyVehicle*>(up)) {
            return;
        }
    }
    MyMesh::AddRigidBody();
}

void MySubModel::dispose()
{
    removeFromParent();
    setMaterial(nullptr);
    setGeometry(std::make_shared<scene3d::Geometry>());
}

const js::ClassTable& MySubModel::table()
{
    using C = MySubModel;
    static const js::ClassTable t = [] {
        js::ClassBuilder<C> b("MySubModel", &MyMesh::table());
        b.method("Init", [](C& c, const js::CallArgs& args) {
            // Only a truthy argument binds again, with the model already held; a bare `Init()`
            // does nothing.
            if (!args[0].isUndefined() && !args[0].toBoolean()) {
                c.bind(c.loader_);
            }
        });
        b.method("dispose", [](C& c) { c.dispose(); });
        return b.build();
    }();
    return t;
}

}  // namespace torvane
