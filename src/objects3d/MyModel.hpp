#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "objects3d/MyMesh.hpp"

namespace torvane {

class ModelLoader;
struct ModelAssets;

// A mesh object whose shape comes from a model file (factories "model" and "charictar"). It
// shows the whole loaded file, or one of its parts as its own geometry; it can centre itself,
// lists the file's animations in its project node and can take a second UV set from another
// file. The loaded model is a private copy from the engine's model cache.
class MyModel : public MyMesh {
public:
    static constexpr bool isModel = true;
    // Every model load asks for this scale.
    static constexpr double loadScale = 200;

    MyModel();
    ~MyModel() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& name);
    const js::Value& subModelNumberValue() const { return subModelNumber; }
    void setSubModelNumber(const js::Value& number);
    void setAutoCenter(bool on);
    const std::string& secondaryUV() const { return secondaryUV_; }
    void setSecondaryUV(const std::string& name);
    // Pivot offset: in whole-model mode it moves the loaded model, in part mode the geometry.
    double modelAxis(int axis) const;
    void setModelAxis(int axis, double value);

    // Read by the on-screen controls from the project document; kept so games can read it.
    bool autoKeys = false;

    void Init() override;
    void clean() override;
    // Leaves the parent and drops material and geometry; the geometry belongs to the loaded model.
    void dispose() override;
    void ClearCache();
    // Edit-mode load through the cache: the editor scale rule, then `Init`, then `onComplete`.
    void EditorLoadFile(const std::string& name, std::function<void()> onComplete = {});

    // The loaded model arrives (null for a failed load): the previous one is released.
    void takeLoader(std::shared_ptr<ModelLoader> model);
    // The part shown as the model's own geometry; `emptyMesh` in whole-model mode.
    const std::shared_ptr<scene3d::Mesh>& partMesh() const { return mesh_; }
    const glm::vec3& centerPos() const { return centerPos_; }
    const std::shared_ptr<ModelAssets>& assetLoaded() const { return assetLoaded_; }

    // The part `number` of a loaded model: a mesh as it is, a container of meshes merged into
    // one, else `emptyMesh`. Sub-models bind their parts the same way.
    static std::shared_ptr<scene3d::Mesh> PartOf(const ModelLoader& model, double number);
    static const std::shared_ptr<scene3d::Mesh>& emptyMesh();
    // Gives `target`'s sub-geometries the UVs of `source`'s as their second set, child by child.
    // Throws with the messages games see ("Number of sub-models mismatch" ...).
    static void CopySecondaryUV(const scene3d::Node* source, scene3d::Node* target);
    // The editor's scale for a model whose largest extent is `extent`: 400 / extent to four
    // decimals, at least 0.0001.
    static double EditorScale(double extent);

private:
    void reload(bool bypassCache);
    std::optional<std::size_t> validPart() const;
    bool needsGeneratedMaterial() const;
    void writeAnimationNodes();
    void applySecondaryUV(const std::shared_ptr<ModelLoader>& uvModel);

    std::string fileName_;
    std::string secondaryUV_;
    std::shared_ptr<scene3d::Mesh> mesh_;
    glm::vec3 centerPos_{0.0f};
    glm::vec3 wholeAxis_{0.0f};
    bool axisWaiting_ = false;
    std::shared_ptr<ModelAssets> assetLoaded_;
    bool cleaned_ = false;
};

}  // namespace torvane
