#pragma once

#include <memory>

#include "platform/scene3d/Mesh.hpp"

namespace torvane {

class ModelLoader;

// Picks one part of a loaded model by child index, as sub-models and the vehicle show them:
// a mesh is taken as it is, a container of meshes is merged into one, anything else (or an
// index outside the model) is the shared empty mesh.
class ModelParts {
public:
    static std::shared_ptr<scene3d::Mesh> part(const ModelLoader* model, double index);
    // One mesh without vertices, shared: what an unknown part shows.
    static const std::shared_ptr<scene3d::Mesh>& emptyMesh();
    // Moves the geometry so that the centre of its bounding box lies at its own origin.
    static void centre(scene3d::Mesh& mesh);
};

}  // namespace torvane
