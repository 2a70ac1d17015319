#pragma once

#include <memory>

#include "objects3d/MyMesh.hpp"

namespace torvane {

class ModelLoader;

// A mesh object that shows one part of the model file its parent holds (a model container,
// the vehicle, or another sub-model). It is driven by that parent alone: its own `Init` does
// nothing, and a change of `subModelNumber` or `texture` shows at the parent's next binding.
class MySubModel : public MyMesh {
public:
    MySubModel();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // Calls from the engine and from the mesh's own setters.
    void Init() override {}
    // Shows part `subModelNumber` of the model (the empty mesh without one), binds the
    // sub-models below, then runs the mesh's own Init.
    void bind(const std::shared_ptr<ModelLoader>& model);
    // Leaves its parent and lets go of geometry and material; the geometry belongs to the model.
    void dispose() override;
    // A part of a vehicle has no body of its own: the vehicle's chassis body carries it.
    void AddRigidBody() override;

    const std::shared_ptr<ModelLoader>& loader() const { return loader_; }

private:
    std::shared_ptr<ModelLoader> loader_;
};

}  // namespace torvane
