#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/js/Value.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/scene3d/CubeTexture.hpp"
#include "platform/scene3d/EnvMapMethod.hpp"
#include "platform/scene3d/Node.hpp"
#include "platform/scene3d/SkyBox.hpp"

namespace torvane {

// The `skybox` command's object: six face pictures made into one cube texture, shown around
// the whole scene and lent to reflections. A plain container: no body, no collision, no network
// state. Reflections that took the cube through `OnLoadComplete` and `follow` get each rebuilt
// cube; one released by hiding or cleaning shows nothing until the next build.
class MySkyBox : public scene3d::Node, public GameObject, public js::ScriptObject {
public:
    static constexpr int kFaceSize = 512;
    // Faces in the order they load and the cube takes them: +X, -X, +Y, -Y, +Z, -Z.
    enum Face { Right, Left, Top, Bottom, Front, Back };

    MySkyBox();
    ~MySkyBox() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // ---- GameObject
    std::string_view className() const override { return classTable().name(); }
    std::optional<int> id() const override { return id_; }
    std::string name() const override { return Node::name(); }
    std::string guid() const override { return guid_; }
    std::optional<std::string> level() const override { return level_; }
    void setLevel(const std::string& level) override { level_ = level; }
    bool hasMember(std::string_view member) const override { return ScriptObject::hasMember(member); }
    std::string textOf(std::string_view member) const override;
    void setText(std::string_view member, const std::string& value) override;
    bool has(Operation op) const override;
    void call(Operation op) override;
    void detachFromParent() override { removeFromParent(); }
    bool hasProperty(std::string_view member) const override;
    double getNumber(std::string_view member) const override;
    void setNumber(std::string_view member, double value) override;
    bool hasVisible() const override { return true; }
    // Replaces the node's own visibility: false releases the cube, true builds it again.
    void setVisible(bool visible) override;
    bool visible() const { return visible_; }

    const std::string& face(Face f) const { return faces_[f]; }
    void setFace(Face f, const std::string& name);

    // Requests every named face, loaded or not.
    void Init() override;
    // At once when the cube exists, else when it is built (the last registered runs first).
    void OnLoadComplete(std::function<void()> callback);
    // Keeps a reflection on the current cube across rebuilds, for as long as it lives.
    void follow(const std::weak_ptr<scene3d::EnvMapMethod>& reflection);
    // Releases the cube and the shown box; a full release also forgets the faces and leaves the scene.
    void clean(bool full = true);

    const std::shared_ptr<scene3d::CubeTexture>& cubeTexture() const { return cube_; }
    // The box drawn around the scene, made with each cube; in the scene only while visible.
    const std::shared_ptr<scene3d::SkyBox>& skyBox() const { return sky_; }

    void setId(int id) { id_ = id; }
    void setGuid(std::string guid) { guid_ = std::move(guid); }

    js::Value xmlNode;
    std::string originalGuid;

private:
    void arrived(int face, const std::string& address, std::shared_ptr<raster::Picture> picture);
    void build();
    void releaseCube();

    std::array<std::string, 6> faces_;
    std::array<std::shared_ptr<raster::Picture>, 6> bitmaps_;
    std::shared_ptr<scene3d::CubeTexture> cube_;
    std::shared_ptr<scene3d::SkyBox> sky_;
    std::vector<std::function<void()>> waiting_;
    std::vector<std::weak_ptr<scene3d::EnvMapMethod>> followers_;
    bool visible_ = true;
    bool released_ = false;
    std::optional<int> id_;
    std::optional<std::string> level_;
    std::string guid_;
};

}  // namespace torvane
