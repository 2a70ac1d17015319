#pragma once

#include <memory>

#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/SpriteGeometry.hpp"
#include "objects3d/SubGeometryView.hpp"

namespace torvane {

// The `sprite3d` billboard: a 100 x 100 quad that always faces the camera. It wears a named
// material like a mesh (alpha, lights, shadows, pointer events, network hooks) but has no
// physics, and no Play, Pause or Stop: a pointer event added while the game plays stays
// attached until the billboard is cleaned.
class MySprite3D : public MyMesh {
public:
    MySprite3D();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    bool has(Operation op) const override;
    void AddRigidBody() override {}
    void Play() override {}
    void Pause() override {}
    void Stop() override {}

    void RemoveAllChildrens();

    // Width and height snap down to whole steps of the engine's grid; a quad has no depth.
    void GridResize(double dx, double dy, double dz);

    const std::shared_ptr<scene3d::SpriteGeometry> myGeometry;

private:
    // The script's `geometry`: one view while the quad keeps its sub-geometry.
    std::unique_ptr<SubGeometryView> geometryView_;
};

}  // namespace torvane
