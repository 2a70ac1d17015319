#include "objects3d/MyGroup.hpp"

namespace torvane {

MyGroup::MyGroup() = default;

const js::ClassTable& MyGroup::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyGroup>("MyGroup", &MyMesh::table()).build();
    return t;
}

void MyGroup::UpdateBounds()
{
    MyMesh::UpdateBounds();
    scene3d::Bounds widened = bounds();
    // Each child's own bounds, not taken through the child's transform.
    for (const auto& child : Node::children()) {
        widened.extend(child->bounds());
    }
    if (!widened.empty()) {
        setHandBounds(widened);
    }
}

}  // namespace torvane
