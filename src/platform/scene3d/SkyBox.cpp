#include "platform/scene3d/SkyBox.hpp"

namespace torvane::scene3d {

std::shared_ptr<Node> SkyBox::clone() const
{
    auto copy = std::make_shared<SkyBox>(cube_);
    copyNodeStateTo(*copy);
    cloneChildrenInto(*copy);
    return copy;
}

void SkyBox::dispose()
{
    // The cube texture belongs to whoever made it: reflections may still be using it.
    cube_.reset();
    Node::dispose();
}

}  // namespace torvane::scene3d
