/*
 * Applies edit steps to a mesh through a working copy of its place, turn, scale and sizes.
 * GridUpdate fills the copy from the mesh; each other call adds its step to the copy and writes
 * the result back. Rounding touches only the written values, so small steps add up. After the mesh
 * is changed elsewhere, GridUpdate must run before the next step, or that step builds on old
 * values.
 */
#include "scene/MeshGridEdit.hpp"

#include <cmath>

#include "engine/TorvaneEngine.hpp"
#include "objects3d/MyMesh.hpp"

namespace torvane {
namespace {

double round2(double v) { return std::round(v * 100.0) / 100.0; }

constexpr scene3d::Dimension kSizes[3] = {scene3d::Dimension::Width, scene3d::Dimension::Height,
                                          scene3d::Dimension::Depth};

}  // namespace

MeshGridEdit::MeshGridEdit(std::shared_ptr<MyMesh> mesh) : mesh_(std::move(mesh)) { GridUpdate(); }

void MeshGridEdit::GridUpdate()
{
    if (!mesh_) {
        return;
    }
    gridObject_.setPosition(mesh_->position());
    gridObject_.setRotation(mesh_->rotation());
    gridObject_.setScale(mesh_->scale());
    gScale_ = glm::dvec3(mesh_->scale());
    for (int i = 0; i < 3; ++i) {
        gSize_[i] = mesh_->size(kSizes[i]);
    }
}

void MeshGridEdit::GridMove(double dx, double dy, double dz)
{
    const double d[3] = {dx, dy, dz};
    static const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        // A non-finite step must not enter the copy, where it would spoil all later moves.
        if (d[i] != 0.0 && std::isfinite(d[i])) {
            gridObject_.translateLocal(axes[i], float(d[i]));
        }
    }
    const glm::vec3 p = gridObject_.position();
    mesh_->setX(round2(p.x));
    mesh_->setY(round2(p.y));
    mesh_->setZ(round2(p.z));
}

void MeshGridEdit::GridRotate(double dx, double dy, double dz)
{
    const double d[3] = {dx, dy, dz};
    static const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        if (d[i] != 0.0 && std::isfinite(d[i])) {
            gridObject_.rotate(axes[i], float(d[i]));
        }
    }
    const glm::vec3 r = gridObject_.rotation();
    mesh_->setRotationX(round2(r.x));
    mesh_->setRotationY(round2(r.y));
    mesh_->setRotationZ(round2(r.z));
}

void MeshGridEdit::GridScale(double dx, double dy, double dz)
{
    const double d[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i) {
        if (std::isfinite(d[i])) {
            // Steps are hundredths added to the scale, not factors: 25 takes a scale of 1 to 1.25.
            gScale_[i] += 0.01 * d[i];
        }
    }
    mesh_->setScaleX(gScale_.x);
    mesh_->setScaleY(gScale_.y);
    mesh_->setScaleZ(gScale_.z);
}

void MeshGridEdit::GridResize(double dw, double dh, double dd)
{
    const TorvaneEngine* engine = TorvaneEngine::GetEngine();
    const double grid = engine && engine->grid > 0 ? engine->grid : 5;
    const double d[3] = {dw, dh, dd};
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0 || !std::isfinite(d[i]) || !std::isfinite(gSize_[i])) {
            continue;
        }
        // With a grid of 5, 1.02 plus 0.02 still writes 1.00; another 0.02 makes 1.06 and writes
        // 1.05.
        gSize_[i] += d[i];
        // In hundredths: a grid of 5 gives sizes in steps of 0.05.
        mesh_->setSize(kSizes[i], std::floor(gSize_[i] * 100.0 / grid + 1e-9) * grid / 100.0);
    }
}

}  // namespace torvane
