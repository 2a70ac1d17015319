#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "objects3d/MyObjectContainer3D.hpp"
#include "platform/scene3d/Mesh.hpp"

namespace torvane {

// A group whose members are drawn as one merged mesh in game mode, while each member keeps its
// own rigid body in the physics world: collisions, rays and hits on members go on working
// after the merge, only their looks are gone. In edit mode nothing is merged.
class MyMerge : public MyObjectContainer3D {
public:
    MyMerge();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // ---- GameObject: members are the group's children for the engine, merged or not
    std::vector<GameObjectPtr> children() const override { return childList; }
    void addChild(const GameObjectPtr& child) override;
    void membersMoved() override;
    bool has(Operation op) const override;
    void call(Operation op) override;

    void Init() override;
    void AddToScene() override;
    void RemoveFromScene() override;
    void clean(bool dispose = true) override;

    bool isMerge() const { return isMerge_; }
    const std::shared_ptr<scene3d::Mesh>& mergedMesh() const { return mergedMesh_; }
    const std::shared_ptr<scene3d::Node>& innerContainer() const { return inner_; }

    // Null: the members' lights decide; otherwise casting is forced on or off.
    std::optional<bool> castShadowsEnable;
    std::vector<GameObjectPtr> childList;

private:
    void merge();
    bool decideCastShadows() const;

    std::shared_ptr<scene3d::Node> inner_;
    bool isMerge_ = false;
    std::shared_ptr<scene3d::Mesh> mergedMesh_;
};

}  // namespace torvane
