#pragma once

#include <memory>

#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/SpriteGeometry.hpp"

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

    // ---- grid editing
    void GridUpdate();
    // Width and height snap down to the engine's grid; depth does not apply to a quad.
    void GridResize(double dx, double dy, double dz);

    double gScaleX = 1, gScaleY = 1, gScaleZ = 1, gWidth = 100, gHeight = 100, gDepth = 0;
    const std::shared_ptr<scene3d::SpriteGeometry> myGeometry;
};

}  // namespace torvane
