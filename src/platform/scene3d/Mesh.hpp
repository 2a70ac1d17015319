#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/scene3d/Animator.hpp"
#include "platform/scene3d/Geometry.hpp"
#include "platform/scene3d/Material.hpp"
#include "platform/scene3d/Node.hpp"
#include "platform/scene3d/PointerEvent.hpp"
#include "platform/scene3d/SubMesh.hpp"

namespace torvane::scene3d {

using PointerListenerId = std::uint64_t;

// A node that shows a geometry with a material. One sub-mesh per sub-geometry, kept in step
// with the geometry as it changes.
class Mesh : public Node {
public:
    explicit Mesh(std::shared_ptr<Geometry> geometry = nullptr, std::shared_ptr<Material> material = nullptr);

    const std::shared_ptr<Geometry>& geometry() const { return geometry_; }
    // A null geometry becomes an empty one.
    void setGeometry(std::shared_ptr<Geometry> geometry);
    // Null means the default material when drawn.
    const std::shared_ptr<Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }

    std::vector<SubMesh>& subMeshes();
    // The material a sub-mesh is drawn with: its own, else the mesh's, else null.
    std::shared_ptr<Material> materialOf(const SubMesh& sub) const;

    // A camera-facing mesh (a billboard) is drawn turned as the camera is, whatever its rotation.
    bool facesCamera() const { return facesCamera_; }
    void setFacesCamera(bool on) { facesCamera_ = on; }
    bool castsShadows() const { return castsShadows_; }
    void setCastsShadows(bool on) { castsShadows_ = on; }
    const std::shared_ptr<Animator>& animator() const { return animator_; }
    void setAnimator(std::shared_ptr<Animator> animator) { animator_ = std::move(animator); }

    // Whether the view's picking considers this mesh at all.
    bool mouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool on) { mouseEnabled_ = on; }
    PointerListenerId addPointerListener(PointerEventType type, std::function<void(const PointerEvent&)> fn);
    void removePointerListener(PointerListenerId id);
    bool hasPointerListener(PointerEventType type) const;
    // Calls the listeners of the event's type in the order they were added. A listener may add
    // or remove listeners or dispose the mesh; those removed before their turn are skipped.
    void dispatchPointerEvent(const PointerEvent& event);

    // The geometry's bounds, unless set by hand (a collision box of a chosen size); picking
    // always tests the geometry's own.
    Bounds bounds() const override;
    void setBounds(const Bounds& bounds);
    void resetBounds() { customBounds_.reset(); }
    // Shares geometry and material; listeners are not copied.
    std::shared_ptr<Node> clone() const override;
    void dispose() override;

protected:
    void copyMeshStateTo(Mesh& target) const;

private:
    struct Listener {
        PointerListenerId id;
        PointerEventType type;
        std::shared_ptr<std::function<void(const PointerEvent&)>> fn;
    };

    std::shared_ptr<Geometry> geometry_;
    std::shared_ptr<Material> material_;
    std::vector<SubMesh> subMeshes_;
    std::optional<Bounds> customBounds_;
    bool castsShadows_ = true;
    bool facesCamera_ = false;
    std::shared_ptr<Animator> animator_;
    bool mouseEnabled_ = false;
    std::vector<Listener> listeners_;
    PointerListenerId nextListenerId_ = 1;
};

}  // namespace torvane::scene3d
