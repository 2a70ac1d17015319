#include "objects3d/BodyPlacement.hpp"

#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "objects3d/MeshBody.hpp"
#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/Node.hpp"

namespace torvane {
namespace {

bool leavesPlace(const scene3d::Node& node)
{
    return node.position() == glm::vec3(0.0f) && node.rotation() == glm::vec3(0.0f) &&
           node.scale() == glm::vec3(1.0f) && node.pivot() == glm::vec3(0.0f);
}

// The stand-ins alive now, by the node that stands in. Looked up only at the top of a tree,
// and not at all while there is none: a body's every step asks.
std::unordered_map<const scene3d::Node*, const BodyPlacement::Frame*>& standIns()
{
    // Never destroyed: a stand-in may go in static destruction after this file's statics.
    static auto* known = new std::unordered_map<const scene3d::Node*, const BodyPlacement::Frame*>;
    return *known;
}

// The next node up whose transform counts: the parent, or for a stand-in the node it stands for.
const scene3d::Node* above(const scene3d::Node& node)
{
    if (node.parent()) {
        return node.parent();
    }
    const auto& known = standIns();
    if (known.empty()) {
        return nullptr;
    }
    const auto found = known.find(&node);
    return found == known.end() ? nullptr : found->second->frameOwner();
}

}  // namespace

BodyPlacement::Frame::Frame(const scene3d::Node& self) : self_(self) { standIns()[&self_] = this; }

BodyPlacement::Frame::~Frame() { standIns().erase(&self_); }

std::optional<glm::mat4> BodyPlacement::parentFrame(const scene3d::Node& node)
{
    // The object itself is never a stand-in: without a parent it is in no frame.
    if (!node.parent()) {
        return std::nullopt;
    }
    bool plain = true;
    for (const scene3d::Node* at = node.parent(); at && plain; at = above(*at)) {
        plain = leavesPlace(*at);
    }
    if (plain) {
        return std::nullopt;
    }
    glm::mat4 m(1.0f);
    for (const scene3d::Node* at = node.parent(); at; at = above(*at)) {
        m = at->transform() * m;
    }
    return m;
}

BodyPlacement::World BodyPlacement::worldOf(const scene3d::Node& node)
{
    const auto frame = parentFrame(node);
    if (!frame) {
        return {node.position(), node.rotation(), node.scale()};
    }
    const glm::mat4 m = *frame * scene3d::rotationMatrix(node.rotation());
    // The origin through the parents, and the object's axes through them.
    const glm::vec3 origin = glm::vec3(*frame * glm::vec4(node.position(), 1.0f));
    glm::vec3 scale;
    glm::mat3 basis;
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis = glm::vec3(m[i]);
        const float length = glm::length(axis);
        scale[i] = length * node.scale()[i];
        basis[i] = length > 0.0f ? axis / length : glm::vec3(0.0f);
    }
    return {origin, scene3d::eulerDegrees(basis), scale};
}

physics::Pose BodyPlacement::localOf(const scene3d::Node& node, const physics::Pose& world)
{
    const auto frame = parentFrame(node);
    if (!frame) {
        return world;
    }
    const glm::mat4 back = glm::inverse(*frame);
    const glm::mat4 local =
        back * (glm::translate(glm::mat4(1.0f), world.position) * scene3d::rotationMatrix(world.rotation));
    glm::mat3 basis;
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis = glm::vec3(local[i]);
        const float length = glm::length(axis);
        basis[i] = length > 0.0f ? axis / length : glm::vec3(0.0f);
    }
    return {glm::vec3(local[3]), scene3d::eulerDegrees(basis)};
}

void BodyPlacement::followAll(scene3d::Node& node)
{
    if (auto* mesh = dynamic_cast<MyMesh*>(&node); mesh && mesh->body()) {
        mesh->body()->follow();
    }
    for (const auto& child : node.children()) {
        followAll(*child);
    }
}

}  // namespace torvane
