/*
 * Sets up a mesh on a sprite geometry that faces the camera, and takes physics and play control
 * away from it. Editor resizing goes through the inherited `gWidth` and `gHeight`, which are
 * snapped to the engine's grid before they become the size. Scripts get the quad's first
 * sub-geometry through a cached view.
 */
#include "objects3d/MySprite3D.hpp"

#include <cmath>

#include "engine/TorvaneEngine.hpp"
#include "platform/js/Heap.hpp"

namespace torvane {

MySprite3D::MySprite3D()
    : MyMesh(std::make_shared<scene3d::SpriteGeometry>()),
      myGeometry(std::static_pointer_cast<scene3d::SpriteGeometry>(geometry()))
{
    setFacesCamera(true);
    renameReachesRegistry_ = false;
    GridUpdate();
    setAlpha(1.0);
    // Comes last, so that a mark left by the setup calls above does not count as a change.
    isDirty = false;
}

bool MySprite3D::has(Operation op) const
{
    if (op == Operation::Play || op == Operation::Pause || op == Operation::Stop) {
        return false;
    }
    return MyMesh::has(op);
}

void MySprite3D::RemoveAllChildrens()
{
    // Removing from the front shifts the rest down, so index 0 stays valid until none is left.
    while (numChildren() > 0) {
        removeChildAt(0);
    }
}

void MySprite3D::GridResize(double dx, double dy, double /*dz*/)
{
    const TorvaneEngine* e = engine();
    // Without an engine or a positive grid the step is 1, which also keeps the division defined.
    const double grid = e && e->grid > 0 ? e->grid : 1.0;
    // Tolerates the float noise of sums such as 1.07 + 0.03.
    const auto snap = [grid](double v) { return std::floor(v / grid + 1e-9) * grid; };
    // The sums are stored unsnapped; only the size is snapped. With grid 10, a `gWidth` of 104
    // gives width 100.
    gWidth += dx;
    gHeight += dy;
    setSize(scene3d::Dimension::Width, snap(gWidth));
    setSize(scene3d::Dimension::Height, snap(gHeight));
}

const js::ClassTable& MySprite3D::table()
{
    using S = MySprite3D;
    static const js::ClassTable t =
        js::ClassBuilder<S>("MySprite3D", &MyMesh::table())
            // No physics: a billboard never becomes a character either.
            .property(
                "charictar", [](S&) { return false; }, [](S& s, bool) { s.isDirty = true; })
            .readOnly("geometry",
                      [](S& s) {
                          js::Heap* heap = js::Heap::current();
                          const auto& subs = s.myGeometry->subGeometries();
                          if (!heap || subs.empty()) return js::Value::null();
                          // Replaced only when the first sub-geometry is another one.
                          if (!s.geometryView_ || s.geometryView_->subGeometry() != subs.front()) {
                              s.geometryView_ = std::make_unique<SubGeometryView>(subs.front());
                          }
                          return s.geometryView_->wrapper(*heap);
                      })
            .method("RemoveAllChildrens", &S::RemoveAllChildrens)
            .method("GridResize", &S::GridResize)
            .build();
    return t;
}

}  // namespace torvane
